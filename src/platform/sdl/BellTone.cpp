// The tone is queued to the sound device rather than generated in a callback: nothing runs on SDL's
// audio thread but SDL itself, and a bell never waits for the sound to end.
#include "platform/sdl/BellTone.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cmath>

namespace delvaro::sdl {

namespace {

constexpr int kSampleRate = 22050;
// About a quarter of full scale: a clear beep that does not clip or startle.
constexpr std::int16_t kAmplitude = 8000;

// The shape of ALSA's error handler and of the call that sets it, as its library exports them.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Where no sound card is, ALSA's library prints a line on standard error for each step of its search
// (cannot find card, unknown PCM) before SDL moves on; standard error is for the game's own messages, and
// SDL tells the game of the failure anyway. The library stays loaded: SDL opens it again, and finds it
// with the handler set.
void quietAlsa() {
#ifdef _WIN32
    // Windows' sound goes through its own audio service, which prints nothing.
    (void)ignoreAlsaError;
#else
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    if (auto* setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(ignoreAlsaError);
#endif
}

} // namespace

std::vector<std::int16_t> makeBellTone(int sampleRate) {
    const auto count = static_cast<std::size_t>(std::lround(sampleRate * kBellSeconds));
    std::vector<std::int16_t> samples(count);
    // Sample i lies in half-period floor(i * 2f / rate); even half-periods are high, odd ones low.
    for (std::size_t index = 0; index < count; ++index) {
        const auto halfPeriod = static_cast<long long>(index) * 2 * kBellFrequency / sampleRate;
        samples[index] = halfPeriod % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    }
    return samples;
}

bool BellTone::open() {
    tried_ = true;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    // No changes allowed: SDL converts our mono samples to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    samples_ = makeBellTone(kSampleRate);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void BellTone::ring() {
    if (device_ == 0 && (tried_ || !open())) return;
    const auto bytes = static_cast<Uint32>(samples_.size() * sizeof(std::int16_t));
    // Bells rung faster than they sound follow one another, but at most one waits behind the one playing.
    if (SDL_GetQueuedAudioSize(device_) > bytes) return;
    SDL_QueueAudio(device_, samples_.data(), bytes);
}

void BellTone::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
    }
}

} // namespace delvaro::sdl
