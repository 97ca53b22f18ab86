// Fuzzes the replay file's reader: any bytes are read or refused without a crash, a refusal names a line of
// the file and says why, and a replay that is read writes back to lines that read as the same replay.
#include "FuzzCheck.h"

#include "platform/replay/ReplayFormat.h"

#include <algorithm>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace delvaro::replay;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReplayRead read = parseReplay(text);
    if (!read.replay) {
        const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        DELVARO_FUZZ_CHECK(read.problem.line >= 1 && read.problem.line <= lines + 1,
                           "a refusal at line %d of a file of %d lines", read.problem.line, lines);
        DELVARO_FUZZ_CHECK(!read.problem.what.empty(), "a refusal that does not say why");
        return 0;
    }
    const Replay& replay = *read.replay;
    DELVARO_FUZZ_CHECK(replay.complete ==
                           (!replay.events.empty() && replay.events.back().kind == ReplayEvent::Kind::End),
                       "a replay counted complete without its end record, or the other way round");

    std::string written = replayHeader(replay.scores, "");
    for (const ReplayEvent& event : replay.events) written += eventLine(event);
    const ReplayRead again = parseReplay(written);
    DELVARO_FUZZ_CHECK(again.replay.has_value(), "a replay written back is refused at line %d: %s",
                       again.problem.line, again.problem.what.c_str());
    DELVARO_FUZZ_CHECK(again.replay->scores == replay.scores,
                       "the score file's bytes change on the way back");
    DELVARO_FUZZ_CHECK(again.replay->events.size() == replay.events.size(), "%zu events become %zu",
                       replay.events.size(), again.replay->events.size());
    for (std::size_t index = 0; index < replay.events.size(); ++index) {
        DELVARO_FUZZ_CHECK(again.replay->events[index] == replay.events[index],
                           "event %zu changes on the way back", index);
    }
    DELVARO_FUZZ_CHECK(again.replay->complete == replay.complete, "the end record changes on the way back");
    return 0;
}
