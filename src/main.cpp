// DELVARO's entry point: opens the window and runs games until the player quits or closes it.
#include "Version.h"
#include "board/GameIcon.h"
#include "flow/Program.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/sdl/SdlBackend.h"
#ifdef DELVARO_HAVE_SPEECHD
#include "platform/speechd/SpeechDispatcherVoice.h"
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: delvaro [--speak]    (a keyboard-only minefield game)\n"
    "  --speak  says what the game shows through speech-dispatcher, for players who cannot see the screen;\n"
    "           F2 repeats the last thing said and the cursor's place\n";

// The player's voice for --speak: speech-dispatcher when this build has it.
std::unique_ptr<delvaro::Voice> openVoice() {
#ifdef DELVARO_HAVE_SPEECHD
    return std::make_unique<delvaro::speechd::SpeechDispatcherVoice>();
#else
    return nullptr;
#endif
}

} // namespace

int main(int argc, char** argv) {
    const bool speak = argc == 2 && std::strcmp(argv[1], "--speak") == 0;
    if (argc > 1 && !speak) {
        // Besides --speak, these two are answered for the benefit of shells and packagers.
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
    std::unique_ptr<delvaro::Voice> voice;
    if (speak) {
        try {
            voice = openVoice();
        } catch (const std::exception& error) {
            // A player who asked for speech and would hear nothing is told why, and the game does not start.
            std::fprintf(stderr, "delvaro: no speech: %s\n", error.what());
            return 1;
        }
        if (!voice) {
            std::fputs("delvaro: this build has no speech (it was built without libspeechd-dev)\n", stderr);
            return 1;
        }
    }
    try {
        delvaro::sdl::SdlBackend backend;
        backend.setVoice(voice.get());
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
