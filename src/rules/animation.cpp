#include "animation.hpp"

namespace {

// The count at which each animation ends or stops.
constexpr int walk_end = ticks_per_frame * walk_frames;
constexpr int sit_stop = ticks_per_frame * sit_frames - 5;
constexpr int play_end = ticks_per_frame * play_frames - 1;

}  // namespace

CatFrame animate_cat(PlayState& s)
{
    int& ticks = s.animation_ticks;
    if (s.walking) {
        ticks += 1;
        if (ticks >= walk_end) {
            ticks = 0;
            s.walking = false;
        }
        return {Pose::walk, s.direction, ticks / ticks_per_frame};
    }
    if (!s.playing) {
        if (s.played) {
            s.played = false;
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
        s.played = true;
        s.playing = false;
    }
    return {Pose::play, {}, ticks / ticks_per_frame};
}
