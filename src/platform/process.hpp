// The process as the game runs it: its standard streams, and the signals that
// end it the way a close request does.
#pragma once

#include <exception>

// Called first in main(), before SDL starts. Standard streams that are
// closed are opened on the null device, so that no file the game opens takes
// their place (and the error line goes nowhere instead of into it); writing
// to a broken pipe fails instead of raising SIGPIPE; SIGTERM and SIGINT ask
// the game to stop, which it does at the next pass of its loop, or at once
// from inside long work (start-up, a cat choice) that looks at
// stop_requested(). SDL is told to leave the signals alone.
void prepare_process();

// True once SIGTERM or SIGINT came.
bool stop_requested();

// Thrown by long work that stopped because a stop was requested: the game
// ends as it does for a close request, with exit status 0 and no line.
class Stopped : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "stopped by a signal"; }
};
