#include "picture_file.hpp"

#include "asset_file.hpp"

DecodedPicture read_pixels(const std::string& path, Uint32 screen_format, PictureBudget& budget)
{
    const ChargedBytes file = read_asset(path, budget);
    return decode_picture(file.bytes, path, {with_alpha(screen_format), screen_format}, budget);
}

Image read_picture(const std::string& path, Uint32 screen_format, PictureBudget& budget,
                   std::optional<Color> key)
{
    DecodedPicture picture = read_pixels(path, screen_format, budget);
    return Image(std::move(picture.surface), key, picture.opaque, std::move(picture.charge));
}
