// The loop's pace in the browser, where the display wakes the game.
#pragma once

#include <array>
#include <cstddef>

// The browser calls the game once per animation frame, at the display's
// rate: 30, 48, 50, 60, 75, 90, 120, 144 Hz or anything else. The pacer says
// which passes run in each frame so that the game keeps 1000 / rate ms per
// pass of its own clock on any display. Each pass has a slot on that clock,
// one period after the slot of the pass before, and runs in the first frame
// that reaches its slot: at 75 Hz four frames of five run one pass, at 30 Hz
// every frame runs two, one after the other (the frame shows the last).
//
// A frame runs most_per_frame passes at most. A frame that finds more due
// than that comes after a stall (the tab was hidden, the machine stopped):
// it runs one pass and starts the slots afresh from itself. The game runs
// slower for that moment, as the desktop game does after a slow pass, and
// no burst of passes makes up for the time lost.
class PassPacer {
public:
    // Enough for displays down to a quarter of the game's rate, and for a
    // dropped frame or two on the slow ones.
    static constexpr std::size_t most_per_frame = 4;

    // The game's clock of each pass that runs in one frame, in order.
    class Passes {
    public:
        const double* begin() const { return clock_ms_.data(); }
        const double* end() const { return clock_ms_.data() + count_; }
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }

    private:
        friend class PassPacer;
        void add(double clock_ms) { clock_ms_.at(count_++) = clock_ms; }
        std::array<double, most_per_frame> clock_ms_{};
        std::size_t count_ = 0;
    };

    explicit PassPacer(int rate) : period_ms_(1000.0 / rate) {}

    // The passes that run in the animation frame of time `frame_ms`.
    Passes due(double frame_ms)
    {
        Passes passes;
        if (!started_) {
            started_ = true;
            slot_ms_ = frame_ms;
            passes.add(slot_ms_);
            return passes;
        }
        // Frame times jitter, and a slot that falls on a frame may come out
        // a hair after it: a pass may run a quarter period early.
        const double reached = frame_ms + period_ms_ / 4;
        std::size_t count = 0;
        while (slot_ms_ + static_cast<double>(count + 1) * period_ms_ <= reached) {
            if (++count > most_per_frame) {
                slot_ms_ = frame_ms;  // a stall: afresh from here
                passes.add(slot_ms_);
                return passes;
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            slot_ms_ += period_ms_;
            passes.add(slot_ms_);
        }
        return passes;
    }

    // The game's clock at the last pass: its slot, in ms of frame time. Two
    // passes are always at least a period apart by it.
    double clock_ms() const { return slot_ms_; }

private:
    double period_ms_;
    bool started_ = false;
    double slot_ms_ = 0.0;
};
