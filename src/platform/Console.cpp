// The platform services as the game uses them: keys, prompted line input with echo, the clock and the bell.
#include "platform/Console.h"

#include "platform/LineInput.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace delvaro {

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBell = 7;

bool isPrintable(unsigned char character) {
    return (character >= 32 && character <= 126) || character >= 128;
}

// Where one typed character was echoed, so Backspace can find it again after a wrap or a scroll.
struct EchoCell {
    int row = 0;
    int column = 0;
};

} // namespace

Console::Console(Backend& backend) : backend_(backend), speech_(backend) {
    screen_.setTextListener(&speech_);
}

Key Console::readKey() {
    // Whatever waits, the player hears the line printed so far, as they see it.
    speech_.lineEnded();
    backend_.pollEvents(screen_, keys_);
    return keys_.pop();
}

Key Console::waitKey() {
    speech_.lineEnded();
    while (keys_.empty()) {
        backend_.waitForKey(screen_, keys_);
        if (backend_.takeKeepRequest() && unsavedWork_ != nullptr) unsavedWork_->keep();
    }
    return keys_.pop();
}

void Console::holdUnsavedWork(UnsavedWork* work) {
    unsavedWork_ = work;
    backend_.holdUnsavedWork(work != nullptr);
}

void Console::showPrompt(Prompt prompt) {
    if (prompt == prompt_) return;
    prompt_ = prompt;
    backend_.showPrompt(prompt);
}

void Console::showBoard(const BoardView& board) {
    if (board == shownBoard_) return;
    shownBoard_ = board;
    backend_.showBoard(board);
}

std::string Console::readRawLine() {
    std::string line;
    std::vector<EchoCell> echoes;

    const auto echo = [&](char shown) {
        const int rowBefore = screen_.cursorRow();
        const int columnBefore = screen_.cursorColumn();
        // The echo is heard as the character typed, not as a line of its own.
        const bool told = screen_.setTextTold(false);
        screen_.printItem(std::string_view(&shown, 1), Separator::Stay);
        screen_.setTextTold(told);
        speech_.sayTyped(shown);
        const EchoCell cell{screen_.cursorRow(), screen_.cursorColumn() - 1};
        // A character that wrapped to a row other than the next one made the screen scroll: the echoes on
        // rows 1-29 moved up with it, while row 30 never scrolls.
        const bool wrapped = cell.column != columnBefore;
        if (wrapped && cell.row != rowBefore + 1) {
            for (EchoCell& earlier : echoes) {
                if (earlier.row < kTextRows) --earlier.row;
            }
        }
        echoes.push_back(cell);
    };
    const auto eraseLast = [&](bool heard) {
        const EchoCell cell = echoes.back();
        echoes.pop_back();
        if (heard) speech_.sayErased(line.back());
        line.pop_back();
        if (cell.row < 1) return;
        screen_.paintCharacter(cell.row, cell.column, ' ');
        screen_.locateText(cell.row, cell.column);
    };

    for (;;) {
        const Key key = waitKey();
        if (key == kRepeatKey) {
            speech_.repeat("");
            continue;
        }
        // Keys without a character (arrows, function keys) have no place in a typed line.
        if (key.size() != 1) continue;
        const auto character = static_cast<unsigned char>(key.front());
        if (character == kEnter) {
            speech_.cutOffNext();
            break;
        }
        if (character == kBackspace) {
            if (!line.empty()) eraseLast(true);
        } else if (character == kEscape) {
            if (line.empty()) continue;
            while (!line.empty()) eraseLast(false);
            speech_.sayLineErased();
        } else if (character == kTab || isPrintable(character)) {
            if (line.size() >= kMaxLineLength) {
                beep();
                continue;
            }
            // Tab is echoed as a blank and kept as one, so the line holds what the player saw.
            const char kept = character == kTab ? ' ' : key.front();
            line += kept;
            echo(kept);
        }
    }
    screen_.printItem("", Separator::EndLine);
    return line;
}

std::string Console::inputLine(std::string_view prompt) {
    for (;;) {
        screen_.printItem(prompt, Separator::Stay);
        screen_.printItem("? ", Separator::Stay);
        if (auto answer = parseTextAnswer(readRawLine())) return *answer;
        screen_.printItem("Redo from start", Separator::EndLine);
    }
}

float Console::inputNumber(std::string_view prompt) {
    for (;;) {
        screen_.printItem(prompt, Separator::Stay);
        screen_.printItem("? ", Separator::Stay);
        if (auto answer = parseNumberAnswer(readRawLine())) return *answer;
        screen_.printItem("Redo from start", Separator::EndLine);
    }
}

float Console::clockSeconds() {
    const TimeOfDay time = backend_.timeOfDay();
    const long hundredths =
        ((static_cast<long>(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

void Console::beep() {
    // The bell character reaches a terminal the game was started from; the backend sounds its own tone.
    if (isatty(STDOUT_FILENO) != 0) {
        std::fputc(kBell, stdout);
        std::fflush(stdout);
    }
    backend_.soundBell();
}

void Console::pause(double seconds) {
    speech_.lineEnded();
    backend_.pauseFor(screen_, keys_, seconds);
}

} // namespace delvaro
