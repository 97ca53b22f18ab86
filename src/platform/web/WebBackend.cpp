// The browser backend's C++ half. The page (page.js, storage.js) owns the canvas, the key listener, the
// audio and the stored score file; the waits here suspend the game (Asyncify) on a promise that a key or a
// timer resolves, so a game waiting for the player costs no CPU at all.
#include "platform/web/WebBackend.h"

#include "platform/Failure.h"

#include <emscripten.h>

#include <array>
#include <cstring>
#include <string>

namespace {

delvaro::web::WebBackend* pageBackend = nullptr;
delvaro::web::SaveRedoer saveRedoer = nullptr;

constexpr std::size_t kCanvasPixelCount =
    static_cast<std::size_t>(delvaro::kScreenWidth) * delvaro::kScreenHeight;

// These call into page.js, which is linked in front of the module.
EM_JS(void, showCanvasPixels, (const std::uint32_t* rgba), { delvaroPage.showPixels(rgba); });
EM_JS(void, ringPageBell, (), { delvaroPage.ringBell(); });
EM_JS(double, pageTimeOfDay, (), { return delvaroPage.hundredthsSinceMidnight(); });
EM_JS(void, sayInPage, (const char* words, int interrupts),
      { delvaroSpeech.say(UTF8ToString(words), interrupts > 0); });
EM_JS(void, keepStoredFilesCurrent, (), { delvaroPage.storeIfChanged(); });
EM_JS(int, pageIsClosing, (), { return delvaroPage.isClosing() ? 1 : 0; });
EM_JS(void, pageGameEnded, (), { delvaroPage.gameEnded(); });
EM_JS(void, pageHoldsUnsavedWork, (int holds), { delvaroPage.holdUnsavedWork(holds > 0); });
EM_JS(int, pageAsksToKeep, (), { return delvaroPage.asksToKeep() ? 1 : 0; });
EM_JS(int, takePageKeepRequest, (), { return delvaroPage.takeKeepRequest() ? 1 : 0; });
EM_JS(void, pageReplayState, (const char* title, const char* line),
      { delvaroReplay.showState(UTF8ToString(title), UTF8ToString(line)); });
EM_JS(void, pageReplayEnded, (), { delvaroReplay.playbackEnded(); });
EM_JS(void, pageShowPrompt, (int prompt), { delvaroPage.showPrompt(prompt); });
EM_JS(void, pageShowBoard,
      (const std::uint8_t* states, const std::uint8_t* magnetic, int rows, int columns, int cursorRow,
       int cursorColumn, int left, int top, int cellWidth, int cellHeight),
      {
          var count = rows * columns;
          delvaroPage.showBoard({
              rows : rows,
              columns : columns,
              cursorRow : cursorRow,
              cursorColumn : cursorColumn,
              left : left,
              top : top,
              cellWidth : cellWidth,
              cellHeight : cellHeight,
              states : HEAPU8.slice(states, states + count),
              magnetic : HEAPU8.slice(magnetic, magnetic + count)
          });
      });
EM_ASYNC_JS(void, sleepUntilKeyDown, (), { await delvaroPage.nextKeyDown(); });
EM_ASYNC_JS(void, sleepFor, (double milliseconds), { await delvaroPage.sleep(milliseconds); });
// Resolves once this tab holds the browser's lock on the stored folder and the folder is the stored one.
EM_ASYNC_JS(void, takeStoredFolder, (), { await delvaroPage.beginScoreSave(); });
EM_JS(void, storeSavedFolder, (), { delvaroPage.endScoreSave(); });
// Keeps the save's changes where the next start finds them, before the bracket waits for anything.
EM_JS(void, noteScoreSave, (const char* changes), { delvaroPage.describeScoreSave(UTF8ToString(changes)); });

// Closing the page is closing the window: the game ends as it does on the desktop.
void endIfPageClosing() {
    if (pageIsClosing() != 0) throw delvaro::QuitRequested{};
}

} // namespace

// The page's key listeners call these for every key-down and key-up, with KeyboardEvent.code and .key.
extern "C" EMSCRIPTEN_KEEPALIVE int delvaro_key_down(const char* code, const char* key, unsigned modifiers) {
    return pageBackend == nullptr ? 0 : pageBackend->takeKeyDown({code, key, modifiers});
}

extern "C" EMSCRIPTEN_KEEPALIVE int delvaro_key_up(const char* code, const char* key, unsigned modifiers) {
    return pageBackend == nullptr ? 0 : pageBackend->takeKeyUp({code, key, modifiers});
}

// The page calls this while the game waits, for a save another tab began and did not store (storage.js).
extern "C" EMSCRIPTEN_KEEPALIVE int delvaro_redo_save(const char* changes) {
    return saveRedoer != nullptr && saveRedoer(changes) ? 1 : 0;
}

namespace delvaro::web {

void setSaveRedoer(SaveRedoer redoer) {
    saveRedoer = redoer;
}

void tellPageTheGameEnded() {
    pageGameEnded();
}

void showReplayState(const std::string& title, const std::string& line) {
    pageReplayState(title.c_str(), line.c_str());
}

void endPageReplay() {
    pageReplayEnded();
}

WebBackend::WebBackend() : canvasPixels_(new std::uint32_t[kCanvasPixelCount]) {
    // ImageData's byte order, red first, is a little-endian word with alpha on top.
    for (std::size_t colour = 0; colour < colours_.size(); ++colour) {
        const std::uint32_t rgb = kPalette[colour];
        colours_[colour] = 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
    }
    pageBackend = this;
}

WebBackend::~WebBackend() {
    if (pageBackend == this) pageBackend = nullptr;
}

int WebBackend::takeKeyDown(const BrowserKeyEvent& event) {
    return take(keyboard_.keyDown(event));
}

int WebBackend::takeKeyUp(const BrowserKeyEvent& event) {
    return take(keyboard_.keyUp(event));
}

int WebBackend::take(const BrowserKey& mapped) {
    switch (mapped.verdict) {
    case KeyVerdict::LeftToBrowser:
        return 0;
    case KeyVerdict::FullscreenToggle:
        return 2;
    case KeyVerdict::Taken:
        break;
    }
    if (mapped.refused) {
        soundBell();
    } else if (!mapped.key) {
        // A key the PC gave nothing for: kept from the browser, and nothing for the game.
    } else if (arrived_.size() < KeyBuffer::kCapacity) {
        arrived_.push_back(*mapped.key);
    } else {
        // Like the PC's keyboard buffer: a key typed while 15 are waiting is lost, with a beep.
        soundBell();
    }
    return 1;
}

void WebBackend::takeArrivedKeys(KeyBuffer& keys) {
    while (!arrived_.empty()) {
        if (!keys.push(std::move(arrived_.front()))) soundBell();
        arrived_.pop_front();
    }
}

void WebBackend::present(const Screen& screen) {
    // Eight pixels a step, and only the steps that changed since the last frame: most of a frame is the
    // last one, and much of the rest is one colour.
    constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    const std::uint8_t* source = screen.pixels().data();
    std::uint8_t* before = shown_.data();
    bool changed = false;
    for (std::size_t at = 0; at < kCanvasPixelCount; at += 8) {
        std::uint64_t now = 0;
        std::uint64_t was = 0;
        std::memcpy(&now, source + at, sizeof now);
        std::memcpy(&was, before + at, sizeof was);
        if (canvasCurrent_ && now == was) continue;
        changed = true;
        std::memcpy(before + at, &now, sizeof now);
        std::uint32_t* pixel = canvasPixels_.get() + at;
        if (now == (now & 0xFFu) * kEveryByte) {
            const std::uint32_t colour = colours_[now & 0x0Fu];
            for (int step = 0; step < 8; ++step) pixel[step] = colour;
        } else {
            // The module's memory is little-endian: byte k of the word is pixel at + k.
            for (int step = 0; step < 8; ++step) pixel[step] = colours_[(now >> (8 * step)) & 0x0Fu];
        }
    }
    if (!changed) return;
    showCanvasPixels(canvasPixels_.get());
    canvasCurrent_ = true;
}

void WebBackend::pollEvents(const Screen& screen, KeyBuffer& keys) {
    endIfPageClosing();
    takeArrivedKeys(keys);
    present(screen);
}

void WebBackend::waitForKey(const Screen& screen, KeyBuffer& keys) {
    // A change of the folder outside a bracketed save is stored before the game waits.
    keepStoredFilesCurrent();
    endIfPageClosing();
    takeArrivedKeys(keys);
    present(screen);
    while (keys.empty()) {
        // Hidden with work unsaved: the game keeps it before it waits on.
        if (pageAsksToKeep() != 0) return;
        sleepUntilKeyDown();
        endIfPageClosing();
        takeArrivedKeys(keys);
        present(screen);
    }
}

void WebBackend::pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) {
    endIfPageClosing();
    takeArrivedKeys(keys);
    present(screen);
    sleepFor(seconds * 1000.0);
    endIfPageClosing();
    takeArrivedKeys(keys);
}

void WebBackend::beginScoreSave() {
    takeStoredFolder();
}

void WebBackend::describeScoreSave(std::string_view changes) {
    const std::string text(changes);
    noteScoreSave(text.c_str());
}

void WebBackend::endScoreSave() {
    // The new file is in the page's copy before this returns, and in IndexedDB soon after.
    storeSavedFolder();
}

void WebBackend::holdUnsavedWork(bool holds) {
    pageHoldsUnsavedWork(holds ? 1 : 0);
}

bool WebBackend::takeKeepRequest() {
    return takePageKeepRequest() != 0;
}

TimeOfDay WebBackend::timeOfDay() {
    const auto hundredths = static_cast<long>(pageTimeOfDay());
    TimeOfDay time;
    time.hours = static_cast<int>(hundredths / 360000);
    time.minutes = static_cast<int>(hundredths / 6000 % 60);
    time.seconds = static_cast<int>(hundredths / 100 % 60);
    time.hundredths = static_cast<int>(hundredths % 100);
    return time;
}

void WebBackend::soundBell() {
    ringPageBell();
}

void WebBackend::say(std::string_view words, SpeechKind kind) {
    const std::string text(words);
    sayInPage(text.c_str(), kind == SpeechKind::Interrupting ? 1 : 0);
}

// The page names the prompts by these numbers (page.js, PROMPT_NAMES): the order of Prompt.
void WebBackend::showPrompt(Prompt prompt) {
    pageShowPrompt(static_cast<int>(prompt));
}

void WebBackend::showBoard(const BoardView& board) {
    std::array<std::uint8_t, BoardView::kMaxRows * BoardView::kMaxColumns> magnetic{};
    for (std::size_t index = 0; index < magnetic.size(); ++index)
        magnetic[index] = board.magnetic[index] ? 1 : 0;
    pageShowBoard(board.states.data(), magnetic.data(), board.rows, board.columns, board.cursorRow,
                  board.cursorColumn, board.left, board.top, board.cellWidth, board.cellHeight);
}

} // namespace delvaro::web
