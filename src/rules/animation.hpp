// The animation step: walk, sit and play share one tick counter.
#pragma once

#include "play_state.hpp"

inline constexpr int ticks_per_frame = 10;
// The frames of each animation, which every cat's sheet holds, are the
// game's facts (facts.hpp): walk_directions, walk_frames, sit_frames, play_frames.
inline constexpr int after_play_sit = 59;  // the count that shows the last, resting sit frame

enum class Pose { walk, sit, play };

// One of the cat's frames: number `index` of the walk cycle of `direction`,
// or of the sit or the play frames (whatever the direction).
struct CatFrame {
    Pose pose = Pose::walk;
    Direction direction = Direction::down_left;  // of a walk frame only
    int index = 0;
    friend bool operator==(const CatFrame&, const CatFrame&) = default;
};

// Advances the animation by one tick and says which frame the cat shows at
// its rectangle.
CatFrame animate_cat(PlayState& state);
