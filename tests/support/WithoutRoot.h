// Checks run as a process without root's power over permissions, as tests of what permissions refuse need,
// whoever runs the tests (CI runs them as root).
#pragma once

#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace delvaro::testing {

// Runs the checks in a child process that cannot override permissions: as root it first becomes user
// nobody (65534, with no other groups). It gets a folder of its own that it may write, also its temporary
// folder, whatever the run's own temporary folder allows. Gives what the checks found wrong.
inline std::string
withoutRootsOverride(const std::function<std::string(const std::filesystem::path&)>& checks) {
    constexpr uid_t kNobody = 65534;
    TemporaryDirectory own;
    if (::geteuid() == 0 && ::chown(own.path().c_str(), kNobody, kNobody) != 0)
        return "cannot give the folder\n";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe\n";
    const pid_t child = ::fork();
    if (child < 0) return "no fork\n";
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string problems;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            problems = "cannot become user nobody\n";
        if (problems.empty() && ::access(own.path().c_str(), W_OK) != 0)
            problems = own.path().string() + " cannot be reached and written by the unprivileged user\n";
        // Only a process that cannot override permissions tells anything.
        if (problems.empty() && ::access("/", W_OK) == 0) problems = "still able to override permissions\n";
        ::setenv("TMPDIR", own.path().c_str(), 1);
        if (problems.empty()) problems = checks(own.path());
        (void)!::write(pipeEnds[1], problems.data(), problems.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string problems;
    char buffer[512];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        problems.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        problems += "the child did not finish\n";
    return problems;
}

} // namespace delvaro::testing
