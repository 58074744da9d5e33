#include "animation.hpp"

namespace {

// The count at which each animation ends or stops.
constexpr int walk_end = ticks_per_frame * walk_frames;
constexpr int sit_stop = ticks_per_frame * sit_frames - 5;
constexpr int play_end = ticks_per_frame * play_frames - 1;

}  // namespace

CatFrame animate_cat(PlayState& state)
{
    int& ticks = state.animation_ticks;
    if (state.walking) {
        ticks += 1;
        if (ticks >= walk_end) {
            ticks = 0;
            state.walking = false;
        }
        return {Pose::walk, state.direction, ticks / ticks_per_frame};
    }
    if (!state.playing) {
        if (state.played) {
            state.played = false;
            ticks = after_play_sit;
        }
        if (ticks < sit_stop) {
            ticks += 1;
        }
        return {Pose::sit, {}, ticks / ticks_per_frame};
    }
    if (ticks < play_end) {
        ticks += 1;
    } else {
        state.played = true;
        state.playing = false;
    }
    return {Pose::play, {}, ticks / ticks_per_frame};
}
