// The least an SDL2 program can do to show a 640x480 picture the way the game does: the same renderer
// hints, a window of the same size, one streaming texture, one present. The benchmark measures the game's
// first frame against this one's, both seen from outside on the display, so the difference is what the game
// itself adds. After its one frame it sleeps in the event queue until it is closed or told to stop.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

int fail(const char* what) {
    std::fprintf(stderr, "bare window: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

} // namespace

int main(int, char**) {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");

    // The game's window size: the largest whole scale of 640x480 that fits the desktop.
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth * scale, kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return fail("SDL_CreateWindow");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return fail("SDL_CreateRenderer");
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture == nullptr) return fail("SDL_CreateTexture");

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return fail("SDL_LockTexture");
    auto* rows = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
        // The game's grey (colour 7) on black, in stripes, so a screenshot can tell the picture arrived.
        for (int x = 0; x < kWidth; ++x) row[x] = (y / 16) % 2 == 0 ? 0x00AAAAAAu : 0u;
    }
    SDL_UnlockTexture(texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0xFF);
    SDL_RenderClear(renderer);
    const SDL_Rect target{0, 0, kWidth * scale, kHeight * scale};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);

    // SDL turns SIGINT and SIGTERM into a quit event.
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
