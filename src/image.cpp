#include "image.hpp"

#include "file_checks.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::string sdl_error() { return SDL_GetError(); }

// The whole file, for the checks and the decoders.
std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    }
    return {std::istreambuf_iterator<char>(in), {}};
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

Image::Image(SDL_Surface* owned, const std::string& what) : surface_(owned)
{
    if (!surface_) {
        throw Failure(what + ": " + sdl_error());
    }
}

Image Image::read(const std::string& path)
{
    require_plain_file(path);
    const std::vector<unsigned char> data = file_bytes(path);
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) {
        throw Failure("cannot read " + path + ": " + sdl_error());
    }
    const bool damaged = (IMG_isJPG(rw) != 0 && !jpeg_is_complete(data)) ||
                         (IMG_isPNG(rw) != 0 && !png_is_intact(data));
    if (damaged) {
        SDL_RWclose(rw);
        throw Failure("cannot decode " + path + ": the file is damaged or cut off");
    }
    return Image(IMG_Load_RW(rw, 1), "cannot decode " + path);
}

Image Image::black_image(Size size, Uint32 screen_format)
{
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    Image image(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, with_alpha(screen_format)),
                "cannot make an image");
    if (w > 0 && h > 0) {
        SDL_Surface* s = image.surface();
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 255));
    }
    return image;
}

Image Image::converted(Uint32 screen_format) const
{
    return Image(SDL_ConvertSurfaceFormat(surface_.get(), with_alpha(screen_format), 0),
                 "cannot convert an image");
}

Image Image::resized(Size size) const
{
    SDL_Surface* src = surface_.get();
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    Image out(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, src->format->BitsPerPixel, src->format->format),
        "cannot resize an image");
    if (src->format->palette != nullptr) {
        SDL_SetSurfacePalette(out.surface(), src->format->palette);
    }
    if (w == 0 || h == 0 || src->w == 0 || src->h == 0) {
        return out;
    }
    // A plain copy of every pixel: no blending, no key.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(src, &mode);
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(src, &key) == 0;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(src, SDL_FALSE, 0);
    const int rc = SDL_BlitScaled(src, nullptr, out.surface(), nullptr);
    SDL_SetSurfaceBlendMode(src, mode);
    if (keyed) {
        SDL_SetColorKey(src, SDL_TRUE, key);
    }
    if (rc < 0) {
        throw Failure("cannot resize an image: " + sdl_error());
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
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            row[x] |= amask;
        }
    }
}

bool Image::every_pixel_opaque() const
{
    const SDL_Surface* s = surface_.get();
    const Uint32 amask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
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
    SurfacePtr out(SDL_ConvertSurfaceFormat(s, plain, 0));
    if (!out) {
        throw Failure("cannot prepare an image: " + sdl_error());
    }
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
    // Same layout as the screen: SDL copies whole rows.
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
    if (src->w == 0 || src->h == 0) {
        return;
    }
    SDL_Rect dst{at.x, at.y, 0, 0};
    if (SDL_BlitSurface(src, nullptr, &target, &dst) < 0) {
        throw Failure("cannot draw an image: " + sdl_error());
    }
}

Font Font::open(const std::string& path, int size)
{
    require_plain_file(path);
    Font font;
    font.font_.reset(TTF_OpenFont(path.c_str(), size));
    if (!font.font_) {
        throw Failure("cannot open font " + path + ": " + TTF_GetError());
    }
    if (!font_is_complete(file_bytes(path))) {
        throw Failure("cannot open font " + path + ": the file is cut off");
    }
    font.path_ = path;
    return font;
}

Image Font::render_solid(const std::string& text, Color color) const
{
    const SDL_Color c{color.r, color.g, color.b, 255};
    return Image(TTF_RenderText_Solid(font_.get(), text.c_str(), c),
                 "cannot render text in " + path_);
}
