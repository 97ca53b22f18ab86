// The desktop program's command line, read strictly: an argument it does not know is refused.
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace delvaro {

namespace {

// Starts from a fresh CommandLine, so options read before the fault do not reach the caller: only
// the mode and the problem are set.
CommandLine refused(std::string problem) {
    CommandLine line;
    line.mode = CommandLine::Mode::Refused;
    line.problem = std::move(problem);
    return line;
}

// The whole text must be the number: from_chars stops at the x of "2x", so the end pointer falls
// short and it is refused, while "1e3" gives 1000 and just passes. It also reads "inf" and "nan",
// hence the finite check.
bool readSpeed(std::string_view text, double& speed) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), speed);
    return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size() &&
           std::isfinite(speed) && speed > 0 && speed <= kFastestSpeed;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    if (argc <= 1) return line;
    const std::string_view first = argv[1];
    // Help and version count only as the sole argument; beside others they reach the loop below
    // and are refused as unknown.
    if (argc == 2 && (first == "--help" || first == "-h")) {
        line.mode = CommandLine::Mode::Help;
        return line;
    }
    if (argc == 2 && first == "--version") {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    bool speedGiven = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--speak") {
            if (line.speak) return refused("--speak given twice");
            line.speak = true;
            continue;
        }
        const bool takesValue = argument == "--record" || argument == "--replay" || argument == "--speed";
        if (!takesValue) return refused("unknown argument \"" + std::string(argument) + "\"");
        // A value that looks like an option is the value left out, not a file of that name.
        if (index + 1 >= argc || std::string_view(argv[index + 1]).empty() ||
            std::string_view(argv[index + 1]).starts_with("--"))
            return refused(std::string(argument) + " needs a value");
        // Steps past the value too, so the loop does not read it as an argument.
        const std::string_view value = argv[++index];
        if (argument == "--speed") {
            if (speedGiven) return refused("--speed given twice");
            if (!readSpeed(value, line.speed))
                return refused("--speed needs a number above 0 and at most 1000, not \"" +
                               std::string(value) + "\"");
            speedGiven = true;
            continue;
        }
        // Play here means neither file option has been seen, so a second one is refused, whether
        // the same or the other.
        if (line.mode != CommandLine::Mode::Play) return refused("one of --record and --replay, once");
        line.mode = argument == "--record" ? CommandLine::Mode::Record : CommandLine::Mode::Replay;
        line.file = value;
    }
    // Checked after the loop, so that --speed may stand before --replay.
    if (speedGiven && line.mode != CommandLine::Mode::Replay) return refused("--speed is for --replay");
    return line;
}

bool takesAScoreFilesName(std::string_view recording, std::string_view scoreFile) {
    namespace fs = std::filesystem;
    const fs::path path{std::string(recording)};
    const std::string name = path.filename().string();
    // Names in another folder are the player's to use; the folder is compared as written and as resolved.
    std::error_code error;
    const fs::path here = fs::weakly_canonical(fs::current_path(error), error);
    // A bare file name has an empty parent path; making it absolute first puts the current folder
    // there to compare.
    const fs::path folder = fs::weakly_canonical(fs::absolute(path, error).parent_path(), error);
    if (error || folder != here) return false;
    const std::string score(scoreFile);
    // With a score file "S", the names "S", "S.bak" and "S.lock.tmp-1" are taken, but "S.old" is
    // free.
    for (const std::string& kept : {score, score + ".bak", score + ".lock"}) {
        if (name == kept || name.starts_with(kept + ".tmp-")) return true;
    }
    return false;
}

} // namespace delvaro
