// The game's window: the screen scaled into it, the keyboard, the clock and the bell, through SDL.
#pragma once

#include "platform/Backend.h"
#include "platform/sdl/BellTone.h"
#include "platform/sdl/KeyMapping.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace delvaro::sdl {

// The local time of day at a moment of the system clock, to the hundredth of a second (cut, not rounded).
TimeOfDay timeOfDayAt(std::chrono::system_clock::time_point moment);

// SDL could not give us a window to play in.
class SdlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SdlBackend final : public Backend {
  public:
    // Opens the window, hidden until the first frame is ready. Throws SdlError when there is no display.
    SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    ~SdlBackend() override;

    void pollEvents(const Screen& screen, KeyBuffer& keys) override;
    void waitForKey(const Screen& screen, KeyBuffer& keys) override;
    void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) override;
    TimeOfDay timeOfDay() override;
    void soundBell() override;

    // The window's icon: side x side pixels of red, green, blue and alpha bytes, row by row.
    void setWindowIcon(const std::uint8_t* rgba, int side);
    // The window's title: DELVARO, or what a playback says of itself.
    void setWindowTitle(const char* title);

  private:
    struct SdlDeleter {
        void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
        void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };

    void createTexture();
    void takeEvent(const SDL_Event& event, KeyBuffer& keys);
    void takeWaitingEvents(KeyBuffer& keys);
    void present(const Screen& screen);
    void toggleFullscreen();

    std::unique_ptr<SDL_Window, SdlDeleter> window_;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
    std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
    std::uint32_t textureFormat_ = SDL_PIXELFORMAT_RGB888;
    // The palette in the texture's pixel format.
    std::array<std::uint32_t, 16> colours_{};
    // The pixels last uploaded, so an unchanged screen is not converted again.
    Screen::Pixels shown_{};
    bool textureCurrent_ = false;
    // False when the window lost or never had its picture: after an expose, resize or fullscreen switch.
    bool windowCurrent_ = false;
    bool windowShown_ = false;
    // The window's size before it went fullscreen, to come back to.
    int windowedWidth_ = kScreenWidth;
    int windowedHeight_ = kScreenHeight;
    BellTone bell_;
    KeyboardMapper keyboard_;
};

} // namespace delvaro::sdl
