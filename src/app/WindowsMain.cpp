// DELVARO's entry point on Windows. The program is a GUI one, so that a shortcut opens the game's window and
// no console beside it; started from a console, it writes its messages (--help, --version, a refused
// argument, a failure) to that console. The arguments come as the system has them, in UTF-16, and go on in
// UTF-8, so that a file name outside the code page still names its file.
#include "DesktopEntry.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool hasStream(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A GUI program has no console of its own. Where the one that started it has one, the standard streams
// that were not sent elsewhere (a pipe, a file) go to it.
void useParentConsole() {
    const bool output = hasStream(STD_OUTPUT_HANDLE);
    const bool error = hasStream(STD_ERROR_HANDLE);
    if ((output && error) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output && std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!error && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::string utf8Of(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back(); // the terminating NUL, which the string keeps itself
    return converted;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    useParentConsole();
    std::vector<std::string> arguments;
    for (int index = 0; index < argc; ++index) arguments.push_back(utf8Of(argv[index]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return delvaro::desktopMain(argc, pointers.data());
}
