// The bell: a PC-speaker-like square wave played through SDL's audio, or silence without a sound device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace delvaro::sdl {

inline constexpr int kBellFrequency = 800;
inline constexpr double kBellSeconds = 0.25;

// One bell's samples: a mono square wave of kBellFrequency for kBellSeconds, signed 16-bit.
std::vector<std::int16_t> makeBellTone(int sampleRate);

class BellTone {
  public:
    BellTone() = default;
    BellTone(const BellTone&) = delete;
    BellTone& operator=(const BellTone&) = delete;
    ~BellTone() { close(); }

    // Starts the tone and returns at once. The sound device is opened on the first bell; when there is
    // none, this and every later bell are silent.
    void ring();
    // Closes the sound device, if one was opened.
    void close();

  private:
    bool open();

    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace delvaro::sdl
