// The part of a TrueType file that draws a few characters, made a small font
// of its own: the only font that FreeType and SDL_ttf are ever given.
//
// A font file can make its reader do far more than drawing a score needs:
// composite glyphs nested thousands deep (FreeType follows them on its stack),
// substitution tables that turn a digit into a huge glyph, CFF programs,
// variation tables, bitmap strikes of huge pictures, hinting programs. The
// font made here keeps only the outlines of the glyphs that draw the given
// characters (and the glyphs they are made of), their horizontal metrics and
// the font's metrics, so that FreeType reads nothing else. Whatever the file,
// making it takes time and memory in proportion to the parts read, and the
// font it makes is at most a few hundred kilobytes.
//
// What it keeps draws exactly as the whole file does when the file draws
// those characters with nothing but their outlines and advances: without
// hinting, kerning or substitutions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bounds.hpp"

// The bounds of a glyph (max_glyph_depth, max_glyph_parts, max_glyph_points,
// max_glyph_contours) are in bounds.hpp.

// A character as a refusal names it: 's', '0', the space.
std::string character_name(unsigned char c);

// The font that draws `characters` (each byte one character code) from the
// TrueType file `file`. Throws Failure("cannot open font <path>: <reason>")
// for a file that is not one, or whose glyphs for those characters pass a
// bound above: "its glyphs are CFF outlines, not TrueType ones", "its glyph
// for 's' is nested more than 8 deep", ... A character the file has no glyph
// for is left out of the font, for the caller to refuse by name.
std::vector<unsigned char> font_subset(std::span<const unsigned char> file,
                                       std::string_view characters, const std::string& path);
