#include "picture_file.hpp"

#include "asset_file.hpp"
#include "picture_decoder.hpp"

namespace {

DecodedPicture decoded(const std::string& path, Uint32 screen_format)
{
    return decode_picture(read_asset(path), path, {with_alpha(screen_format), screen_format});
}

}  // namespace

SurfacePtr read_pixels(const std::string& path, Uint32 screen_format)
{
    return decoded(path, screen_format).surface;
}

Image read_picture(const std::string& path, Uint32 screen_format, std::optional<Color> key)
{
    DecodedPicture picture = decoded(path, screen_format);
    return Image(std::move(picture.surface), key, picture.opaque);
}
