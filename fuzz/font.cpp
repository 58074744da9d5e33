// Any bytes as the score font: the check either refuses them with a Failure
// or opens a font that draws every score within the window.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "failure.hpp"
#include "font.hpp"
#include "fuzz_check.hpp"
#include "game.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    fuzz_check(TTF_Init() == 0, "cannot start SDL_ttf");  // for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const Font font =
            Font::from_bytes(std::span<const unsigned char>(data, size), "fuzz", font_size,
                             score_characters, {screen_width, screen_height});
        // Every character of the sample fits in the window, as the check promised.
        const SurfacePtr sample = font.render_solid(score_characters, {255, 255, 255});
        fuzz_check(sample->w <= screen_width && sample->h <= screen_height,
                   "the sample is drawn larger than the window");
        (void)font.render_solid("score: " + std::to_string(~0ULL), {255, 255, 255});
    } catch (const Failure&) {
        // refused, or a text it cannot draw: one line in the game
    }
    return 0;
}
