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

namespace {

// The part of `source` that lands inside the target's clip rectangle when
// its top-left corner is put at `at`, as SDL_BlitSurface clips it.
struct Overlap {
    int sx, sy;  // first source pixel drawn
    int dx, dy;  // where it lands
    int w, h;
};

std::optional<Overlap> overlap(const SDL_Surface& source, const SDL_Surface& target, Point at)
{
    const SDL_Rect& clip = target.clip_rect;
    Overlap o{0, 0, at.x, at.y, source.w, source.h};
    if (o.dx < clip.x) {
        o.sx += clip.x - o.dx;
        o.w -= clip.x - o.dx;
        o.dx = clip.x;
    }
    if (o.dy < clip.y) {
        o.sy += clip.y - o.dy;
        o.h -= clip.y - o.dy;
        o.dy = clip.y;
    }
    o.w = std::min(o.w, clip.x + clip.w - o.dx);
    o.h = std::min(o.h, clip.y + clip.h - o.dy);
    if (o.w <= 0 || o.h <= 0) {
        return std::nullopt;
    }
    return o;
}

const Uint32* source_row(const SDL_Surface& s, const Overlap& o, int y)
{
    return reinterpret_cast<const Uint32*>(row_of(s, o.sy + y)) + o.sx;
}

Uint32* target_row(const SDL_Surface& s, const Overlap& o, int y)
{
    return reinterpret_cast<Uint32*>(row_of(s, o.dy + y)) + o.dx;
}

// SDL's blend mode, modulation and RLE state of `s` leave its pixels as they are.
bool unmodified(const SDL_Surface& s)
{
    auto& surface = const_cast<SDL_Surface&>(s);  // SDL's getters take non-const pointers
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    return (s.flags & SDL_RLEACCEL) == 0 && SDL_GetSurfaceBlendMode(&surface, &mode) == 0 &&
           mode == SDL_BLENDMODE_NONE && SDL_GetSurfaceColorMod(&surface, &r, &g, &b) == 0 &&
           r == 255 && g == 255 && b == 255 && SDL_GetSurfaceAlphaMod(&surface, &a) == 0 &&
           a == 255;
}

}  // namespace

bool copy_rows(const SDL_Surface& source, SDL_Surface& target, Point at)
{
    if (source.format->format != target.format->format || !four_bytes_a_pixel(source) ||
        SDL_HasColorKey(const_cast<SDL_Surface*>(&source)) == SDL_TRUE || !unmodified(source) ||
        SDL_MUSTLOCK(&target)) {
        return false;
    }
    const std::optional<Overlap> o = overlap(source, target, at);
    if (!o) {
        return true;
    }
    const auto bytes = static_cast<std::size_t>(o->w) * 4;
    if (bytes == static_cast<std::size_t>(source.pitch) && source.pitch == target.pitch) {
        std::memcpy(target_row(target, *o, 0), source_row(source, *o, 0),
                    bytes * static_cast<std::size_t>(o->h));
        return true;
    }
    for (int y = 0; y < o->h; ++y) {
        std::memcpy(target_row(target, *o, y), source_row(source, *o, y), bytes);
    }
    return true;
}

namespace {

// A keyed source's pixels may be copied into the target as they are: the
// same colour channels in the same places, an alpha channel in the target
// only when it is the source's own, nothing that SDL would change.
bool keyed_copy_fits(const SDL_Surface& source, const SDL_Surface& target)
{
    const SDL_PixelFormat& from = *source.format;
    const SDL_PixelFormat& to = *target.format;
    return four_bytes_a_pixel(source) && four_bytes_a_pixel(target) && from.Rmask == to.Rmask &&
           from.Gmask == to.Gmask && from.Bmask == to.Bmask &&
           (to.Amask == 0 || from.format == to.format) &&
           SDL_HasColorKey(const_cast<SDL_Surface*>(&source)) == SDL_TRUE && unmodified(source) &&
           !SDL_MUSTLOCK(&target);
}

}  // namespace

bool copy_keyed(const SDL_Surface& source, SDL_Surface& target, Point at)
{
    Uint32 key = 0;
    if (!keyed_copy_fits(source, target) ||
        SDL_GetColorKey(const_cast<SDL_Surface*>(&source), &key) != 0) {
        return false;
    }
    const std::optional<Overlap> o = overlap(source, target, at);
    if (!o) {
        return true;
    }
    // SDL compares only the colour channels with the key, whatever the alpha.
    const SDL_PixelFormat& from = *source.format;
    const Uint32 colour = from.Rmask | from.Gmask | from.Bmask;
    key &= colour;
    for (int y = 0; y < o->h; ++y) {
        const Uint32* in = source_row(source, *o, y);
        Uint32* out = target_row(target, *o, y);
        for (int x = 0; x < o->w; ++x) {
            const Uint32 p = in[x];
            out[x] = (p & colour) != key ? p : out[x];
        }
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
    // Opaque pictures come in the screen's own layout: nothing to convert
    // later, and they are drawn by plain copy.
    DecodedPicture picture =
        decode_picture(read_asset(path), path, {with_alpha(screen_format), screen_format});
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
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(src, &mode);
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(src, &key) == 0;

    if (w == 0 || h == 0 || src->w == 0 || src->h == 0) {
        // nothing to copy
    } else if (enlarge_by_whole_factors(*src, *out.surface())) {
        // Each run of a row becomes as many runs, as many times wider.
        const int kx = w / src->w;
        const int ky = h / src->h;
        out.runs_.reserve(runs_.size() * static_cast<std::size_t>(ky));
        for (const Run& run : runs_) {
            for (int k = 0; k < ky; ++k) {
                out.runs_.push_back({run.y * ky + k, run.x * kx, run.w * kx});
            }
        }
        out.has_runs_ = has_runs_;
    } else {
        // A plain copy of every pixel: no blending, no key.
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
    }
    // The same key and blending as the source.
    SDL_SetSurfaceBlendMode(out.surface(), mode);
    if (keyed) {
        SDL_SetColorKey(out.surface(), SDL_TRUE, key);
    }
    if (has_runs_ && !out.has_runs_) {
        out.prepare_for_drawing();
    }
    return out;
}

void Image::set_color_key(std::optional<Color> key)
{
    runs_.clear();
    has_runs_ = false;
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
    runs_.clear();
    has_runs_ = false;
    SDL_Surface* s = surface_.get();
    if (s == nullptr || s->w == 0 || s->h == 0 || !four_bytes_a_pixel(*s)) {
        return;
    }
    const bool alpha = s->format->Amask != 0;
    if (alpha && !every_pixel_opaque()) {
        return;  // alpha that has to be blended
    }
    const std::optional<Color> key = color_key();
    if (!key) {
        if (alpha) {
            drop_alpha_channel();  // the screen's own layout: drawn by copying rows
        }
        return;
    }
    // Opaque and keyed: drawing it without blending gives the same picture.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    const SDL_PixelFormat& f = *s->format;
    const Uint32 colour = f.Rmask | f.Gmask | f.Bmask;
    const Uint32 keyed = SDL_MapRGB(s->format, key->r, key->g, key->b) & colour;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(row_of(*s, y));
        for (int x = 0; x < s->w;) {
            if ((row[x] & colour) == keyed) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < s->w && (row[x] & colour) != keyed) {
                ++x;
            }
            runs_.push_back({y, start, x - start});
        }
    }
    has_runs_ = true;
}

bool Image::draw_runs(SDL_Surface& target, Point at) const
{
    const SDL_Surface& source = *surface_;
    if (!has_runs_ || !keyed_copy_fits(source, target)) {
        return false;
    }
    const SDL_Rect& clip = target.clip_rect;
    for (const Run& run : runs_) {
        const int y = at.y + run.y;
        if (y < clip.y || y >= clip.y + clip.h) {
            continue;
        }
        const int left = std::max(at.x + run.x, clip.x);
        const int right = std::min(at.x + run.x + run.w, clip.x + clip.w);
        if (left >= right) {
            continue;
        }
        std::memcpy(row_of(target, y) + static_cast<std::ptrdiff_t>(left) * 4,
                    row_of(source, run.y) + static_cast<std::ptrdiff_t>(left - at.x) * 4,
                    static_cast<std::size_t>(right - left) * 4);
    }
    return true;
}

namespace {

// True when `copy` shows exactly the pixels that the 8-bit keyed `original`
// shows: SDL keys a converted copy with the key's colour, and a drawn pixel
// of that very colour would vanish from it.
bool keys_alike(const SDL_Surface& original, const SDL_Surface& copy)
{
    Uint32 key = 0;
    Uint32 copy_key = 0;
    if (SDL_GetColorKey(const_cast<SDL_Surface*>(&original), &key) != 0 ||
        SDL_GetColorKey(const_cast<SDL_Surface*>(&copy), &copy_key) != 0) {
        return false;
    }
    const Uint32 colour = copy.format->Rmask | copy.format->Gmask | copy.format->Bmask;
    for (int y = 0; y < original.h; ++y) {
        const Uint8* in = row_of(original, y);
        const auto* out = reinterpret_cast<const Uint32*>(row_of(copy, y));
        for (int x = 0; x < original.w; ++x) {
            if ((in[x] == key) != ((out[x] & colour) == (copy_key & colour))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

Image Image::in_screen_layout(Uint32 screen_format) const
{
    SDL_Surface* src = surface_.get();
    if (src->format->BytesPerPixel == 1 && SDL_HasColorKey(src) == SDL_TRUE) {
        SDL_ClearError();
        Image copy(SDL_ConvertSurfaceFormat(src, screen_format, 0), "cannot convert an image");
        const SDL_Surface& c = *copy.surface();
        if (four_bytes_a_pixel(c) && c.format->Amask == 0 && keys_alike(*src, c)) {
            copy.prepare_for_drawing();
            return copy;
        }
    }
    SDL_ClearError();
    Image same(SDL_ConvertSurfaceFormat(src, src->format->format, 0), "cannot copy an image");
    same.opaque_ = opaque_;
    return same;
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
    if (src->w == 0 || src->h == 0 || draw_runs(target, at) || copy_rows(*src, target, at) ||
        copy_keyed(*src, target, at)) {
        return;
    }
    SDL_Rect dst{at.x, at.y, 0, 0};
    SDL_ClearError();
    if (SDL_BlitSurface(src, nullptr, &target, &dst) < 0) {
        throw Failure("cannot draw an image: " + sdl_reason());
    }
}
