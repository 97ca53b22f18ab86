// Summaries, /proc readings and starting the program under measurement.
#include "BenchSupport.h"

#include "FirstFrame.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

namespace delvaro::bench {

namespace fs = std::filesystem;

namespace {

// The value at a fraction of the way through sorted samples, between neighbours where it falls between.
double atFraction(const std::vector<double>& sorted, double fraction) {
    // Needs at least one sample, since size() - 1 would wrap round on an empty vector; summarise
    // returns before calling it then. With four samples and a fraction of 0.25 the position is
    // 0.75, so the result is a quarter of the first value plus three quarters of the second.
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] * (1 - weight) + sorted[above] * weight;
}

} // namespace

// Works on its own copy, so sorting leaves the caller's samples in the order they were taken. No
// samples give a summary of zeros, told from a real one by its count.
Summary summarise(std::vector<double> values) {
    Summary summary;
    if (values.empty()) return summary;
    std::sort(values.begin(), values.end());
    summary.count = values.size();
    summary.median = atFraction(values, 0.5);
    summary.lowerQuartile = atFraction(values, 0.25);
    summary.upperQuartile = atFraction(values, 0.75);
    summary.minimum = values.front();
    summary.maximum = values.back();
    summary.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    return summary;
}

long statusKibibytes(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        // The colon in the prefix keeps a field from matching a longer name, and strtol skips the
        // blanks and stops at the unit: "VmRSS:   20480 kB" gives 20480.
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

std::pair<long long, long long> scheduledNanoseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long running = -1;
    long long waiting = -1;
    schedstat >> running >> waiting;
    return {running, waiting};
}

long long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    // The text now begins with field 3, the state letter; fields 14 and 15 are the user and system
    // time.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14 || number == 15) ticks += std::stoll(field);
    }
    return ticks;
}

std::string loadAverages() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

RunningProgram startProgram(const std::string& program) {
    static int runNumber = 0;
    RunningProgram running;
    running.directory = fs::temp_directory_path() /
                        ("delvaro-bench-" + std::to_string(getpid()) + "-" + std::to_string(++runNumber));
    fs::create_directories(running.directory);

    // Watching before the program starts, so its window is seen from its creation on.
    FirstFrameWatch watch;
    // Taken before the fork, so making the process, changing directory and exec all count towards
    // the first frame.
    const auto started = SteadyClock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    // The child leaves through _exit, so it does not flush the parent's buffered output a second
    // time. A failed chdir or exec ends it with 127, which the watch reports as the raw wait
    // status 32512 (127 * 256).
    if (pid == 0) {
        if (chdir(running.directory.c_str()) != 0) _exit(127);
        // Bells must not reach a real sound device while the benchmark runs.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    running.pid = pid;

    const FirstPicture first = watch.waitForPicture(pid, started + std::chrono::seconds(10));
    if (!first.shown) {
        std::fprintf(stderr, "%s %s\n", program.c_str(), first.problem.c_str());
        // An ended child has already been reaped by the watch, so its pid may belong to another
        // process by now.
        if (!first.ended) kill(pid, SIGKILL);
        std::exit(1);
    }
    const auto [cpu, queue] = scheduledNanoseconds(pid);
    // The arrival time of the damage report is used, so reading the picture back to check it adds
    // nothing here.
    running.firstFrameMilliseconds =
        std::chrono::duration<double, std::milli>(*first.shown - started).count();
    running.cpuBeforeFrameMilliseconds = static_cast<double>(cpu) / 1e6;
    running.runQueueBeforeFrameMilliseconds = static_cast<double>(queue) / 1e6;
    return running;
}

int stopProgram(RunningProgram& running) {
    // A pid of -1 given to kill would signal every process the user may signal. Stopping sets the
    // pid to -1, so a second call returns here.
    if (running.pid <= 0) return -1;
    kill(running.pid, SIGTERM);
    int status = 0;
    waitpid(running.pid, &status, 0);
    running.pid = -1;
    std::error_code ignored;
    fs::remove_all(running.directory, ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace delvaro::bench
