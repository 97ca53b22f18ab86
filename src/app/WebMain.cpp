// DELVARO's entry point in a browser: the page has loaded the stored score file before this runs.
#include "flow/Program.h"
#include "platform/Console.h"
#include "platform/web/WebBackend.h"

#include <unistd.h>

namespace {

// The folder that page.js keeps in the browser's storage.
constexpr const char* kStoredFolder = "/delvaro";

} // namespace

int main() {
    // The game keeps its score file in the current directory, as on the desktop.
    if (chdir(kStoredFolder) != 0) chdir("/");
    int status = 0;
    {
        delvaro::web::WebBackend backend;
        delvaro::Console console(backend);
        status = delvaro::runProgram(console, "DELVARO.Dat");
    }
    delvaro::web::tellPageTheGameEnded();
    return status;
}
