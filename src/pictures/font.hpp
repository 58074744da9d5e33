// The score font: a TrueType file opened with SDL_ttf, and the text it
// renders made a picture.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "budget.hpp"
#include "image.hpp"
#include "sdl_handles.hpp"

class Font {
public:
    // Reads the file once and opens at `size` the part of it that draws the
    // characters of `sample` (font_subset.hpp): the font draws nothing else.
    // Refuses anything that is not a whole TrueType font, glyphs past the
    // bounds of font_subset.hpp, and a font that cannot draw `sample`
    // legibly within `largest`: every character of it must have a positive
    // advance and every one but the space some ink, each glyph, the line
    // height and the whole sample must fit in `largest` (which also bounds
    // what rendering a text of those characters can cost). The file's bytes
    // are taken from `budget` while it is read, and the font's own (its
    // bytes, FreeType's and SDL_ttf's, its glyphs drawn) for as long as it is
    // open.
    static Font open(const std::string& path, int size, const std::string& sample, Size largest,
                     PictureBudget& budget);
    // The same for the bytes of a font file read already; `path` names it.
    static Font from_bytes(std::span<const unsigned char> file, const std::string& path, int size,
                           const std::string& sample, Size largest,
                           PictureBudget* budget = nullptr);
    // Renders without antialiasing: 8 bits a pixel, glyph pixels in
    // `color`, the background keyed out.
    [[nodiscard]] SurfacePtr render_solid(const std::string& text, Color color) const;
    // The same made a picture (text_picture), its pixels taken from `budget`:
    // Failure("cannot draw text with <file>: ...") when they are not left.
    [[nodiscard]] Image text(const std::string& text, Color color, Uint32 screen_format,
                             PictureBudget& budget) const;

private:
    Font() = default;

    // SDL_ttf reads the font from its bytes for as long as it is open: the
    // two live and go together, the font closed first.
    struct Opened {
        Charge charge;  // of all the font takes, when a budget counts it
        std::vector<unsigned char> bytes;
        FontPtr font;
    };
    std::unique_ptr<Opened> opened_;
    std::string path_;
};

// A text as SDL_ttf renders it without antialiasing (8 bits a pixel, the
// background keyed out) made a picture: in the screen's own layout with the
// same key, drawn by copying its runs, when that shows exactly the same
// pixels (SDL looks each 8-bit pixel up in its palette); otherwise as it is.
// `charge` holds its bytes on a budget: those of 32 bits a pixel, at most.
Image text_picture(SurfacePtr rendered, Uint32 screen_format, Charge charge);
