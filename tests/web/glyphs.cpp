// Texts drawn with a font as the browser build's libraries draw them, for
// tests/web/download_test.py, which builds this with emcc against those
// libraries, runs it under Node.js and compares what it prints with the
// desktop's drawing (tavro_reference text):
//     glyphs FONT SIZE TEXT...
// prints for each TEXT a line "W H", then H lines of W characters: '#' where
// TTF_RenderText_Solid drew, '.' elsewhere.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <exception>
#include <string>

#include "failure.hpp"
#include "sdl_handles.hpp"

namespace {

void print_drawing(TTF_Font& font, const std::string& text)
{
    SDL_ClearError();
    const SurfacePtr drawn =
        made(TTF_RenderText_Solid(&font, text.c_str(), SDL_Color{0, 0, 0, 255}),
             "cannot draw \"" + text + "\"");
    if (drawn->format->BytesPerPixel != 1) {
        throw Failure("TTF_RenderText_Solid gave no 8-bit surface");
    }
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(drawn.get(), &key) == 0;
    std::printf("%d %d\n", drawn->w, drawn->h);
    for (int y = 0; y < drawn->h; ++y) {
        std::string row(static_cast<std::size_t>(drawn->w), '.');
        const auto* in = static_cast<const Uint8*>(drawn->pixels) + y * drawn->pitch;
        for (int x = 0; x < drawn->w; ++x) {
            if (!keyed || in[x] != key) {
                row[static_cast<std::size_t>(x)] = '#';
            }
        }
        std::printf("%s\n", row.c_str());
    }
}

void run(int argc, char* argv[])
{
    if (argc < 4) {
        throw Failure("usage: glyphs FONT SIZE TEXT...");
    }
    const TtfSession ttf;
    SDL_ClearError();
    const FontPtr font(TTF_OpenFont(argv[1], std::stoi(argv[2])));
    if (!font) {
        throw Failure(std::string("cannot open ") + argv[1] + ": " + sdl_reason());
    }
    for (int i = 3; i < argc; ++i) {
        print_drawing(*font, argv[i]);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        run(argc, argv);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphs: %s\n", failure.what());
        return 1;
    }
}
