// The window shows the game's screen through a streaming texture, scaled by a whole factor and letterboxed
// in black. Every wait presents first; an unchanged screen costs only a comparison.
#include "platform/sdl/SdlBackend.h"

#include "platform/Failure.h"
#include "platform/sdl/KeyMapping.h"
#include "platform/sdl/WaylandLog.h"
#include "platform/sdl/WindowLayout.h"
#include "platform/sdl/X11ErrorFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace delvaro::sdl {

namespace {

using SteadyClock = std::chrono::steady_clock;

[[noreturn]] void failWith(const std::string& what) {
    throw SdlError(what + ": " + SDL_GetError());
}

// Defaults only: SDL's own environment variables (SDL_RENDER_DRIVER and the like) still win. The software
// renderer with framebuffer acceleration off starts in a fraction of the time and memory of a GPU one,
// and a 640x480 picture needs nothing more.
void setDefaultHints() {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "0", SDL_HINT_DEFAULT);
    // A game that waits for a key may sit idle for a long time: let the screensaver come.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_APP_NAME, "DELVARO", SDL_HINT_DEFAULT);
}

// The window's first size: the largest whole scale that fits the desktop's usable area.
int initialScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return scaleFactor(usable.w, usable.h);
}

// Without a display SDL falls back to drawing nowhere, and the game would run unseen; those drivers are
// for tests, which ask for them by name.
bool onRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

#ifndef _WIN32
void passHangUpOnAsTerminate(int) {
    std::raise(SIGTERM);
}

// SDL turns SIGINT and SIGTERM into a quit event, so a save under way finishes and the game ends as when its
// window closes. A closed terminal or a logout sends SIGHUP, which goes the same way as SIGTERM, unless the
// game was started to ignore it (nohup).
void treatHangUpAsTerminate() {
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = passHangUpOnAsTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}
#else
// Windows sends no hang-up: a logout closes the window, which SDL turns into the quit event.
void treatHangUpAsTerminate() {}
#endif

} // namespace

SdlBackend::SdlBackend() {
    setDefaultHints();
    installX11ErrorFilter();
    quietWaylandLog();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) failWith("cannot start SDL's video");
    treatHangUpAsTerminate();
    if (!onRealDisplay()) {
        SDL_Quit();
        throw SdlError("no display to open the window on (DISPLAY or WAYLAND_DISPLAY names none)");
    }
    try {
        const int scale = initialScale();
        window_.reset(SDL_CreateWindow("DELVARO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       kScreenWidth * scale, kScreenHeight * scale,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
        if (!window_) failWith("cannot open the window");
        filterLateWakeupsTo(window_.get());
        SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, kScreenHeight);
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
        if (!renderer_) failWith("cannot draw in the window");
        createTexture();
    } catch (...) {
        texture_.reset();
        renderer_.reset();
        window_.reset();
        SDL_Quit();
        throw;
    }
    // A keyboard-only game: the mouse neither wakes it nor shows over the picture, and unfinished
    // input-method text means nothing to it. Key releases stay: letting go of Alt ends a character typed
    // by its code on the keypad.
    for (const Uint32 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTEDITING}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
}

SdlBackend::~SdlBackend() {
    bell_.close();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    SDL_Quit();
}

void SdlBackend::createTexture() {
    // The texture takes the window's own format when it is a plain 32-bit one, so copying it to the
    // window needs no conversion.
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_.get());
    textureFormat_ = SDL_PIXELFORMAT_RGB888;
    if (SDL_BYTESPERPIXEL(windowFormat) == 4 && !SDL_ISPIXELFORMAT_FOURCC(windowFormat) &&
        SDL_PIXELTYPE(windowFormat) == SDL_PIXELTYPE_PACKED32) {
        textureFormat_ = windowFormat;
    }
    texture_.reset(SDL_CreateTexture(renderer_.get(), textureFormat_, SDL_TEXTUREACCESS_STREAMING,
                                     kScreenWidth, kScreenHeight));
    if (!texture_ && textureFormat_ != SDL_PIXELFORMAT_RGB888) {
        textureFormat_ = SDL_PIXELFORMAT_RGB888;
        texture_.reset(SDL_CreateTexture(renderer_.get(), textureFormat_, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight));
    }
    if (!texture_) failWith("cannot make the screen's texture");
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);

    SDL_PixelFormat* format = SDL_AllocFormat(textureFormat_);
    if (!format) failWith("cannot describe the screen's pixel format");
    for (std::size_t colour = 0; colour < colours_.size(); ++colour) {
        const std::uint32_t rgb = kPalette[colour];
        colours_[colour] = SDL_MapRGBA(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                       static_cast<Uint8>(rgb), 0xFF);
    }
    SDL_FreeFormat(format);
    textureCurrent_ = false;
    windowCurrent_ = false;
}

void SdlBackend::takeEvent(const SDL_Event& event, KeyBuffer& keys) {
    switch (event.type) {
    case SDL_QUIT:
        throw QuitRequested{};
    case SDL_KEYDOWN:
        if (isFullscreenToggle(event.key) && event.key.repeat == 0) toggleFullscreen();
        break;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        break;
    case SDL_WINDOWEVENT:
        // Expose, resize, fullscreen, restore: any of them may have left the window without its picture.
        windowCurrent_ = false;
        return;
    case SDL_RENDER_TARGETS_RESET:
        windowCurrent_ = false;
        return;
    case SDL_RENDER_DEVICE_RESET:
        createTexture();
        return;
    default:
        return;
    }
    const MappedInput input = keyboard_.take(event);
    bool bell = input.refusedCharacters > 0;
    for (const Key& key : input.keys) {
        // Like the PC's keyboard buffer: a key typed while 15 are waiting is lost, with a beep.
        if (!keys.push(key)) bell = true;
    }
    if (bell) soundBell();
}

void SdlBackend::takeWaitingEvents(KeyBuffer& keys) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) takeEvent(event, keys);
}

void SdlBackend::present(const Screen& screen) {
    const bool changed = !textureCurrent_ || !samePixels(screen.pixels(), shown_);
    if (!changed && windowCurrent_) return;
    if (changed) {
        void* texturePixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), nullptr, &texturePixels, &pitch) != 0) return;
        const std::uint8_t* source = screen.pixels().data();
        auto* rowStart = static_cast<std::uint8_t*>(texturePixels);
        for (int y = 0; y < kScreenHeight; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(rowStart + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < kScreenWidth; ++x) row[x] = colours_[*source++ & 0x0F];
        }
        SDL_UnlockTexture(texture_.get());
        shown_ = screen.pixels();
        textureCurrent_ = true;
    }
    if (!windowShown_) {
        // Shown only now, so the player never sees an empty window; on X11 this waits until it is mapped.
        SDL_ShowWindow(window_.get());
        windowShown_ = true;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
    const PictureRect picture = pictureRect(outputWidth, outputHeight);
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 0xFF);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    SDL_RenderPresent(renderer_.get());
    windowCurrent_ = true;
}

void SdlBackend::toggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!fullscreen) {
        SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
        SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_.get(), 0);
        // Without a window manager nobody gives the window its old size back, and SDL would go on drawing
        // for the desktop's size; asking for it again keeps SDL and the window in step.
        SDL_SetWindowSize(window_.get(), windowedWidth_, windowedHeight_);
    }
    windowCurrent_ = false;
}

void SdlBackend::pollEvents(const Screen& screen, KeyBuffer& keys) {
    takeWaitingEvents(keys);
    present(screen);
}

void SdlBackend::waitForKey(const Screen& screen, KeyBuffer& keys) {
    takeWaitingEvents(keys);
    present(screen);
    while (keys.empty()) {
        SDL_Event event;
        // Sleeps in the window system's event queue: no CPU until something happens.
        if (SDL_WaitEvent(&event) == 0) {
            SDL_Delay(10);
            continue;
        }
        takeEvent(event, keys);
        takeWaitingEvents(keys);
        present(screen);
    }
}

void SdlBackend::pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) {
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(seconds));
    takeWaitingEvents(keys);
    present(screen);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() < 1) break;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) != 0) {
            takeEvent(event, keys);
            takeWaitingEvents(keys);
            present(screen);
        }
    }
    // The last fraction of a millisecond, which the event wait cannot time.
    std::this_thread::sleep_until(deadline);
    takeWaitingEvents(keys);
}

TimeOfDay timeOfDayAt(std::chrono::system_clock::time_point moment) {
    // The whole second the moment falls in, and the part of it that has passed.
    const auto second = std::chrono::floor<std::chrono::seconds>(moment);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(second);
    const auto fraction = std::chrono::duration_cast<std::chrono::milliseconds>(moment - second);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    TimeOfDay time;
    time.hours = local.tm_hour;
    time.minutes = local.tm_min;
    // A leap second counts as the last second of its minute.
    time.seconds = std::min(local.tm_sec, 59);
    time.hundredths = static_cast<int>(fraction.count() / 10);
    return time;
}

TimeOfDay SdlBackend::timeOfDay() {
    return timeOfDayAt(std::chrono::system_clock::now());
}

void SdlBackend::setWindowIcon(const std::uint8_t* rgba, int side) {
    // SDL copies the pixels into the window's icon, so the surface only borrows them for the call.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), side, side, 32,
                                                           side * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_.get(), icon);
    SDL_FreeSurface(icon);
}

void SdlBackend::setWindowTitle(const char* title) {
    SDL_SetWindowTitle(window_.get(), title);
}

void SdlBackend::soundBell() {
    bell_.ring();
}

void SdlBackend::say(std::string_view words, SpeechKind kind) {
    if (voice_ != nullptr) voice_->say(words, kind);
}

} // namespace delvaro::sdl
