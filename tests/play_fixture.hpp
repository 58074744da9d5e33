// Steps the play rules tick by tick and records what the screen showed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "animation.hpp"
#include "game_fixture.hpp"
#include "movement.hpp"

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

// A labelled cat in the middle of the window, in the start values of a run.
struct Stepper {
    GameState state;
    Image screen = fixture::screen({1, 2, 3, 255});

    Stepper()
    {
        give_labelled_cat(state);
        state.rect = Rect::from_center({16, 16}, {400, 300});
        state.game_active = true;
    }

    // Runs the movement and animation steps for `passes` passes with `keys`
    // held and appends what the cat showed to `timeline`.
    void step(std::vector<Stretch>& timeline, int passes, const KeySnapshot& keys = {})
    {
        for (int n = 0; n < passes; ++n) {
            move_cat(state, keys);
            animate_cat(state, *screen.surface());
            add(timeline, shown(screen, {state.rect.x, state.rect.y}));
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
