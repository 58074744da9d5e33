#include "font.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "asset_file.hpp"
#include "failure.hpp"
#include "font_subset.hpp"

namespace {

std::string shown(Uint32 c) { return character_name(static_cast<unsigned char>(c)); }

bool has_ink(const SDL_Surface& glyph)
{
    // A solid rendering: an 8-bit surface whose keyed index is the background.
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(const_cast<SDL_Surface*>(&glyph), &key) == 0;
    for (int y = 0; y < glyph.h; ++y) {
        const auto* row = static_cast<const Uint8*>(glyph.pixels) + y * glyph.pitch;
        for (int x = 0; x < glyph.w; ++x) {
            if (!keyed || row[x] != key) {
                return true;
            }
        }
    }
    return false;
}

std::string dimensions(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// What FreeType and SDL_ttf keep of an open font besides its bytes: the
// face, the size and their tables (about 100 KB for ours; the font they are
// given has nothing else in it).
constexpr std::uint64_t font_library_bytes = 1024 * 1024;

std::uint64_t area(int w, int h)
{
    return std::uint64_t{static_cast<std::uint32_t>(std::max(w, 0))} *
           static_cast<std::uint32_t>(std::max(h, 0));
}

// "" when every character of `sample` can be drawn and read within
// `largest`, else why not. Sizes are checked from the metrics first, so
// that nothing huge is ever rendered; then what drawing the glyphs and the
// sample takes is charged with `drawing`, before anything is drawn.
std::string legibility_problem(TTF_Font& font, const std::string& sample, Size largest,
                               const std::function<void(std::uint64_t)>& drawing)
{
    // SDL_ttf keeps each glyph it drew, at a byte a pixel, and FreeType's
    // rendering of it while it is made; the sample is drawn at a byte a pixel.
    std::uint64_t glyph_pixels = 0;
    const int line = TTF_FontHeight(&font);
    if (line <= 0) {
        return "its lines have no height";
    }
    if (line > largest.h) {
        return "its lines would be " + std::to_string(line) + " pixels high (at most " +
               std::to_string(largest.h) + ")";
    }
    for (const char ch : sample) {
        const auto c = static_cast<Uint32>(static_cast<unsigned char>(ch));
        if (TTF_GlyphIsProvided32(&font, c) == 0) {
            return "it has no glyph for " + shown(c);
        }
        int minx = 0;
        int maxx = 0;
        int miny = 0;
        int maxy = 0;
        int advance = 0;
        if (TTF_GlyphMetrics32(&font, c, &minx, &maxx, &miny, &maxy, &advance) != 0 ||
            advance <= 0) {
            return "its glyph for " + shown(c) + " does not advance";
        }
        const int w = std::max(advance, maxx - minx);
        if (w > largest.w || maxy - miny > largest.h) {
            return "its glyph for " + shown(c) + " would take " + dimensions(w, maxy - miny) +
                   " pixels (at most " + dimensions(largest.w, largest.h) + ")";
        }
        glyph_pixels += area(w + 8, line + 8);
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(&font, sample.c_str(), &w, &h) != 0 || w <= 0 || w > largest.w ||
        h > largest.h) {
        return "\"" + sample + "\" would be " + dimensions(w, h) + " pixels (at most " +
               dimensions(largest.w, largest.h) + ")";
    }
    drawing(2 * glyph_pixels + 2 * area(w + 8, h));
    for (const char ch : sample) {
        const auto c = static_cast<Uint32>(static_cast<unsigned char>(ch));
        if (c == ' ') {
            continue;
        }
        SDL_ClearError();
        const SurfacePtr glyph(TTF_RenderGlyph32_Solid(&font, c, SDL_Color{0, 0, 0, 255}));
        if (!glyph) {
            return "cannot draw " + shown(c) + ": " + sdl_reason();
        }
        if (!has_ink(*glyph)) {
            return "its glyph for " + shown(c) + " has no ink";
        }
    }
    // And the glyphs land on the line, not above or below it.
    SDL_ClearError();
    const SurfacePtr whole(TTF_RenderUTF8_Solid(&font, sample.c_str(), SDL_Color{0, 0, 0, 255}));
    if (!whole) {
        return "cannot draw \"" + sample + "\": " + sdl_reason();
    }
    if (!has_ink(*whole)) {
        return "\"" + sample + "\" comes out blank";
    }
    return "";
}

// True when `copy` shows exactly the pixels that the 8-bit keyed `original`
// shows: SDL keys a converted copy with the key's colour, and a drawn pixel
// of that very colour would vanish from it.
bool keys_alike(const SDL_Surface& original, const SDL_Surface& copy)
{
    Uint32 key = 0;
    Uint32 copy_key = 0;
    if (SDL_GetColorKey(sdl_source(original), &key) != 0 ||
        SDL_GetColorKey(sdl_source(copy), &copy_key) != 0) {
        return false;
    }
    const Uint32 colour = copy.format->Rmask | copy.format->Gmask | copy.format->Bmask;
    for (int y = 0; y < original.h; ++y) {
        const Uint8* in = row_of(original, y);
        const auto* out = reinterpret_cast<const Uint32*>(row_of(copy, y));
        for (int x = 0; x < original.w; ++x) {
            if ((in[x] == key) != ((out[x] & colour) == (copy_key & colour))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

Font Font::open(const std::string& path, int size, const std::string& sample, Size largest,
                PictureBudget& budget)
{
    // The file goes once the font is made from it: only the font stays.
    const ChargedBytes file = read_asset(path, budget);
    return from_bytes(file.bytes, path, size, sample, largest, &budget);
}

Font Font::from_bytes(std::span<const unsigned char> file, const std::string& path, int size,
                      const std::string& sample, Size largest, PictureBudget* budget)
{
    if (file.size() > max_asset_bytes) {  // as read_asset refuses it
        throw Failure("cannot open font " + path + ": the file is too large");
    }
    Font font;
    font.opened_ = std::make_unique<Opened>();
    Opened& opened = *font.opened_;
    // FreeType and SDL_ttf read only the part of the file that draws the
    // sample, made a font of its own.
    opened.bytes = font_subset(file, sample, path);
    const auto fail = [&](const std::string& reason) {
        throw Failure("cannot open font " + path + ": " + reason);
    };
    const auto charge = [&](std::uint64_t drawing) {
        if (budget != nullptr) {
            opened.charge = budget->take(opened.bytes.size() + font_library_bytes + drawing, path,
                                         "open font", "drawing it");
        }
    };
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromConstMem(opened.bytes.data(), static_cast<int>(opened.bytes.size()));
    if (rw == nullptr) {
        fail(sdl_reason());
    }
    opened.font.reset(TTF_OpenFontRW(rw, 1, size));
    if (!opened.font) {
        fail(sdl_reason());
    }
    if (const std::string problem = legibility_problem(*opened.font, sample, largest, charge);
        !problem.empty()) {
        fail(problem);
    }
    font.path_ = path;
    return font;
}

SurfacePtr Font::render_solid(const std::string& text, Color color) const
{
    const SDL_Color c{color.r, color.g, color.b, 255};
    SDL_ClearError();
    return made(TTF_RenderText_Solid(opened_->font.get(), text.c_str(), c),
                "cannot render text in " + path_);
}

Image Font::text(const std::string& text, Color color, Uint32 screen_format,
                 PictureBudget& budget) const
{
    SurfacePtr rendered = render_solid(text, color);
    const std::uint64_t w = static_cast<std::uint32_t>(rendered->w);
    const std::uint64_t h = static_cast<std::uint32_t>(rendered->h);
    Charge charge =
        budget.take(w * h * 4, path_, "draw text with",
                    "its text of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    return text_picture(std::move(rendered), screen_format, std::move(charge));
}

Image text_picture(SurfacePtr rendered, Uint32 screen_format, Charge charge)
{
    if (rendered->format->BytesPerPixel == 1 && SDL_HasColorKey(rendered.get()) == SDL_TRUE) {
        SDL_ClearError();
        SurfacePtr copy = made(SDL_ConvertSurfaceFormat(rendered.get(), screen_format, 0),
                               "cannot convert a text");
        if (four_bytes_a_pixel(*copy) && copy->format->Amask == 0 && keys_alike(*rendered, *copy)) {
            return {std::move(copy), std::nullopt, false, std::move(charge)};
        }
    }
    return {std::move(rendered), std::nullopt, false, std::move(charge)};
}
