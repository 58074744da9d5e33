// Any picture cut in any way: the first bytes say how (which cell of which
// grid, the scale, the trim, the key), the rest is the sheet's file. A cut
// frame has exactly the size frame_size says, is opaque everywhere, and is
// drawn clipped anywhere on and around the window; nothing reads or writes
// outside an image, whatever the arguments.
#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "failure.hpp"
#include "fuzz_check.hpp"
#include "game.hpp"
#include "picture_decoder.hpp"
#include "renderer.hpp"
#include "spritesheet.hpp"

namespace {

constexpr std::size_t header = 8;

// The game refuses frames of more than max_frames_bytes before it cuts them
// (the fault suite holds it to that); a frame as large as that bound takes
// seconds to cut, check and draw here, under the sanitizers, for no other
// code than a small one. The fuzzer spends its time on more inputs instead.
constexpr std::uint64_t largest_frame_bytes = 4 * 1024 * 1024;
static_assert(largest_frame_bytes <= max_frames_bytes);
// For the same reason the sheets' pictures come from a budget of a twelfth
// of the game's (16 MiB): the largest pixels are refused before they are made.
constexpr std::uint64_t fuzz_budget_bytes = picture_budget_bytes / 12;

// A small signed number from one byte: -16 to 111, mostly the small ones a grid has.
int small(std::uint8_t b) { return static_cast<int>(b % 128) - 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < header) {
        return 0;
    }
    const Uint32 screen_format = SDL_PIXELFORMAT_RGB888;  // the window's under X11
    FrameCut cut;
    cut.frame = small(data[0]);
    cut.scale = data[1] % 8 - 1;
    cut.frames_right = small(data[2]);
    cut.frames_down = small(data[3]);
    cut.row = small(data[4]);
    cut.pixel_to_remove = small(data[5]) / 4;
    if (data[6] % 4 != 0) {
        cut.color = Color{data[6], data[7], static_cast<std::uint8_t>(data[6] ^ data[7])};
    } else if (data[6] % 8 == 4) {
        cut.color = std::nullopt;
    }
    PictureBudget budget(fuzz_budget_bytes);
    try {
        DecodedPicture picture = decode_picture(std::span(data + header, size - header), "fuzz",
                                                {with_alpha(screen_format), screen_format}, budget);
        const SpriteSheet sprite_sheet(std::move(picture.surface), screen_format,
                                       std::move(picture.charge));
        const Size frame = sprite_sheet.frame_size(cut);
        if (std::uint64_t(frame.w) * std::uint64_t(frame.h) * 4 > largest_frame_bytes) {
            return 0;
        }
        const Image cell = sprite_sheet.get_img(cut);
        fuzz_check(cell.size() == frame, "the frame is not the size frame_size gives");
        const SDL_Surface& s = cell.pixels();
        for (int y = 0; y < s.h && s.format->Amask != 0; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
            for (int x = 0; x < s.w; ++x) {
                fuzz_check((row[x] & s.format->Amask) == s.format->Amask, "a frame not opaque");
            }
        }
        // Drawn as the game draws it: inside, across each edge, and beyond.
        const SurfacePtr screen(
            SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, screen_format));
        fuzz_check(screen != nullptr, "cannot make the screen");
        const std::array<Point, 5> places{Point{small(data[0]) * 7, small(data[1]) * 5},
                                          Point{-frame.w / 2, -frame.h / 2},
                                          Point{screen_width - frame.w / 2, screen_height - 1},
                                          Point{-frame.w, 0}, Point{screen_width, screen_height}};
        Scene scene;
        for (const Point at : places) {
            scene.push_back({cell, at});
        }
        render(scene, *screen);
    } catch (const Failure&) {
        // refused: the game says so in one line
    }
    return 0;
}
