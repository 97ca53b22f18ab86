// What the benchmarks share: the steady clock, summaries of many samples, readings of /proc, and starting
// a program in a fresh directory until its first frame is on the screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace delvaro::bench {

using SteadyClock = std::chrono::steady_clock;

// The middle, the extremes and the quartiles of a set of samples.
struct Summary {
    std::size_t count = 0;
    double median = 0;
    double minimum = 0;
    double maximum = 0;
    double lowerQuartile = 0;
    double upperQuartile = 0;
    double mean = 0;
};
Summary summarise(std::vector<double> values);

// A field of /proc/PID/status in kibibytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKibibytes(pid_t pid, const char* field);
// Time the process has spent on a CPU and waiting for one, in nanoseconds (/proc/PID/schedstat).
std::pair<long long, long long> scheduledNanoseconds(pid_t pid);
// User and system CPU time of the process so far, in clock ticks (/proc/PID/stat).
long long cpuTicks(pid_t pid);
// The three load averages of /proc/loadavg as they read.
std::string loadAverages();

// A program started by the benchmark, shown on the screen and waiting for a key.
struct RunningProgram {
    pid_t pid = -1;
    std::filesystem::path directory;
    // From exec to the first frame, and the CPU time the program used and the time it waited for a CPU
    // before it.
    double firstFrameMilliseconds = -1;
    double cpuBeforeFrameMilliseconds = -1;
    double runQueueBeforeFrameMilliseconds = -1;
};

// Starts the program, unchanged, in a fresh directory and returns once its first frame is on the display,
// as the X server tells (FirstFrame.h). Exits the benchmark with a message when the program ends first or
// shows nothing in 10 s.
RunningProgram startProgram(const std::string& program);
// Asks the program to stop (SIGTERM), waits for it and removes its directory; returns its exit status,
// or 128 plus the signal that ended it.
int stopProgram(RunningProgram& running);

} // namespace delvaro::bench
