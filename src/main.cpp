// DELVARO's entry point: opens the window and runs games until the player quits or closes it.
#include "Version.h"
#include "board/GameIcon.h"
#include "flow/Program.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/sdl/SdlBackend.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: delvaro    (a keyboard-only minefield game; it takes no arguments)\n";

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        // The game takes no arguments; these two are answered for the benefit of shells and packagers.
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("delvaro %s\n", delvaro::kVersion);
            return 0;
        }
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        delvaro::sdl::SdlBackend backend;
        const std::vector<delvaro::IconPixel> icon = delvaro::drawGameIcon();
        static_assert(sizeof(delvaro::IconPixel) == 4);
        backend.setWindowIcon(reinterpret_cast<const std::uint8_t*>(icon.data()), delvaro::kIconSide);
        delvaro::Console console(backend);
        return delvaro::runProgram(console, "DELVARO.Dat");
    } catch (const delvaro::QuitRequested&) {
        // The window was closed, or the program was told to stop: not a failure.
        return 0;
    } catch (const delvaro::sdl::SdlError& error) {
        std::fprintf(stderr, "delvaro: %s\n", error.what());
        return 1;
    }
}
