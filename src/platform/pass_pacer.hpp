// The loop's pace in the browser, where the display wakes the game.
#pragma once

// The browser calls the game once per animation frame, at the display's
// rate: 60, 75, 90, 120, 144 Hz or anything else. The pacer picks the frames
// in which a pass runs so that the game keeps 1000 / rate ms per pass of its
// own clock on any display. Each pass has a slot on that clock, one period
// after the slot of the pass before, and runs in the first frame that
// reaches its slot; at 75 Hz four frames of five run one. A frame that comes
// a whole period or more after the slot (the tab was hidden, the machine
// stalled) starts the slots afresh from itself: the game runs slower for
// that moment, as the desktop game does after a slow pass, and no burst of
// passes makes up for the time lost. It never runs two passes in one frame.
class PassPacer {
public:
    explicit PassPacer(int rate) : period_ms_(1000.0 / rate) {}

    // Whether a pass runs in the animation frame of time `frame_ms`.
    bool due(double frame_ms)
    {
        if (!started_) {
            started_ = true;
            slot_ms_ = frame_ms;
            return true;
        }
        const double next = slot_ms_ + period_ms_;
        // Frame times jitter, and a slot that falls on a frame may come out
        // a hair after it: a pass may run a quarter period early.
        if (frame_ms < next - period_ms_ / 4) {
            return false;
        }
        slot_ms_ = frame_ms - next >= period_ms_ ? frame_ms : next;
        return true;
    }

    // The game's clock at the last pass: its slot, in ms of frame time. Two
    // passes are always at least a period apart by it.
    double clock_ms() const { return slot_ms_; }

private:
    double period_ms_;
    bool started_ = false;
    double slot_ms_ = 0.0;
};
