// Checks of asset files that the decoders let through or report noisily.
#pragma once

#include <cstddef>
#include <span>
#include <string>

// Throws Failure unless `path` names an existing plain file that is not empty.
void require_plain_file(const std::string& path);

// libjpeg pads a cut-off stream and "succeeds" with a grey lower part: a JPEG
// must end in its end-of-image marker.
bool jpeg_is_complete(std::span<const unsigned char> data);

// libpng prints its own line on stderr before SDL_image reports a damaged
// file; a PNG is checked first: every chunk whole with its CRC right, a header
// libpng accepts, IEND there, and pixel data that inflates to exactly the rows
// of the image, each with a known filter.
bool png_is_intact(std::span<const unsigned char> data);

// FreeType opens a TrueType file whose end is missing and fails only on the
// glyphs that were lost: every table that the directory lists must lie
// inside the file.
bool font_is_complete(std::span<const unsigned char> data);
