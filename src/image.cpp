#include "image.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "asset_file.hpp"
#include "failure.hpp"
#include "picture_decoder.hpp"

namespace {

Uint8* row_of(const SDL_Surface& s, int y)
{
    return static_cast<Uint8*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// True when SDL would blit `s` as a plain copy of its pixels.
bool copied_verbatim(const SDL_Surface& s)
{
    auto& surface = const_cast<SDL_Surface&>(s);  // SDL's getters take non-const pointers
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    return SDL_HasColorKey(&surface) == SDL_FALSE && (s.flags & SDL_RLEACCEL) == 0 &&
           SDL_GetSurfaceBlendMode(&surface, &mode) == 0 && mode == SDL_BLENDMODE_NONE &&
           SDL_GetSurfaceColorMod(&surface, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255 &&
           SDL_GetSurfaceAlphaMod(&surface, &a) == 0 && a == 255;
}

bool four_bytes_a_pixel(const SDL_Surface& s)
{
    return s.format->BytesPerPixel == 4 && s.format->palette == nullptr;
}

}  // namespace

Uint32 with_alpha(Uint32 screen_format)
{
    if (SDL_ISPIXELFORMAT_ALPHA(screen_format)) {
        return screen_format;
    }
    int bpp = 0;
    Uint32 r = 0;
    Uint32 g = 0;
    Uint32 b = 0;
    Uint32 a = 0;
    if (SDL_PixelFormatEnumToMasks(screen_format, &bpp, &r, &g, &b, &a) == SDL_TRUE && bpp == 32 &&
        r != 0) {
        const Uint32 format = SDL_MasksToPixelFormatEnum(32, r, g, b, ~(r | g | b));
        if (format != SDL_PIXELFORMAT_UNKNOWN) {
            return format;
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

bool copy_rows(const SDL_Surface& source, SDL_Surface& target, Point at)
{
    if (source.format->format != target.format->format || !four_bytes_a_pixel(source) ||
        !copied_verbatim(source) || SDL_MUSTLOCK(&target)) {
        return false;
    }
    // Clipped to the target's clip rectangle, as SDL_BlitSurface clips.
    const SDL_Rect& clip = target.clip_rect;
    int sx = 0;
    int sy = 0;
    int w = source.w;
    int h = source.h;
    int dx = at.x;
    int dy = at.y;
    if (dx < clip.x) {
        sx += clip.x - dx;
        w -= clip.x - dx;
        dx = clip.x;
    }
    if (dy < clip.y) {
        sy += clip.y - dy;
        h -= clip.y - dy;
        dy = clip.y;
    }
    w = std::min(w, clip.x + clip.w - dx);
    h = std::min(h, clip.y + clip.h - dy);
    if (w <= 0 || h <= 0) {
        return true;
    }
    const auto bytes = static_cast<std::size_t>(w) * 4;
    if (bytes == static_cast<std::size_t>(source.pitch) && source.pitch == target.pitch) {
        std::memcpy(row_of(target, dy) + static_cast<std::ptrdiff_t>(dx) * 4, row_of(source, sy),
                    bytes * static_cast<std::size_t>(h));
        return true;
    }
    for (int y = 0; y < h; ++y) {
        std::memcpy(row_of(target, dy + y) + static_cast<std::ptrdiff_t>(dx) * 4,
                    row_of(source, sy + y) + static_cast<std::ptrdiff_t>(sx) * 4, bytes);
    }
    return true;
}

bool enlarge_by_whole_factors(const SDL_Surface& source, SDL_Surface& target)
{
    if (source.format->format != target.format->format || !four_bytes_a_pixel(source) ||
        source.w <= 0 || source.h <= 0 || target.w % source.w != 0 || target.h % source.h != 0 ||
        SDL_MUSTLOCK(&source) || SDL_MUSTLOCK(&target)) {
        return false;
    }
    const int kx = target.w / source.w;
    const int ky = target.h / source.h;
    const auto row_bytes = static_cast<std::size_t>(target.w) * 4;
    for (int y = 0; y < source.h; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(row_of(source, y));
        auto* first = reinterpret_cast<Uint32*>(row_of(target, y * ky));
        Uint32* out = first;
        for (int x = 0; x < source.w; ++x) {
            out = std::fill_n(out, kx, in[x]);
        }
        for (int copy = 1; copy < ky; ++copy) {
            std::memcpy(row_of(target, y * ky + copy), first, row_bytes);
        }
    }
    return true;
}

Image::Image(SDL_Surface* owned, const std::string& what) : surface_(owned)
{
    if (!surface_) {
        throw Failure(what + ": " + sdl_reason());
    }
}

Image Image::read(const std::string& path, Uint32 screen_format)
{
    DecodedPicture picture = decode_picture(read_asset(path), path, with_alpha(screen_format));
    Image image;
    image.surface_ = std::move(picture.surface);
    image.opaque_ = picture.opaque;
    return image;
}

Image Image::black_image(Size size, Uint32 screen_format)
{
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    SDL_ClearError();
    Image image(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, with_alpha(screen_format)),
                "cannot make an image");
    if (w > 0 && h > 0) {
        SDL_Surface* s = image.surface();
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 255));
    }
    image.opaque_ = true;
    return image;
}

Image Image::converted(Uint32 screen_format) const
{
    SDL_ClearError();
    Image image(SDL_ConvertSurfaceFormat(surface_.get(), with_alpha(screen_format), 0),
                "cannot convert an image");
    image.opaque_ = opaque_;
    return image;
}

Image Image::resized(Size size) const
{
    SDL_Surface* src = surface_.get();
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    SDL_ClearError();
    Image out(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, src->format->BitsPerPixel, src->format->format),
        "cannot resize an image");
    out.opaque_ = opaque_;
    if (src->format->palette != nullptr) {
        SDL_SetSurfacePalette(out.surface(), src->format->palette);
    }
    if (w == 0 || h == 0 || src->w == 0 || src->h == 0 ||
        enlarge_by_whole_factors(*src, *out.surface())) {
        return out;
    }
    // A plain copy of every pixel: no blending, no key.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(src, &mode);
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(src, &key) == 0;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(src, SDL_FALSE, 0);
    SDL_ClearError();
    const int rc = SDL_BlitScaled(src, nullptr, out.surface(), nullptr);
    const std::string reason = rc < 0 ? sdl_reason() : "";
    SDL_SetSurfaceBlendMode(src, mode);
    if (keyed) {
        SDL_SetColorKey(src, SDL_TRUE, key);
    }
    if (rc < 0) {
        throw Failure("cannot resize an image: " + reason);
    }
    return out;
}

void Image::set_color_key(std::optional<Color> key)
{
    SDL_Surface* s = surface_.get();
    if (key) {
        SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, key->r, key->g, key->b));
    } else {
        SDL_SetColorKey(s, SDL_FALSE, 0);
    }
}

std::optional<Color> Image::color_key() const
{
    Uint32 key = 0;
    if (SDL_GetColorKey(surface_.get(), &key) != 0) {
        return std::nullopt;
    }
    Color c;
    SDL_GetRGB(key, surface_->format, &c.r, &c.g, &c.b);
    return c;
}

void Image::make_opaque()
{
    SDL_Surface* s = surface_.get();
    const Uint32 amask = s->format->Amask;
    if (amask == 0 || s->format->BytesPerPixel != 4 || s->w == 0 || s->h == 0) {
        return;
    }
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(row_of(*s, y));
        for (int x = 0; x < s->w; ++x) {
            row[x] |= amask;
        }
    }
    opaque_ = true;
}

bool Image::every_pixel_opaque() const
{
    if (opaque_) {
        return true;
    }
    const SDL_Surface* s = surface_.get();
    const Uint32 amask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(row_of(*s, y));
        Uint32 all = amask;
        for (int x = 0; x < s->w; ++x) {
            all &= row[x];
        }
        if (all != amask) {
            return false;
        }
    }
    return true;
}

void Image::drop_alpha_channel()
{
    SDL_Surface* s = surface_.get();
    const SDL_PixelFormat& f = *s->format;
    const Uint32 plain = SDL_MasksToPixelFormatEnum(32, f.Rmask, f.Gmask, f.Bmask, 0);
    if (plain == SDL_PIXELFORMAT_UNKNOWN) {
        // No such layout: copying the alpha layout still gives the same picture.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        return;
    }
    SDL_ClearError();
    SurfacePtr out(SDL_ConvertSurfaceFormat(s, plain, 0));
    if (!out) {
        throw Failure("cannot prepare an image: " + sdl_reason());
    }
    SDL_SetSurfaceBlendMode(out.get(), SDL_BLENDMODE_NONE);
    surface_ = std::move(out);
}

void Image::prepare_for_drawing()
{
    SDL_Surface* s = surface_.get();
    if (s == nullptr || s->w == 0 || s->h == 0 || s->format->Amask == 0 ||
        s->format->BytesPerPixel != 4 || !every_pixel_opaque()) {
        // Nothing to draw, no alpha to skip, or alpha that has to be blended.
        return;
    }
    if (color_key()) {
        // SDL's keyed copy from the alpha layout is a tight loop already.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        return;
    }
    // Same layout as the screen: drawn by copying rows.
    drop_alpha_channel();
}

Size Image::size() const
{
    if (!surface_) {
        return {};
    }
    return {surface_->w, surface_->h};
}

void Image::draw(SDL_Surface& target, Point at) const
{
    SDL_Surface* src = surface_.get();
    if (src->w == 0 || src->h == 0 || copy_rows(*src, target, at)) {
        return;
    }
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_ClearError();
    if (SDL_BlitSurface(src, nullptr, &target, &dst) < 0) {
        throw Failure("cannot draw an image: " + sdl_reason());
    }
}
