// A frame of the game as the pictures it shows, bottom to top.
#pragma once

#include <vector>

#include "image.hpp"
#include "rect.hpp"

// One picture of a frame, its top-left corner at `at`. Two are equal when
// they show the same picture at the same place: a picture is known by its
// address, which no other picture takes while it lives (a chosen cat's new
// frames are made before the old ones go), and one that is made anew in the
// same place, the score text, by its version as well.
struct Placed {
    const Image* picture = nullptr;
    Point at;
    int version = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
};

using Scene = std::vector<Placed>;
