#include "animation.hpp"

namespace {

int frame_count(const std::vector<Image>& frames) { return static_cast<int>(frames.size()); }

const Image& frame_at(const std::vector<Image>& frames, int e)
{
    return frames.at(static_cast<std::size_t>(e / ticks_per_frame));
}

}  // namespace

void animate_cat(GameState& s, SDL_Surface& screen)
{
    const std::vector<Image>* frames = nullptr;
    if (s.walk) {
        const auto& cycle = s.cat_walk.at(static_cast<std::size_t>(s.direction));
        const int walk_end = ticks_per_frame * frame_count(cycle);
        s.e += 1;
        if (s.e >= walk_end) {
            s.e = 0;
            s.walk = false;
        }
        frames = &cycle;
    } else if (!s.play) {
        const int sit_stop = ticks_per_frame * frame_count(s.cat_sit) - 5;
        if (s.played) {
            s.played = false;
            s.e = after_play_sit;
        }
        if (s.e < sit_stop) {
            s.e += 1;
        }
        frames = &s.cat_sit;
    } else {
        const int play_end = ticks_per_frame * frame_count(s.cat_play) - 1;
        if (s.e < play_end) {
            s.e += 1;
        } else {
            s.played = true;
            s.play = false;
        }
        frames = &s.cat_play;
    }
    frame_at(*frames, s.e).draw(screen, {s.rect.x, s.rect.y});
}
