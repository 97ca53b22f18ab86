// The playback's held folder in the browser: the page's file system is in its own memory and goes with the
// page, so no other page or process can leave a folder there or clear this one, and nothing needs holding.
#include "platform/SystemFiles.h"

namespace delvaro {

std::filesystem::path makeHeldTemporaryFolder(std::string_view prefix, std::string& base, int& hold,
                                              SystemError& error) {
    hold = -1;
    return makeTemporaryFolder(prefix, base, error);
}

void releaseFolderHold(int /*hold*/) {}

} // namespace delvaro
