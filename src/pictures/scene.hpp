// A frame of the game as the pictures it shows, bottom to top.
#pragma once

#include <vector>

#include "image.hpp"
#include "rect.hpp"

// One picture of a frame, its top-left corner at `at`. Two are equal when
// they show the same picture at the same place: a picture is known by its
// identity (Image::id), taken when it is placed, never by its address, which
// a later picture may take (the score text made again for each score, the
// frames of each cat chosen).
class Placed {
public:
    Placed(const Image& picture, Point at) : picture_(&picture), id_(picture.id()), at_(at) {}

    // The picture, to draw; only while it lives, which the scene's frame does.
    [[nodiscard]] const Image& picture() const { return *picture_; }
    [[nodiscard]] PictureId id() const { return id_; }
    [[nodiscard]] Point at() const { return at_; }

    friend bool operator==(const Placed& a, const Placed& b)
    {
        return a.id_ == b.id_ && a.at_ == b.at_;
    }

private:
    const Image* picture_;
    PictureId id_;
    Point at_;
};

using Scene = std::vector<Placed>;
