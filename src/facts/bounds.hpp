// The bounds of what the game takes from graphics/, which nobody vouches
// for, and the promise they keep: each once, here. Plain C++, part of the
// game's facts (facts.hpp), which tavro_reference exports with them.
//
// A new bound is one more constant here, and one more line of its export
// (tools/reference/facts_json.hpp), which the tests read it from.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Whatever graphics/ holds, the game shows its first frame or its one line
// of error within this many seconds, at a peak of at most this many
// megabytes (10^6 bytes), and never ends by a signal.
inline constexpr int promised_seconds = 10;
inline constexpr int promised_peak_mb = 256;

// ---- input ----------------------------------------------------------------------
// A step of the vertical wheel is a press, and each press on the selection
// screen may read and cut a whole sheet. One wheel event counts for this many
// presses at most: presses alternate between choosing and going back only
// where a picture lies under the back button, so beyond a few more steps
// change nothing a player could want, while an event of thousands of steps
// (a fast spin gathered into one event, a broken driver, a synthetic event)
// would have the game read a sheet thousands of times in one pass. Four
// still takes a quick flick of a few notches step by step.
inline constexpr int max_presses_per_wheel_event = 4;

// ---- files ----------------------------------------------------------------------
// No file the game opens comes anywhere near this; anything larger is not
// art for this game and is refused before a byte of it is read.
inline constexpr std::uintmax_t max_asset_bytes = 32 * 1024 * 1024;

// ---- the font -------------------------------------------------------------------
// How deeply a glyph may be made of other glyphs (real fonts nest 1 to 3
// deep), how many glyphs may go into one glyph in all, counting every use,
// and how many points and contours one glyph may have with all its parts
// (font_subset.hpp). The score's text must also fit in the window.
inline constexpr int max_glyph_depth = 8;
inline constexpr std::uint32_t max_glyph_parts = 256;
inline constexpr std::uint32_t max_glyph_points = 16384;
inline constexpr std::uint32_t max_glyph_contours = 4096;

// ---- pictures -------------------------------------------------------------------
// Generous for a 1276 x 740 game, and small enough that one decoded picture
// (64 MiB of pixels at most) leaves room for everything else.
inline constexpr std::uint32_t max_picture_side = 16384;
inline constexpr std::uint64_t max_picture_pixels = 16 * 1024 * 1024;

// A JPEG decodes scan by scan, and each scan goes over every block of the
// components it holds, so a file of a hundred kilobytes can make the decoder
// go over the picture thousands of times. Real progressive files have about
// ten scans (libjpeg's own script writes 10 for a colour picture and 6 for a
// grey one; a sequential file has at most one a component): ten times that
// leaves room for any encoder's script. A scan may hold several components,
// so the blocks of 8 x 8 pixels that the scans go over are bounded too: at
// most as many as that many scans over a component of the largest picture
// (about a second here, for the most a file can ask).
inline constexpr int max_jpeg_scans = 100;
inline constexpr std::uint64_t max_jpeg_scan_blocks = max_jpeg_scans * (max_picture_pixels / 64);
// What libjpeg may allocate for itself while it decodes the largest picture
// allowed (a progressive file keeps every coefficient: 16 Mi pixels x 3
// components x 2 bytes).
inline constexpr std::uint64_t max_jpeg_memory_bytes = 112 * 1024 * 1024;
// Arithmetic-coded data decodes about seventeen times slower than
// Huffman-coded data (7 MB a second here, against 120): a file at the bound
// of every file would take over four seconds on its own, one of 8 MiB about one.
inline constexpr std::size_t max_arithmetic_jpeg_bytes = 8 * 1024 * 1024;

// The most that the frames cut from one sheet may take (a cat's 58 frames of
// 160 x 160 take 6 MB).
inline constexpr std::uint64_t max_frames_bytes = 64 * 1024 * 1024;

// ---- all pictures together --------------------------------------------------------
// The longest that the pictures of start-up may take to decode and prepare,
// all of them together, and so the pictures of one cat choice: at most half
// the 10 s that the game promises to show its first frame or its error line
// in, whatever graphics/ holds, on a slow machine as well. Every file at its
// slowest legal form takes 1 to 2 s here; the real art of start-up 0.05 s.
inline constexpr std::chrono::milliseconds max_pictures_time{5000};

// What all pictures together may take: the files while they are read, the
// decoders' work, the pixels, the colour-key runs, the frames and the score
// text. The game promises a peak of 256 MB whatever graphics/ holds. Without
// its pictures it takes about 18 MB (code, libraries, the window), so 192 MiB
// (201 MB) leaves some 37 MB for that and for allocators' slack: with the
// budget all taken the game peaks at about 220 MB. The budget still holds the
// costliest picture a file may hold next to the real art: a 4096 x 4096
// progressive JPEG of 25 MB keeps 96 MiB of coefficients and 64 MiB of pixels
// while it is decoded, 189 MiB with its file and libjpeg's rows. The real
// art takes 20 MiB at its peak: 8 MiB of start-up pictures, a cat's sheet,
// and two cats' frames of 6 MiB (the new ones are cut before the old go).
inline constexpr std::uint64_t picture_budget_bytes = 192 * 1024 * 1024;
