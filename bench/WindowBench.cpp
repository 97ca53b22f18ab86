// How quickly the game comes up and answers, and how little it costs, printed as one table with the goal
// beside each figure: exec to first frame against a bare SDL2 window, resident memory, CPU while waiting
// for a key, the cost of presenting a frame, key-to-screen latency, and the explosion's duration.
//
// usage: delvaro_bench DELVARO BARE_WINDOW   (with DISPLAY set; scripts/bench.sh provides an Xvfb display)
#include "BenchSupport.h"
#include "KeyLatency.h"

#include "board/Explosion.h"
#include "platform/Console.h"
#include "platform/KeyBuffer.h"
#include "platform/Screen.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/WindowLayout.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Every present of the SDL renderer passes through here (the link wraps SDL_RenderPresent), so the
// benchmark can count the frames the window really showed.
namespace {
// Counts presents made in this process; the programs started as children are not in it. It is
// never reset, so a reader takes the difference between two readings.
unsigned long presentedFrames = 0;
} // namespace
extern "C" void __real_SDL_RenderPresent(SDL_Renderer* renderer);
// With the linker's wrap option, calls to SDL_RenderPresent land here and the __real_ name reaches
// SDL's own function. Both need C linkage, or the mangled names would not match what the linker
// looks for.
extern "C" void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    ++presentedFrames;
    __real_SDL_RenderPresent(renderer);
}

namespace delvaro::bench {

namespace {

// Counts pairs, so each program is started 20 times. An even number gives both programs the same
// share of first turns, ten each.
constexpr int kStartRuns = 20;
constexpr auto kSettleTime = std::chrono::milliseconds(500);
// Sets how fine the tick figure is: one tick of 10 ms in 10 s is 0.1 % of a core, so the 0.5 %
// goal is five ticks.
constexpr auto kIdleTime = std::chrono::seconds(10);
constexpr int kLatencySamples = 100;
constexpr int kFrames = 300;
constexpr int kExplosionRuns = 5;

constexpr double kStartRatioGoal = 1.1;
constexpr double kMemoryGoalMebibytes = 25;
constexpr double kIdleGoalPercent = 0.5;
// Comes to 33.33 ms. The table prints it rounded to 33, but the comparison uses the full value.
constexpr double kLatencyGoalMilliseconds = 2 * 1000.0 / 60;
// With the tolerance below, a median from 1.35 s to 1.65 s meets it.
constexpr double kExplosionGoalSeconds = 1.5;
// "About 1.5 s": a tenth either way.
constexpr double kExplosionTolerance = 0.1;

// One entry per counted start in each vector, so the same index means the same run. The first
// three are in milliseconds, the memory figures in MiB.
struct StartFigures {
    std::vector<double> firstFrame, cpuBefore, runQueueBefore, resident, peak;
};

// Must be called while the program is still running, because its memory is read from /proc. The
// times were fixed by startProgram, so the pause before the memory readings does not lengthen
// them.
void recordStart(RunningProgram& running, StartFigures& into) {
    into.firstFrame.push_back(running.firstFrameMilliseconds);
    into.cpuBefore.push_back(running.cpuBeforeFrameMilliseconds);
    into.runQueueBefore.push_back(running.runQueueBeforeFrameMilliseconds);
    std::this_thread::sleep_for(kSettleTime);
    into.resident.push_back(static_cast<double>(statusKibibytes(running.pid, "VmRSS")) / 1024);
    into.peak.push_back(static_cast<double>(statusKibibytes(running.pid, "VmHWM")) / 1024);
}

// The same waiting period measured in two ways, by clock ticks and by the scheduler's nanoseconds,
// both as a percentage of one core.
struct IdleFigures {
    double tickPercent = -1;
    double scheduledPercent = -1;
};

// Filled in by the bench functions one after another and then read by printTable. The count of bad
// exits is shared: start-up, idle and latency runs all add to it.
struct Results {
    StartFigures game, bare;
    std::vector<double> pairRatios;
    int badExits = 0;
    IdleFigures gameIdle, bareIdle;
    KeyLatencies latency;
    std::vector<double> changedFrame, unchangedFrame;
    double presentsPerChangedFrame = 0, presentsPerUnchangedFrame = 0;
    std::vector<double> explosionSeconds, explosionFrames;
    int windowWidth = 0, windowHeight = 0;
};

// Both programs started in turn, in the order game, bare, bare, game, ..., so neither always goes first.
void benchStartUp(const std::string& game, const std::string& bare, Results& results) {
    for (const std::string& program : {game, bare}) {
        // One start of each to warm the file cache, not counted.
        RunningProgram warm = startProgram(program);
        // The exit status of a warming run is ignored too, so it cannot add to the bad exits.
        stopProgram(warm);
    }
    for (int index = 0; index < kStartRuns; ++index) {
        const bool gameFirst = index % 2 == 0;
        double gameTime = 0, bareTime = 0;
        for (int turn = 0; turn < 2; ++turn) {
            // For index 0 the game goes first, so turn 0 compares true with true and picks the
            // game. For index 1 turn 0 compares true with false and picks the bare window, and
            // turn 1 picks the game.
            const bool isGame = (turn == 0) == gameFirst;
            RunningProgram running = startProgram(isGame ? game : bare);
            recordStart(running, isGame ? results.game : results.bare);
            (isGame ? gameTime : bareTime) = running.firstFrameMilliseconds;
            // Stopped and waited for before the next start, so the two programs never compete for
            // the CPU here.
            if (stopProgram(running) != 0) ++results.badExits;
        }
        // The two runs of a pair lie close together in time, so a slow spell of the machine that
        // covers both largely cancels out of their ratio.
        results.pairRatios.push_back(gameTime / bareTime);
    }
}

// Both programs side by side, each waiting: the game at its help panel, the bare window in its event loop.
void benchIdle(const std::string& game, const std::string& bare, Results& results) {
    RunningProgram programs[2] = {startProgram(game), startProgram(bare)};
    // Lets the work of starting up die down before the first readings, which would otherwise count
    // it as idle cost.
    std::this_thread::sleep_for(kSettleTime);
    long long ticks[2], nanoseconds[2];
    for (int index = 0; index < 2; ++index) {
        // These counters run from the start of the process, so a baseline is kept here and
        // subtracted after the wait.
        ticks[index] = cpuTicks(programs[index].pid);
        nanoseconds[index] = scheduledNanoseconds(programs[index].pid).first;
    }
    const auto from = SteadyClock::now();
    std::this_thread::sleep_for(kIdleTime);
    // The time that really passed, since a sleep may last longer than asked.
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - from).count();
    IdleFigures* figures[2] = {&results.gameIdle, &results.bareIdle};
    for (int index = 0; index < 2; ++index) {
        const long long tickCount = cpuTicks(programs[index].pid) - ticks[index];
        const long long nanosecondCount =
            scheduledNanoseconds(programs[index].pid).first - nanoseconds[index];
        // Three ticks at 100 ticks a second over 10 s make 100 * 3 / 100 / 10 = 0.3 %.
        figures[index]->tickPercent =
            100.0 * static_cast<double>(tickCount) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
        // 5,000,000 ns over 10 s make 0.05 %, half of what a single 10 ms tick would show.
        figures[index]->scheduledPercent = 100.0 * static_cast<double>(nanosecondCount) / 1e9 / seconds;
        if (stopProgram(programs[index]) != 0) ++results.badExits;
    }
}

void benchLatency(const std::string& game, Results& results) {
    // Needs a newly started game, because the key sequence begins at the help panel. A step that
    // fails is told in the latency's failure text, and the game is stopped all the same.
    RunningProgram running = startProgram(game);
    std::this_thread::sleep_for(kSettleTime);
    results.latency = measureKeyLatency(running.pid, kLatencySamples);
    if (stopProgram(running) != 0) ++results.badExits;
}

// The cost of one frame through the window's own path: compare, convert through the palette, upload,
// scale and present. One pixel changes per frame, as when the game draws; an unchanged screen is timed too.
void benchFrames(Results& results) {
    // The backend runs inside the benchmark itself, which is what lets the wrapped present count
    // its frames.
    sdl::SdlBackend backend;
    Screen screen;
    screen.openGraphicsScreen();
    for (int y = 0; y < kScreenHeight; y += 16) {
        // Coloured bands that start every 16 rows, the colour going up by one and wrapping after
        // 15: y = 32 gets colour 2 and y = 272 gets 17 % 16 = 1.
        screen.drawLine(0, y, kScreenWidth - 1, y + 7, y / 16 % 16, LineKind::FilledBox);
    }
    KeyBuffer keys;
    constexpr int kWarmUp = 20;
    auto timeFrames = [&](bool change, std::vector<double>& into) {
        unsigned long presents = 0;
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            const int x = frame % kScreenWidth;
            // Adding one modulo 16 gives a different colour from any of 0 to 15 (15 becomes 0), so
            // the screen really differs from the last frame. The change is made before the clock
            // is read and is not part of the time.
            if (change) screen.setPixel(x, 470, (screen.pixel(x, 470) + 1) % 16);
            const unsigned long presentsBefore = presentedFrames;
            const auto from = SteadyClock::now();
            // The whole call is timed, so handling the window's events is part of the figure along
            // with the present.
            backend.pollEvents(screen, keys);
            const auto took = std::chrono::duration<double, std::micro>(SteadyClock::now() - from).count();
            // Warm-up frames are left out of the times and of the present count alike, so both
            // cover the same 300 frames that the division below uses.
            if (frame < kWarmUp) continue;
            into.push_back(took);
            presents += presentedFrames - presentsBefore;
        }
        return static_cast<double>(presents) / kFrames;
    };
    // The changed pass goes first. The unchanged one then starts from a screen already handed to
    // the window, and its own warm-up takes up anything left over.
    results.presentsPerChangedFrame = timeFrames(true, results.changedFrame);
    results.presentsPerUnchangedFrame = timeFrames(false, results.unchangedFrame);
}

// The explosion as the game plays it, on the real window, timed from its first put to its last pause.
void benchExplosion(Results& results) {
    // Declared before the console that is built on it, so it is destroyed after it.
    sdl::SdlBackend backend;
    Console console(backend);
    BlastSprites sprites;
    // Made once, ahead of the clock, so the cost of building the sprites is not in any run's
    // duration.
    makeBlastSprites(console.screen(), sprites);
    // Shown once first, so the window's mapping is not counted.
    console.pause(0);
    for (int run = 0; run < kExplosionRuns; ++run) {
        const unsigned long presentsBefore = presentedFrames;
        const auto from = SteadyClock::now();
        playExplosion(console, sprites, 300.0f, 240.0f);
        results.explosionSeconds.push_back(std::chrono::duration<double>(SteadyClock::now() - from).count());
        results.explosionFrames.push_back(static_cast<double>(presentedFrames - presentsBefore));
    }
}

// --- The table -------------------------------------------------------------------------------------------

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The widths are minimums: a longer text is printed whole and pushes the later columns to the
// right.
void row(const char* what, const std::string& game, const std::string& bare, const std::string& goal,
         const char* judged = "") {
    std::printf("  %-38s %-30s %-24s %-16s %s\n", what, game.c_str(), bare.c_str(), goal.c_str(), judged);
}

// Every argument is passed as a double, so a pattern may hold up to four floating-point
// conversions and no %d; counts go through %.0f. Arguments a pattern does not use are ignored, and
// text beyond 127 characters is cut off.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

void printTable(const Results& r, const std::string& loadBefore, const std::string& loadAfter) {
    const char* display = std::getenv("DISPLAY");
    std::printf("\nDELVARO benchmark on display %s, window %dx%d; load average (1, 5, 15 min) %s before, %s "
                "after; %ld CPUs\n\n",
                display, r.windowWidth, r.windowHeight, loadBefore.c_str(), loadAfter.c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    row("", "delvaro", "bare SDL2 window", "goal");
    row("", "-------", "----------------", "----");

    const Summary game = summarise(r.game.firstFrame);
    const Summary bare = summarise(r.bare.firstFrame);
    const Summary ratios = summarise(r.pairRatios);
    // The judged figure divides one median by the other, for example 105 ms by 100 ms for 1.050x.
    // The median of the ratios run by run is a different number and is shown without a verdict.
    const double ratio = game.median / bare.median;
    std::printf("  exec to first frame, %d runs each, interleaved\n", kStartRuns);
    row("  median [quartiles], ms",
        format("%.1f [%.1f - %.1f]", game.median, game.lowerQuartile, game.upperQuartile),
        format("%.1f [%.1f - %.1f]", bare.median, bare.lowerQuartile, bare.upperQuartile), "");
    row("  min - max, ms", format("%.1f - %.1f", game.minimum, game.maximum),
        format("%.1f - %.1f", bare.minimum, bare.maximum), "");
    row("  ratio of the medians", format("%.3fx", ratio), "1", format("within %.2fx", kStartRatioGoal),
        verdict(ratio <= kStartRatioGoal));
    row("  ratio run by run: median [quart.]",
        format("%.3fx [%.3f - %.3f]", ratios.median, ratios.lowerQuartile, ratios.upperQuartile), "", "");
    row("  CPU used up to it, median ms", format("%.1f", summarise(r.game.cpuBefore).median),
        format("%.1f", summarise(r.bare.cpuBefore).median), "");
    row("  waiting for a CPU, median ms", format("%.1f", summarise(r.game.runQueueBefore).median),
        format("%.1f", summarise(r.bare.runQueueBefore).median), "");

    const Summary gameMemory = summarise(r.game.resident);
    // The verdict goes by the median resident size after settling; the peak is shown beside it but
    // not judged.
    row("resident memory after start-up, MiB",
        format("%.1f (peak %.1f)", gameMemory.median, summarise(r.game.peak).median),
        format("%.1f (peak %.1f)", summarise(r.bare.resident).median, summarise(r.bare.peak).median),
        format("within %.0f MiB", kMemoryGoalMebibytes), verdict(gameMemory.median <= kMemoryGoalMebibytes));
    // Clock ticks are 10 ms each; schedstat counts nanoseconds, so it decides.
    row("CPU waiting for a key, % of a core",
        format("%.4f (ticks: %.2f)", r.gameIdle.scheduledPercent, r.gameIdle.tickPercent),
        format("%.4f (ticks: %.2f)", r.bareIdle.scheduledPercent, r.bareIdle.tickPercent),
        format("under %.1f %%", kIdleGoalPercent), verdict(r.gameIdle.scheduledPercent < kIdleGoalPercent));
    std::printf("    (over %lld s; the game at its help panel, the bare window in its event loop)\n",
                static_cast<long long>(kIdleTime.count()));
    // Covers 43 stops: 40 counted starts, two idle programs and the latency run.
    row("SIGTERM ends with exit status 0",
        r.badExits == 0 ? "every time" : format("%.0f runs did not", r.badExits), "", "every time",
        verdict(r.badExits == 0));

    const Summary changed = summarise(r.changedFrame);
    const Summary unchanged = summarise(r.unchangedFrame);
    std::printf("  presenting a frame through the window, %d frames each\n", kFrames);
    row("  changed screen, median / max, us", format("%.0f / %.0f", changed.median, changed.maximum), "",
        "(no goal)");
    row("    frames shown per call", format("%.2f", r.presentsPerChangedFrame), "", "");
    row("  unchanged screen, median / max, us", format("%.1f / %.1f", unchanged.median, unchanged.maximum),
        "", "(no goal)");
    row("    frames shown per call", format("%.2f", r.presentsPerUnchangedFrame), "", "");

    std::printf("  key to screen, median / max ms: an XTEST key until XGetImage shows its effect\n");
    // Samples taken before the failing step are kept, so the rows below may still hold figures.
    if (!r.latency.failure.empty()) std::printf("    FAILED: %s\n", r.latency.failure.c_str());
    const Summary digit = summarise(r.latency.typedDigit);
    const Summary arrow = summarise(r.latency.cursorMove);
    const Summary grab = summarise(r.latency.grabMilliseconds);
    const auto latencyRow = [&](const char* what, const Summary& s) {
        // Without this check an empty summary, whose maximum is 0, would pass as having met the
        // goal.
        if (s.count == 0) return row(what, "no samples", "", "", verdict(false));
        // Judged by the slowest sample, not the median, so one key above the goal is enough to
        // miss it.
        row(what, format("%.2f / %.2f (n=%.0f)", s.median, s.maximum, static_cast<double>(s.count)), "",
            format("within %.0f ms", kLatencyGoalMilliseconds),
            verdict(s.maximum <= kLatencyGoalMilliseconds));
    };
    latencyRow("  digit / Backspace at skill prompt", digit);
    latencyRow("  arrow moving the board cursor", arrow);
    std::printf("    (the goal is two frames at 60 Hz)\n");
    row("  one screenshot of the region, ms", format("%.3f median, %.3f max", grab.median, grab.maximum), "",
        "(resolution)");

    const Summary explosion = summarise(r.explosionSeconds);
    const Summary frames = summarise(r.explosionFrames);
    std::printf("  the explosion, %d runs on the SDL window\n", kExplosionRuns);
    // A median of 1.42 s is 0.08 s off the goal and within the 0.15 s allowed, so it is met.
    row("  duration, median [min - max], s",
        format("%.3f [%.3f - %.3f]", explosion.median, explosion.minimum, explosion.maximum), "",
        format("about %.1f s", kExplosionGoalSeconds),
        verdict(std::abs(explosion.median - kExplosionGoalSeconds) <=
                kExplosionGoalSeconds * kExplosionTolerance));
    row("  frames shown, median [min - max]",
        format("%.0f [%.0f - %.0f]", frames.median, frames.minimum, frames.maximum), "", "");
    // 45 frames in 1.5 s would read as 30.
    row("  frames a second", format("%.0f", frames.median / explosion.median), "", "");
    std::printf("\n");
}

} // namespace

} // namespace delvaro::bench

// Returns 2 for wrong usage and 0 once the table is printed, whether or not the goals were met;
// the verdicts are in the table alone. Progress goes to stderr, so stdout can be redirected to
// keep just the table.
int main(int argc, char** argv) {
    using namespace delvaro::bench;
    if (argc != 3 || std::getenv("DISPLAY") == nullptr) {
        std::fputs(
            "usage: delvaro_bench DELVARO BARE_WINDOW   (with DISPLAY set; scripts/bench.sh provides one)\n",
            stderr);
        return 2;
    }
    // A child that dies mid-run must not take the benchmark with it.
    signal(SIGPIPE, SIG_IGN);
    // Read before any program is started, so the heading shows how busy the machine was
    // beforehand.
    const std::string loadBefore = loadAverages();
    Results results;
    std::fputs("start-up, interleaved ...\n", stderr);
    benchStartUp(argv[1], argv[2], results);
    std::fputs("idle CPU ...\n", stderr);
    benchIdle(argv[1], argv[2], results);
    std::fputs("key latency ...\n", stderr);
    benchLatency(argv[1], results);
    std::fputs("frames and the explosion ...\n", stderr);
    // Runs after the phases that start other programs, each of which stops its own, so none of
    // them is left to disturb these timings.
    benchFrames(results);
    benchExplosion(results);
    {
        // The window's size as the game opens it, for the table's heading.
        SDL_Rect usable{};
        // If SDL cannot start, both sizes stay 0 and the heading says 0x0. If it starts but the
        // desktop's bounds cannot be read, the scale is taken as 1.
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            const int scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                                  ? delvaro::sdl::scaleFactor(usable.w, usable.h)
                                  : 1;
            results.windowWidth = delvaro::kScreenWidth * scale;
            results.windowHeight = delvaro::kScreenHeight * scale;
            SDL_Quit();
        }
    }
    printTable(results, loadBefore, loadAverages());
    return 0;
}
