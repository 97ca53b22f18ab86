// The replay's plain file operations on Win32 calls, and what the Windows file service shares with them.
// The descriptors are the C runtime's, over handles made by CreateFileW, and always in binary mode: the
// runtime's text mode would turn the replay's LF into CR LF.
#include "platform/SystemFiles.h"

#include "platform/WindowsSystem.h"

#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace delvaro {

namespace fs = std::filesystem;

namespace windows {

std::string utf8Of(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                              nullptr, nullptr);
    return text;
}

std::string systemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "system error " + std::to_string(error);
    return utf8Of(fs::path(message));
}

std::uint64_t randomBits() {
    std::uint64_t value = 0;
    if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                         BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return value;
    // CREATE_NEW keeps a name that meets another from doing harm; the clock and the process make it rare.
    static std::uint64_t counter = 0;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^ ++counter) *
           0x9E3779B97F4A7C15u;
}

bool isHeldByAnother(unsigned long error, bool renaming) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE || (renaming && error == ERROR_ACCESS_DENIED);
}

unsigned long retryWhileHeld(const std::function<unsigned long()>& step, bool renaming) {
    unsigned long error = 0;
    for (int attempt = 0;; ++attempt) {
        error = step();
        if (error == 0 || !isHeldByAnother(error, renaming) || attempt == kHeldRetries) return error;
        ::Sleep(kHeldPauseMilliseconds);
    }
}

} // namespace windows

namespace {

// The system's words for its error, as the standard library's system category gives them.
SystemError systemError(DWORD code) {
    return SystemError(std::system_category().message(static_cast<int>(code)),
                       code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS);
}

SystemError lastError() {
    return systemError(::GetLastError());
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

SystemError errorOfNumber(int number) {
    return SystemError(std::generic_category().message(number), number == EEXIST);
}

double steadyClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint64_t systemRandomBits() {
    return windows::randomBits();
}

EntryKind entryKindOf(const fs::path& name, SystemError& error) {
    error.clear();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (isMissing(::GetLastError())) return EntryKind::Missing;
        error = lastError();
        return EntryKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
    return EntryKind::Regular;
}

int createExclusiveFile(const fs::path& name, bool ownerOnly, SystemError& error) {
    error.clear();
    // A folder made for the game's own use is the player's alone by its inherited permissions; a file of the
    // player's folder takes the folder's, as any new file there does.
    (void)ownerOnly;
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A name taken is told as the C library tells it, as on every other system.
        error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? errorOfNumber(EEXIST)
                                                                          : systemError(code);
        return -1;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        error = errorOfNumber(EMFILE);
        ::CloseHandle(handle);
        ::DeleteFileW(name.c_str());
        return -1;
    }
    ::_setmode(descriptor, _O_BINARY);
    return descriptor;
}

SystemError writeAllTo(int descriptor, std::string_view bytes) {
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return errorOfNumber(EBADF);
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), wanted, &written, nullptr)) return lastError();
        bytes.remove_prefix(written);
    }
    return {};
}

SystemError closeFile(int descriptor) {
    if (::_close(descriptor) != 0) return errorOfNumber(errno);
    return {};
}

SystemError renameOver(const fs::path& from, const fs::path& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return lastError();
}

void removeEntry(const fs::path& name) {
    // A link to a folder is removed as a folder entry; either way it is the link that goes.
    if (!::DeleteFileW(name.c_str())) ::RemoveDirectoryW(name.c_str());
}

SystemError makeOwnFolder(const fs::path& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return {};
    return lastError();
}

fs::path makeTemporaryFolder(std::string_view prefix, std::string& base, SystemError& error) {
    error.clear();
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length > folder.size()) {
        base = "the folder for temporary files";
        error = lastError();
        return {};
    }
    folder.resize(length);
    const fs::path temporary = folder;
    base = windows::utf8Of(temporary);
    // Under the user's own temporary folder, which others cannot read; the random part keeps two playbacks
    // apart and CreateDirectoryW never reuses what stands there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path made = temporary / (std::string(prefix) + randomHexDigits(6));
        if (::CreateDirectoryW(made.c_str(), nullptr)) return made;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = lastError();
    return {};
}

// The playback's folder is in the player's own temporary folder, which Windows' disk clean-up clears; no
// hold is kept on it.
fs::path makeHeldTemporaryFolder(std::string_view prefix, std::string& base, int& hold, SystemError& error) {
    hold = -1;
    return makeTemporaryFolder(prefix, base, error);
}

void releaseFolderHold(int /*hold*/) {}

void removeFolderTree(const fs::path& folder) {
    WIN32_FIND_DATAW found{};
    const fs::path pattern = folder / L"*";
    HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const fs::path path = folder / found.cFileName;
            const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLink) {
                removeFolderTree(path);
            } else {
                // A read-only file would not go; a link is removed as it is.
                if (!isLink) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                removeEntry(path);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace delvaro
