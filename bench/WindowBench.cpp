// How quickly the window comes up and how little it costs: time from exec to the first frame shown,
// resident memory after start-up, CPU while waiting for a key, and the cost of presenting one frame.
//
// usage: delvaro_bench DELVARO   (with DISPLAY set; scripts/bench.sh provides an Xvfb display)
#include "platform/KeyBuffer.h"
#include "platform/Screen.h"
#include "platform/sdl/SdlBackend.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kStartRuns = 10;
constexpr auto kSettleTime = std::chrono::milliseconds(500);
constexpr auto kIdleTime = std::chrono::seconds(5);

long long steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A field of /proc/PID/status in kibibytes ("VmRSS", "VmHWM").
long statusKibibytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

// User and system CPU time of the process so far, in clock ticks.
long long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14 || number == 15) ticks += std::stoll(field);
    }
    return ticks;
}

// Time the process has spent on a CPU and waiting for one, in nanoseconds (/proc/PID/schedstat): finer
// than the clock ticks of /proc/PID/stat.
std::pair<long long, long long> scheduledNanoseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long running = -1;
    long long waiting = -1;
    schedstat >> running >> waiting;
    return {running, waiting};
}

struct StartRun {
    double firstFrameMilliseconds = -1;
    // CPU time the game used up to its first frame, and time it was ready to run but waited for a CPU.
    double cpuBeforeFrameMilliseconds = -1;
    double runQueueBeforeFrameMilliseconds = -1;
    long residentKibibytes = -1;
    long peakKibibytes = -1;
    double idleCpuPercent = -1;
    double idleCpuPercentPrecise = -1;
    int exitStatus = -1;
};

// Starts the game in a fresh directory and waits for the time of its first frame, which the window
// writes to the file named by DELVARO_BENCH_FIRST_FRAME.
StartRun startOnce(const std::string& program, bool measureIdle) {
    const fs::path directory = fs::temp_directory_path() / ("delvaro-bench-" + std::to_string(getpid()));
    fs::create_directories(directory);
    const fs::path stamp = directory / "first-frame";
    fs::remove(stamp);

    StartRun run;
    const long long started = steadyNanoseconds();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(127);
        setenv("DELVARO_BENCH_FIRST_FRAME", stamp.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    long long shown = 0;
    const auto giveUp = SteadyClock::now() + std::chrono::seconds(10);
    while (SteadyClock::now() < giveUp) {
        std::ifstream file(stamp);
        std::string line;
        if (std::getline(file, line) && file.good()) {
            shown = std::stoll(line);
            const auto [running, waiting] = scheduledNanoseconds(pid);
            run.cpuBeforeFrameMilliseconds = static_cast<double>(running) / 1e6;
            run.runQueueBeforeFrameMilliseconds = static_cast<double>(waiting) / 1e6;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the game ended before its first frame (status %d)\n", status);
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (shown == 0) {
        std::fprintf(stderr, "no first frame within 10 s\n");
        kill(pid, SIGKILL);
        std::exit(1);
    }
    run.firstFrameMilliseconds = static_cast<double>(shown - started) / 1e6;

    // The game now waits at the help panel's prompt.
    std::this_thread::sleep_for(kSettleTime);
    run.residentKibibytes = statusKibibytes(pid, "VmRSS");
    run.peakKibibytes = statusKibibytes(pid, "VmHWM");
    if (measureIdle) {
        const long long ticksBefore = cpuTicks(pid);
        const long long nanosecondsBefore = scheduledNanoseconds(pid).first;
        const auto from = SteadyClock::now();
        std::this_thread::sleep_for(kIdleTime);
        const long long ticksAfter = cpuTicks(pid);
        const long long nanosecondsAfter = scheduledNanoseconds(pid).first;
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - from).count();
        run.idleCpuPercent = 100.0 * static_cast<double>(ticksAfter - ticksBefore) /
                             static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
        run.idleCpuPercentPrecise =
            100.0 * static_cast<double>(nanosecondsAfter - nanosecondsBefore) / 1e9 / seconds;
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fs::remove_all(directory);
    return run;
}

void benchStartUp(const std::string& program) {
    std::vector<double> firstFrames;
    std::vector<double> cpuBefore;
    std::vector<double> runQueueBefore;
    std::vector<double> resident;
    std::vector<double> peaks;
    StartRun idle;
    int badExits = 0;
    for (int index = 0; index < kStartRuns; ++index) {
        const StartRun run = startOnce(program, index == kStartRuns - 1);
        firstFrames.push_back(run.firstFrameMilliseconds);
        cpuBefore.push_back(run.cpuBeforeFrameMilliseconds);
        runQueueBefore.push_back(run.runQueueBeforeFrameMilliseconds);
        resident.push_back(static_cast<double>(run.residentKibibytes) / 1024);
        peaks.push_back(static_cast<double>(run.peakKibibytes) / 1024);
        if (run.idleCpuPercent >= 0) idle = run;
        if (run.exitStatus != 0) ++badExits;
    }
    std::printf("start-up, %d runs of %s\n", kStartRuns, program.c_str());
    std::printf("  exec to first frame      median %6.1f ms   min %6.1f   max %6.1f   (target 100 ms)\n",
                median(firstFrames), *std::min_element(firstFrames.begin(), firstFrames.end()),
                *std::max_element(firstFrames.begin(), firstFrames.end()));
    std::printf("    of which on a CPU      median %6.1f ms; waiting for a CPU median %.1f ms\n",
                median(cpuBefore), median(runQueueBefore));
    std::printf("  resident memory          median %6.1f MiB  (peak %.1f MiB)       (target 25 MiB)\n",
                median(resident), median(peaks));
    std::printf("  CPU waiting for a key    %6.2f %% of a core over %lld s (%.3f %% from schedstat)  (target "
                "0.5 %%)\n",
                idle.idleCpuPercent, static_cast<long long>(kIdleTime.count()), idle.idleCpuPercentPrecise);
    std::printf("  exit status on SIGTERM   %s\n", badExits == 0 ? "0 every time" : "NOT 0");
}

// The cost of one frame through the window's own path: compare, convert through the palette, upload,
// scale and present. One pixel changes per frame, as when the game draws; an unchanged screen is timed too.
void benchFrames() {
    delvaro::sdl::SdlBackend backend;
    delvaro::Screen screen;
    screen.openGraphicsScreen();
    for (int y = 0; y < delvaro::kScreenHeight; y += 16) {
        screen.drawLine(0, y, delvaro::kScreenWidth - 1, y + 7, y / 16 % 16, delvaro::LineKind::FilledBox);
    }
    delvaro::KeyBuffer keys;
    constexpr int kWarmUp = 20;
    constexpr int kFrames = 300;
    auto timeFrames = [&](bool change) {
        std::vector<double> micros;
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            if (change) screen.setPixel(frame % delvaro::kScreenWidth, 470, frame % 16);
            const auto from = SteadyClock::now();
            backend.pollEvents(screen, keys);
            const auto took = std::chrono::duration<double, std::micro>(SteadyClock::now() - from).count();
            if (frame >= kWarmUp) micros.push_back(took);
        }
        return micros;
    };
    const auto changed = timeFrames(true);
    const auto unchanged = timeFrames(false);
    const double mean =
        std::accumulate(changed.begin(), changed.end(), 0.0) / static_cast<double>(changed.size());
    std::printf("presenting a frame, %d frames in the window at its start-up size\n", kFrames);
    std::printf("  changed screen           median %7.0f us   mean %7.0f us\n", median(changed), mean);
    std::printf("  unchanged screen         median %7.1f us\n", median(unchanged));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::getenv("DISPLAY") == nullptr) {
        std::fputs("usage: delvaro_bench DELVARO   (with DISPLAY set; scripts/bench.sh provides one)\n",
                   stderr);
        return 2;
    }
    benchStartUp(argv[1]);
    benchFrames();
    return 0;
}
