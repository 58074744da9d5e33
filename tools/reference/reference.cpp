// Reference pictures for the system tests, made with the same libraries the
// game uses, so that a screenshot can be compared pixel for pixel:
//   tavro_reference text FONT SIZE OUT_PREFIX TEXT...   one OUT_PREFIX<i>.png per TEXT:
//                                                       the glyphs of TTF_RenderText_Solid,
//                                                       black where drawn, clear elsewhere
//   tavro_reference decode IN OUT.png                   IN as SDL2_image decodes it, RGBA
//   tavro_reference facts                               the game's facts (src/facts/), whole,
//                                                       as JSON: for the harnesses that drive
//                                                       the game, and every test that needs
//                                                       one (tools/reference/facts.py reads it)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "facts_json.hpp"
#include "sdl_handles.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

SurfacePtr rgba_surface(int w, int h)
{
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) {
        throw std::runtime_error(SDL_GetError());
    }
    return s;
}

void save(const SurfacePtr& rgba, const std::string& out)
{
    if (IMG_SavePNG(rgba.get(), out.c_str()) != 0) {
        throw std::runtime_error("cannot write " + out + ": " + SDL_GetError());
    }
}

// An 8-bit surface whose background index is the colour key becomes opaque
// black glyphs on a clear background.
SurfacePtr glyph_mask(TTF_Font& font, const std::string& text)
{
    const SurfacePtr glyphs(TTF_RenderText_Solid(&font, text.c_str(), SDL_Color{0, 0, 0, 255}));
    if (!glyphs) {
        throw std::runtime_error(TTF_GetError());
    }
    if (glyphs->format->BytesPerPixel != 1) {
        throw std::runtime_error("expected an 8-bit surface from TTF_RenderText_Solid");
    }
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(glyphs.get(), &key) == 0;
    SurfacePtr rgba = rgba_surface(glyphs->w, glyphs->h);
    for (int y = 0; y < glyphs->h; ++y) {
        const auto* in = static_cast<const Uint8*>(glyphs->pixels) + y * glyphs->pitch;
        auto* px = reinterpret_cast<Uint32*>(static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch);
        for (int x = 0; x < glyphs->w; ++x) {
            const bool drawn = !(keyed && in[x] == key);
            px[x] = SDL_MapRGBA(rgba->format, 0, 0, 0, drawn ? 255 : 0);
        }
    }
    return rgba;
}

void text(const std::string& font_path, int size, const std::string& prefix,
          const std::vector<std::string>& texts)
{
    const TtfSession ttf;
    const FontPtr font(TTF_OpenFont(font_path.c_str(), size));
    if (!font) {
        throw std::runtime_error(TTF_GetError());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        save(glyph_mask(*font, texts[i]), prefix + std::to_string(i) + ".png");
    }
}

void decode(const std::string& in, const std::string& out)
{
    const SurfacePtr raw(IMG_Load(in.c_str()));
    if (!raw) {
        throw std::runtime_error("cannot decode " + in + ": " + IMG_GetError());
    }
    const SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        throw std::runtime_error(SDL_GetError());
    }
    save(rgba, out);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 5 && args[0] == "text") {
            text(args[1], std::atoi(args[2].c_str()), args[3], {args.begin() + 4, args.end()});
            return 0;
        }
        if (args.size() == 3 && args[0] == "decode") {
            decode(args[1], args[2]);
            return 0;
        }
        if (args.size() == 1 && args[0] == "facts") {
            std::fputs(facts_as_json().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "usage: tavro_reference text FONT SIZE OUT_PREFIX TEXT... | "
                             "decode IN OUT.png | facts\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tavro_reference: %s\n", failure.what());
    }
    return 1;
}
