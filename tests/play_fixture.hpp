// Steps the play rules tick by tick and records which frame the cat showed:
// the play values alone, no picture and no surface.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "animation.hpp"
#include "movement.hpp"
#include "play_state.hpp"

namespace fixture {

// One stretch of a timeline: what was shown, and for how many passes in a row.
struct Stretch {
    std::string shown;
    int passes;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Stretch& r)
{
    return os << "{" << r.shown << " x" << r.passes << "}";
}

inline void add(std::vector<Stretch>& timeline, const std::string& what)
{
    if (!timeline.empty() && timeline.back().shown == what) {
        ++timeline.back().passes;
    } else {
        timeline.push_back({what, 1});
    }
}

// "walk 3.2" (direction 3, frame 2), "sit 5" or "play 19".
inline std::string name(const CatFrame& frame)
{
    switch (frame.pose) {
    case Pose::walk:
        return "walk " + std::to_string(static_cast<int>(frame.direction)) + "." +
               std::to_string(frame.index);
    case Pose::sit:
        return "sit " + std::to_string(frame.index);
    case Pose::play:
        break;
    }
    return "play " + std::to_string(frame.index);
}

// A cat of 16 x 16 in the middle of the window, in the start values of a run.
struct Stepper {
    PlayState state;

    Stepper()
    {
        state.cat_rect = Rect::from_center({16, 16}, {400, 300});
        state.game_active = true;
    }

    // Runs the movement and animation steps for `passes` passes with `keys`
    // held and appends which frame the cat showed to `timeline`.
    void step(std::vector<Stretch>& timeline, int passes, const KeySnapshot& keys = {})
    {
        for (int n = 0; n < passes; ++n) {
            move_cat(state, keys);
            add(timeline, name(animate_cat(state)));
        }
    }

    std::vector<Stretch> timeline(int passes, const KeySnapshot& keys = {})
    {
        std::vector<Stretch> t;
        step(t, passes, keys);
        return t;
    }
};

}  // namespace fixture
