// PNG files decoded with libpng, our own handlers and bounds.
#include <png.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "decoder_parts.hpp"
#include "process.hpp"

// libpng reports errors by longjmp. The decoder is split in two: a plain
// function that calls setjmp and holds nothing with a destructor, and a C++
// caller that owns everything and frees it whichever way the plain function
// returns.

namespace decoding {

namespace {

struct PngJob {
    std::span<const unsigned char> bytes;
    PictureBudget* budget = nullptr;
    const std::string* path = nullptr;
    Charge charge;  // of the pixels
    std::size_t at = 0;
    PictureLayouts layouts{};
    Output output{};                 // chosen once the header is read
    SDL_Surface* surface = nullptr;  // owned by the caller
    std::vector<png_bytep> rows;
    bool opaque = false;
    std::string refusal;              // our own reason, when we stop the decoder
    bool stopped = false;             // a stop was requested meanwhile
    std::array<char, 200> message{};  // libpng's reason
};

void on_png_error(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message.data(), job->message.size(), "%s",
                  message != nullptr && *message != '\0' ? message : "libpng gave no reason");
    png_longjmp(png, 1);
}

// Warnings do not change the pixels (an unknown colour profile, say), and
// libpng is made to treat everything that does as an error.
void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

void on_png_read(png_structp png, png_bytep out, std::size_t count)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // libpng reads the pixel data a few kilobytes at a time: long enough
    // between two looks at the time and at a stop.
    if (interrupted(*job->budget, job->stopped, job->refusal)) {
        png_error(png, "interrupted");
    }
    if (count > job->bytes.size() - job->at) {
        png_error(png, "the file is cut off");
    }
    std::memcpy(out, job->bytes.data() + job->at, count);
    job->at += count;
}

// False when libpng failed (job.message says why) or we refused the picture
// (job.refusal says why).
bool run_png(PngJob& job, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &job, on_png_read);
    // Every chunk that does not change the pixels (text, colour profiles,
    // Exif, times, ...) and every chunk libpng does not know is skipped unread:
    // only its checksum is checked on the way past, and a wrong one only
    // makes libpng warn. So no amount of them costs memory or time, and no
    // damage in them refuses a picture. libpng keeps reading IHDR, PLTE,
    // tRNS, IDAT and IEND.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Up to the pixels, the chunks read are the palette and the transparency.
    // A damaged transparency chunk (longer than the palette, say) and a
    // damaged suggested palette of a picture without one are dropped, as
    // libpng drops them by default and as every PNG reader shows them.
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    // From here on the errors that libpng would otherwise let pass as
    // warnings (too much or too little pixel data) spoil the picture.
    png_set_benign_errors(png, 0);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    job.refusal = size_refusal(width, height);
    if (!job.refusal.empty()) {
        return false;
    }
    job.refusal = charge_pixels(*job.budget, *job.path, width, height, job.charge);
    if (!job.refusal.empty()) {
        return false;
    }
    job.opaque =
        (colour & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
    job.output = output_for(job.opaque ? job.layouts.opaque : job.layouts.with_alpha);

    // Whatever the file holds, 8-bit R G B A (or B G R A) comes out.
    png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (job.output.order == ByteOrder::bgra) {
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
        job.refusal = "libpng gave rows of an unexpected size";
        return false;
    }

    job.rows.resize(height);
    job.surface = make_surface(width, height, job.output, job.refusal);
    if (job.surface == nullptr) {
        return false;
    }
    auto* pixels = static_cast<png_bytep>(job.surface->pixels);
    for (png_uint_32 y = 0; y < height; ++y) {
        job.rows[y] =
            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(job.surface->pitch);
    }
    png_read_image(png, job.rows.data());
    // The chunks after the pixels must be whole too, up to the end chunk.
    png_read_end(png, nullptr);
    return true;
}

// libpng's two structures, freed together.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngReader(PngJob& job)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning)),
          info(png != nullptr ? png_create_info_struct(png) : nullptr)
    {
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

}  // namespace

DecodedPicture decode_png(std::span<const unsigned char> bytes, PictureLayouts layouts,
                          const std::string& path, PictureBudget& budget)
{
    PngJob job;
    job.bytes = bytes;
    job.budget = &budget;
    job.path = &path;
    job.layouts = layouts;
    bool ok = false;
    {
        const PngReader reader(job);
        ok = reader.info != nullptr && run_png(job, reader.png, reader.info);
    }
    SurfacePtr surface(job.surface);  // nothing after its making throws
    if (job.stopped) {
        throw Stopped();
    }
    if (!ok) {
        fail_decoding(path, job.refusal, job.message.data(), "libpng could not start");
    }
    return {std::move(surface), job.opaque, std::move(job.charge)};
}

}  // namespace decoding
