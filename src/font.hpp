// The score font: a TrueType file opened with SDL_ttf.
#pragma once

#include <string>
#include <vector>

#include "image.hpp"
#include "sdl_handles.hpp"

class Font {
public:
    Font() = default;
    // Reads the file once and opens it at `size`. Refuses anything that is
    // not a whole TrueType font, and a font that cannot draw `sample`
    // legibly within `largest`: every character of it must have a positive
    // advance and every one but the space some ink, each glyph, the line
    // height and the whole sample must fit in `largest` (which also bounds
    // what rendering a text of those characters can cost).
    static Font open(const std::string& path, int size, const std::string& sample, Size largest);
    // The same for the bytes of a font file read already; `path` names it.
    static Font from_bytes(std::vector<unsigned char> bytes, const std::string& path, int size,
                           const std::string& sample, Size largest);
    // Renders without antialiasing: glyph pixels in `color`, the rest keyed out.
    [[nodiscard]] Image render_solid(const std::string& text, Color color) const;

private:
    std::vector<unsigned char> bytes_;  // SDL_ttf reads the font from here while it is open
    FontPtr font_;
    std::string path_;
};
