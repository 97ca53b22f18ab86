// A speech-dispatcher daemon of the test's own: its folders, its socket and its log under the test's
// folder, in a process group of its own so that the test can end it and its output module together.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace delvaro::testing {

// A file's whole bytes (none when it is not there), and a file written with exactly these bytes.
inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Starts the daemon on `socket` with the configuration in `folder`/conf and its log in `folder`/log, its
// pid file in `runtime`; the daemon's own messages go to `folder`/log/output.txt. Returns its pid, or -1.
inline pid_t spawnSpeechDaemon(const std::filesystem::path& folder, const std::filesystem::path& socket,
                               const std::filesystem::path& runtime) {
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + folder.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
        "XDG_CACHE_HOME=" + (folder / "cache").string(), "XDG_CONFIG_HOME=" + (folder / "config").string()};
    std::vector<std::string> arguments = {DELVARO_SPEECH_DISPATCHER,
                                          "--run-single",
                                          "--timeout",
                                          "0",
                                          "--config-dir",
                                          (folder / "conf").string(),
                                          "--module-dir",
                                          DELVARO_SPEECH_MODULES,
                                          "--communication-method",
                                          "unix_socket",
                                          "--socket-path",
                                          socket.string(),
                                          "--log-dir",
                                          (folder / "log").string(),
                                          "--pid-file",
                                          (runtime / "pid").string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The daemon's own messages go to a file of the test's, out of the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder / "log" / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t daemon = -1;
    if (posix_spawn(&daemon, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) daemon = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return daemon;
}

} // namespace delvaro::testing
