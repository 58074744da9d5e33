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
        draw(placed.picture(), target, placed.at());
    }
}

namespace {

// Drawing the picture replaces every pixel beneath it: no alpha to blend,
// no key, no modulation of its alpha.
bool replaces_what_is_beneath(const Image& picture)
{
    if (!picture) {
        return false;
    }
    const SDL_Surface& s = picture.pixels();
    Uint8 alpha = 0;
    return s.format->Amask == 0 && s.format->palette == nullptr &&
           SDL_HasColorKey(sdl_source(s)) == SDL_FALSE &&
           SDL_GetSurfaceAlphaMod(sdl_source(s), &alpha) == 0 && alpha == 255;
}

// The scene's first picture covers the whole surface and replaces what was
// there: then a pixel shows what the scene stacks on it, whatever the
// surface held before, and can be drawn again alone.
bool grounded(const Scene& scene, Size frame)
{
    if (scene.empty() || !replaces_what_is_beneath(scene.front().picture())) {
        return false;
    }
    const Rect ground = Rect::from_top_left(scene.front().picture().size(), scene.front().at());
    return ground.left() <= 0 && ground.top() <= 0 && ground.right() >= frame.w &&
           ground.bottom() >= frame.h;
}

// Limits drawing on a surface to one area while it lives.
class ClippedTo {
public:
    ClippedTo(SDL_Surface& target, const Rect& area) : target_(target)
    {
        const SDL_Rect clip{area.x, area.y, area.w, area.h};
        SDL_SetClipRect(&target_, &clip);
    }
    ~ClippedTo() { SDL_SetClipRect(&target_, nullptr); }
    ClippedTo(const ClippedTo&) = delete;
    ClippedTo& operator=(const ClippedTo&) = delete;

private:
    SDL_Surface& target_;
};

}  // namespace

std::vector<Rect> Renderer::draw(const Scene& scene, SDL_Surface& target)
{
    const Target now{&target,  target.pixels, target.w,
                     target.h, target.pitch,  target.format->format};
    const Size frame{target.w, target.h};
    DrawnFrame next = drawn(scene);
    // Until this pass is drawn, the surface holds no known frame.
    const bool whole = whole_ || now != target_ || !grounded(scene, frame);
    whole_ = true;
    std::vector<Rect> areas;
    if (!whole) {
        areas = damage(last_, next, frame);
    }
    const long long frame_area = static_cast<long long>(frame.w) * frame.h;
    if (whole || area_of(areas) * 100 >= frame_area * whole_frame_from_percent) {
        render(scene, target);
        areas = {Rect{0, 0, frame.w, frame.h}};
    } else {
        for (const Rect& area : areas) {
            const ClippedTo clip(target, area);
            render(scene, target);
        }
    }
    last_ = std::move(next);
    target_ = now;
    whole_ = false;
    return areas;
}
