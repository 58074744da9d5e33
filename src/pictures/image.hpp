// Pictures the game reads, cuts and draws: owning wrappers of SDL surfaces.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rect.hpp"
#include "sdl_handles.hpp"

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color black{0, 0, 0};

// The pixel layout with an alpha channel that matches a screen layout: the
// window's RGB888 becomes ARGB8888.
Uint32 with_alpha(Uint32 screen_format);

class Image {
public:
    Image() = default;
    // Takes ownership; a null surface is a failure described by `what`.
    Image(SDL_Surface* owned, const std::string& what);

    // Reads a PNG or JPEG file from graphics/ straight into the alpha layout
    // of `screen_format`, or, for a picture without transparency, into
    // `screen_format` itself: the same colours, drawn alike.
    static Image read(const std::string& path, Uint32 screen_format);
    // A new image of the given size in the alpha layout of `screen_format`,
    // every pixel opaque black.
    static Image black_image(Size size, Uint32 screen_format);

    // A copy in the alpha layout of `screen_format`; pictures without alpha
    // become fully opaque.
    [[nodiscard]] Image converted(Uint32 screen_format) const;
    // A copy of the given size, nearest neighbour: every result pixel takes
    // the colour of one source pixel. The copy keeps the key, the blending
    // and the preparation for drawing.
    [[nodiscard]] Image resized(Size size) const;

    void set_color_key(std::optional<Color> key);
    [[nodiscard]] std::optional<Color> color_key() const;

    // Sets every pixel's alpha to 255, colours untouched. Blending onto an
    // opaque picture must leave it opaque, but SDL's fast blend rounds the
    // alpha down a little (128 over 255 gives 253).
    void make_opaque();

    // After the pixels and the key are final: an image that is opaque
    // everywhere is drawn by plain copy, which gives the same picture as
    // blending, only faster; a keyed one by copying the runs of pixels that
    // are not the key colour.
    void prepare_for_drawing();

    // For an 8-bit keyed image (a rendered text, whose pixels SDL would
    // look up in its palette one by one): a copy in the screen's own layout
    // with the same key, prepared for drawing, when it shows exactly the same
    // pixels. Otherwise a plain copy.
    [[nodiscard]] Image in_screen_layout(Uint32 screen_format) const;

    [[nodiscard]] Size size() const;
    [[nodiscard]] int width() const { return size().w; }
    [[nodiscard]] int height() const { return size().h; }

    // Source-over by alpha, colour-key pixels skipped, clipped to both.
    void draw(SDL_Surface& target, Point at) const;

    [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }
    [[nodiscard]] explicit operator bool() const { return surface_ != nullptr; }

private:
    [[nodiscard]] bool every_pixel_opaque() const;
    // Swaps the pixels for the same colours in the layout without alpha
    // (only for images without a colour key).
    void drop_alpha_channel();

    // Draws a prepared keyed image by copying its runs; false when the
    // target's layout does not allow it.
    bool draw_runs(SDL_Surface& target, Point at) const;

    // A stretch of one row that a keyed image drawn without blending shows.
    struct Run {
        int y;
        int x;
        int w;
    };

    SurfacePtr surface_;
    bool opaque_ = false;  // known without looking: every alpha is 255
    // Found by prepare_for_drawing for a keyed, unblended image, so that
    // drawing it copies only the pixels that show.
    std::vector<Run> runs_;
    bool has_runs_ = false;
};

// Draws `source` at `at` by copying rows when SDL_BlitSurface would copy
// them too: same layout, no key, no blending, no modulation. The result is
// exactly SDL's; false when this is not such a case.
bool copy_rows(const SDL_Surface& source, SDL_Surface& target, Point at);

// Draws a colour-keyed `source` without blending at `at`: every pixel but
// those of the key colour, whatever their alpha. The result is exactly
// SDL_BlitSurface's; false when the layouts do not allow the shortcut.
bool copy_keyed(const SDL_Surface& source, SDL_Surface& target, Point at);

// Enlarges `source` by whole factors into `target`, which has the same
// layout and kx and ky times its size, exactly as SDL_BlitScaled without
// blending does. False when the layout or sizes do not fit that case.
bool enlarge_by_whole_factors(const SDL_Surface& source, SDL_Surface& target);
