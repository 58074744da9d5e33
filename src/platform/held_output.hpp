// What the display libraries print while SDL starts and the window opens
// (libwayland's "XDG_RUNTIME_DIR is invalid or not set" when there is no
// display at all, Xlib's word on a refused connection) is held back. Once the
// window is open it is passed on as it came; when it does not open, the
// game's one line says it. Only on Linux; elsewhere nothing is held.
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
    // stderr is the game's again, with what was held written on it.
    void pass_on();

private:
    [[nodiscard]] std::string said() const;
    void restore();

    [[maybe_unused]] int held_ = -1;   // the memory file that stands in for stderr
    [[maybe_unused]] int saved_ = -1;  // stderr itself
};
