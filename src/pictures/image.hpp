// Pictures: their pixels, an optional colour key, and what the renderer
// needs to draw them fast. A picture is finished when it is made and never
// changes afterwards.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "blitters.hpp"
#include "budget.hpp"
#include "rect.hpp"
#include "sdl_handles.hpp"

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color black{0, 0, 0};

// Which picture a picture is. Each gets its own when it is made, which no
// other picture of the run ever has (a counter that only counts up), and it
// stays with the picture when the picture moves: two pictures are the same
// exactly when their identities are, whatever addresses they had. 0 is no
// picture.
using PictureId = std::uint64_t;

// The pixel layout with an alpha channel that matches a screen layout: the
// window's RGB888 becomes ARGB8888; a layout that is not 8 bits a colour
// channel (a 16-bit or a palette screen) becomes ARGB8888 too.
Uint32 with_alpha(Uint32 screen_format);

// New pixels of `size` in the alpha layout of `screen_format`, every one
// opaque black.
SurfacePtr black_pixels(Size size, Uint32 screen_format);

// Throws std::logic_error for an empty charge: pixels that no budget counts.
void require_counted(const Charge& charge);

// Sets every pixel's alpha to 255, colours untouched. Blending onto an
// opaque picture must leave it opaque, but SDL's fast blend rounds the
// alpha down a little (128 over 255 gives 253).
void make_opaque(SDL_Surface& pixels);

class Image {
public:
    Image() = default;  // no picture yet
    // Makes `pixels` a picture, keyed with `key` when one is given, and
    // prepares it for drawing: a picture that is opaque everywhere is drawn
    // by copying (the same picture as blending, only faster), a keyed one by
    // copying the runs of its pixels that are not the key colour. `opaque`
    // says that every alpha is known to be 255, so that nobody has to look.
    // `charge` holds the pixels' bytes on a budget, and must: a picture made
    // with an empty charge is a fault of the code that makes it
    // (std::logic_error). The runs are taken from the same budget, and a
    // keyed picture whose runs would take more than its pixels, or than the
    // budget has left, keeps none (it is drawn the same, only slower).
    Image(SurfacePtr pixels, std::optional<Color> key, bool opaque, Charge charge);

    // A copy of the given size, nearest neighbour: every pixel of the copy
    // takes the colour of one pixel of this one. It keeps the key, the
    // blending and the preparation, and takes its bytes from this one's
    // budget: Failure("cannot resize <file>: ...") when they are not left.
    [[nodiscard]] Image resized(Size size) const;

    [[nodiscard]] Size size() const;
    [[nodiscard]] int width() const { return size().w; }
    [[nodiscard]] int height() const { return size().h; }
    [[nodiscard]] std::optional<Color> color_key() const;

    // The pixels, to read; no picture has none but the empty Image().
    [[nodiscard]] const SDL_Surface& pixels() const { return *surface_; }
    // For a keyed picture that is drawn without blending: the stretches of
    // rows that show. Null for any other picture.
    [[nodiscard]] const std::vector<Run>* runs() const { return has_runs_ ? &runs_ : nullptr; }
    [[nodiscard]] explicit operator bool() const { return surface_ != nullptr; }
    [[nodiscard]] PictureId id() const { return id_; }

private:
    Image(SurfacePtr pixels, bool opaque, std::vector<Run> runs, Charge charge,
          Charge runs_charge);  // prepared already

    void prepare();
    [[nodiscard]] bool every_pixel_opaque() const;
    // Swaps the pixels for the same colours in the layout without alpha
    // (only for pictures without a colour key).
    void drop_alpha_channel();

    PictureId id_ = 0;
    SurfacePtr surface_;
    bool opaque_ = false;  // known without looking: every alpha is 255
    Charge charge_;        // of the pixels
    std::vector<Run> runs_;
    Charge runs_charge_;
    bool has_runs_ = false;
};
