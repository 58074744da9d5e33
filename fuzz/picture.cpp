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

namespace {

// A picture of the largest size takes a second or more to decode under the
// sanitizers, in the libraries too, and the seeds hold many (the fault
// suite's bombs): at the game's own budget the fuzzer would run a few inputs
// a second. A budget of a twelfth lets every decoder's path to its pixels run,
// and refuses the largest pixels before they are made, as the budget does
// (the fault suite holds the game to its promise with them).
constexpr std::uint64_t fuzz_budget_bytes = picture_budget_bytes / 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The window's layout under X11, and its alpha version.
    const PictureLayouts layouts{SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888};
    PictureBudget budget(fuzz_budget_bytes);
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
