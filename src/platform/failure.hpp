// The one error type of the game.
#pragma once

#include <stdexcept>

// Anything that stops the game: a window that will not open, an asset that
// cannot be read or decoded. Only main() catches it, prints its one line and
// exits with status 1.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
