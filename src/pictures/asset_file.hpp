// Reading one asset file from graphics/, which nobody vouches for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "budget.hpp"

// No file the game opens comes anywhere near this; anything larger is not
// art for this game and is refused before a byte of it is read.
inline constexpr std::uintmax_t max_asset_bytes = 32 * 1024 * 1024;

// The whole file, read once. Throws Failure ("cannot read <path>: ...") for a
// missing or unreadable file, anything but a regular file, an empty file and
// a file larger than max_asset_bytes.
std::vector<unsigned char> read_asset(const std::string& path);

// The bytes of a file and their charge on a picture budget.
struct ChargedBytes {
    std::vector<unsigned char> bytes;
    Charge charge;
};

// The same, the bytes taken from `budget` before they are read: Failure
// ("cannot read <path>: the file of N bytes would take ...") when they are
// not left.
ChargedBytes read_asset(const std::string& path, PictureBudget& budget);
