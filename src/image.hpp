// Owning wrappers of SDL surfaces and fonts, and the one error type of the game.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "rect.hpp"

// Anything that stops the game: a window that will not open, an asset that
// cannot be read or decoded. Only main() catches it.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class Image {
public:
    Image() = default;
    // Takes ownership; a null surface is a failure described by `what`.
    Image(SDL_Surface* owned, const std::string& what);

    // Reads a PNG or JPEG file.
    static Image read(const std::string& path);
    // A new image of the given size in the alpha layout of `screen_format`,
    // every pixel opaque black.
    static Image black_image(Size size, Uint32 screen_format);

    // A copy in the alpha layout of `screen_format`; pictures without alpha
    // become fully opaque.
    [[nodiscard]] Image converted(Uint32 screen_format) const;
    // A copy of the given size, nearest neighbour: every result pixel takes
    // the colour of one source pixel. The copy has no colour key.
    [[nodiscard]] Image resized(Size size) const;

    void set_color_key(std::optional<Color> key);
    [[nodiscard]] std::optional<Color> color_key() const;

    // Sets every pixel's alpha to 255, colours untouched. Blending onto an
    // opaque picture must leave it opaque, but SDL's fast blend rounds the
    // alpha down a little (128 over 255 gives 253).
    void make_opaque();

    // After the pixels are final: an image that is opaque everywhere is drawn
    // by plain copy, which gives the same picture as blending, only faster.
    void prepare_for_drawing();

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

    SurfacePtr surface_;
};

struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

class Font {
public:
    Font() = default;
    static Font open(const std::string& path, int size);
    // Renders without antialiasing: glyph pixels in `color`, the rest keyed out.
    [[nodiscard]] Image render_solid(const std::string& text, Color color) const;

private:
    FontPtr font_;
    std::string path_;
};
