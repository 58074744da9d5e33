// Any bytes as a picture file: the decoder either refuses them with a
// Failure or makes a picture within the bounds, in the layout asked for.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "failure.hpp"
#include "fuzz_check.hpp"
#include "game.hpp"
#include "picture_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The window's layout under X11, and its alpha version.
    const PictureLayouts layouts{SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888};
    PictureBudget budget(picture_budget_bytes);
    try {
        const DecodedPicture picture =
            decode_picture(std::span(data, size), "fuzz", layouts, budget);
        const SDL_Surface& s = *picture.surface;
        fuzz_check(s.w > 0 && s.h > 0 && static_cast<std::uint32_t>(s.w) <= max_picture_side &&
                       static_cast<std::uint32_t>(s.h) <= max_picture_side &&
                       std::uint64_t(s.w) * std::uint64_t(s.h) <= max_picture_pixels,
                   "a picture outside the bounds was made");
        fuzz_check(s.format->format == (picture.opaque ? layouts.opaque : layouts.with_alpha),
                   "the picture is not in the layout asked for");
    } catch (const Failure&) {
        // refused: what any bytes may be
    }
    return 0;
}
