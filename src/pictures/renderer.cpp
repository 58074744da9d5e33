#include "renderer.hpp"

#include "blitters.hpp"
#include "failure.hpp"
#include "sdl_handles.hpp"

namespace {

void draw(const Image& picture, SDL_Surface& target, Point at)
{
    if (!picture || picture.width() == 0 || picture.height() == 0) {
        return;
    }
    const SDL_Surface& source = picture.pixels();
    if (const std::vector<Run>* runs = picture.runs();
        runs != nullptr && copy_runs(source, *runs, target, at)) {
        return;
    }
    if (copy_rows(source, target, at) || copy_keyed(source, target, at)) {
        return;
    }
    SDL_Rect place{at.x, at.y, 0, 0};
    SDL_ClearError();
    if (SDL_BlitSurface(sdl_source(source), nullptr, &target, &place) < 0) {
        throw Failure("cannot draw a picture: " + sdl_reason());
    }
}

}  // namespace

void render(const Scene& scene, SDL_Surface& target)
{
    for (const Placed& placed : scene) {
        draw(*placed.picture, target, placed.at);
    }
}
