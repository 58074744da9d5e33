// Reading one asset file from graphics/, which nobody vouches for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bounds.hpp"  // max_asset_bytes
#include "budget.hpp"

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
