// Fuzzes the parsing of typed text answers: an answer is always a piece of the line, quoted answers hold no
// quote, unquoted ones no comma and no blanks around them, and any answer typed between quotes comes back.
#include "FuzzCheck.h"

#include "platform/LineInput.h"

namespace {

bool isBlank(char character) {
    return character == ' ' || character == '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = delvaro::fuzz::asText(data, size);
    const std::optional<std::string> answer = delvaro::parseTextAnswer(line);

    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    const std::string_view text = line.substr(start);
    const bool quoted = !text.empty() && text.front() == '"';

    if (quoted) {
        const std::size_t closing = text.find('"', 1);
        const bool onlyBlanksAfter = closing == std::string_view::npos ||
                                     text.find_first_not_of(" \t", closing + 1) == std::string_view::npos;
        DELVARO_FUZZ_CHECK(answer.has_value() == onlyBlanksAfter, "a quoted line accepted: %d",
                           answer.has_value());
        if (!answer) return 0;
        DELVARO_FUZZ_CHECK(answer->find('"') == std::string::npos, "a quote in the answer [%s]",
                           answer->c_str());
        DELVARO_FUZZ_CHECK(text.substr(1).starts_with(*answer), "[%s] is not what stood inside the quotes",
                           answer->c_str());
    } else {
        const bool comma = text.find(',') != std::string_view::npos;
        DELVARO_FUZZ_CHECK(answer.has_value() != comma, "a line with comma %d accepted %d", comma,
                           answer.has_value());
        if (!answer) return 0;
        DELVARO_FUZZ_CHECK(text.starts_with(*answer), "[%s] is not the start of the line", answer->c_str());
        DELVARO_FUZZ_CHECK(text.substr(answer->size()).find_first_not_of(' ') == std::string_view::npos,
                           "text dropped after [%s]", answer->c_str());
        DELVARO_FUZZ_CHECK(answer->empty() || (answer->back() != ' ' && !isBlank(answer->front())),
                           "blanks kept around [%s]", answer->c_str());
    }

    // An answer without a quote, typed between quotes, comes back unchanged: so a player can always give
    // it, commas and blanks around it included.
    if (answer->find('"') != std::string::npos) return 0;
    const std::optional<std::string> again = delvaro::parseTextAnswer("\"" + *answer + "\"");
    DELVARO_FUZZ_CHECK(again == answer, "[%s] between quotes does not come back", answer->c_str());
    return 0;
}
