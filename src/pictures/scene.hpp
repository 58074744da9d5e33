// A frame of the game as the pictures it shows, bottom to top.
#pragma once

#include <vector>

#include "image.hpp"
#include "rect.hpp"

// One picture of a frame, its top-left corner at `at`. Two are equal when
// they show the same picture at the same place: a picture is known by its
// address together with its version, which tells apart the pictures that
// one address holds in turn (the score text made again for each score, the
// frames of each cat chosen, which may take the addresses of earlier ones).
struct Placed {
    const Image* picture = nullptr;
    Point at;
    int version = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
};

using Scene = std::vector<Placed>;
