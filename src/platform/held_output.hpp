// What the display libraries print while SDL starts, the window opens and the
// game sets up drawing into it (libwayland's "XDG_RUNTIME_DIR is invalid or
// not set", which SDL3 makes it say under X11 too; Xlib's word on a refused
// connection; libdecor's and Mesa's notes) is held back. When the window
// cannot be drawn into, the game's one line quotes it; once it can, it is
// dropped: a good start says nothing. Only on Linux; elsewhere nothing is held.
#pragma once

#include <string>

class HeldOutput {
public:
    HeldOutput();  // from here on, stderr is held
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // " (the libraries said: ...)", what was held so far on one line, for a
    // failure's line; "" when nothing was.
    [[nodiscard]] std::string as_reason() const;
    // stderr is the game's again; what was held is dropped, and so is all
    // that SDL logs from now on (SDL3 logs the loss of a Wayland compositor,
    // which the game says in its own line).
    void drop();

private:
    [[nodiscard]] std::string said() const;
    void restore();

    [[maybe_unused]] int held_ = -1;   // the memory file that stands in for stderr
    [[maybe_unused]] int saved_ = -1;  // stderr itself
};
