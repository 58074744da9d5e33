#include "picture_decoder.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "failure.hpp"
#include "process.hpp"

// libpng and libjpeg report errors by longjmp. Each decoder below is split
// in two: a plain function that calls setjmp and holds nothing with a
// destructor, and a C++ caller that owns everything and frees it whichever
// way the plain function returns.

namespace {

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_with(std::span<const unsigned char> bytes, std::span<const unsigned char> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool is_png(std::span<const unsigned char> bytes) { return starts_with(bytes, png_signature); }

bool is_jpeg(std::span<const unsigned char> bytes)
{
    constexpr std::array<unsigned char, 3> soi{0xFF, 0xD8, 0xFF};
    return starts_with(bytes, soi);
}

// The reason a picture of w x h pixels is refused, or "" when it may be made.
std::string size_refusal(std::uint64_t w, std::uint64_t h)
{
    if (w == 0 || h == 0) {
        return "the picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    }
    if (w > max_picture_side || h > max_picture_side || w * h > max_picture_pixels) {
        return "the picture is too large (" + std::to_string(w) + " x " + std::to_string(h) +
               " pixels; at most " + std::to_string(max_picture_side) + " a side and " +
               std::to_string(max_picture_pixels) + " in all)";
    }
    return "";
}

// What a picture of w x h pixels takes: 4 bytes a pixel, and SDL's rows of
// 32-bit pixels need no padding.
std::uint64_t pixel_bytes(std::uint64_t w, std::uint64_t h) { return w * h * 4; }

// Takes the pixels of a picture of w x h from the decoding's budget: "" and
// `charge` set, or why not.
std::string charge_pixels(PictureBudget& budget, const std::string& path, std::uint64_t w,
                          std::uint64_t h, Charge& charge)
{
    const std::uint64_t bytes = pixel_bytes(w, h);
    std::string refusal =
        budget.shortfall(bytes, "its " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    if (refusal.empty()) {
        charge = budget.take_if_left(bytes, path);
    }
    return refusal;
}

// The byte order in memory of the surface's pixels, when a decoder can write
// it directly: R G B and then alpha (or a spare byte), or B G R and then it.
enum class ByteOrder { rgba, bgra, other };

ByteOrder byte_order(Uint32 format)
{
    if (format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_XBGR8888) {
        return ByteOrder::rgba;
    }
    if (format == SDL_PIXELFORMAT_BGRA32 || format == SDL_PIXELFORMAT_XRGB8888) {
        return ByteOrder::bgra;
    }
    return ByteOrder::other;
}

// Where a decoder writes: a layout it can write directly, and that layout's
// byte order. A layout it cannot write is made from R G B A afterwards.
struct Output {
    Uint32 format;
    ByteOrder order;
};

Output output_for(Uint32 format)
{
    const ByteOrder order = byte_order(format);
    if (order == ByteOrder::other) {
        return {SDL_PIXELFORMAT_RGBA32, ByteOrder::rgba};
    }
    return {format, order};
}

// True when the decoder is to stop now, from inside the library (where no
// exception may pass): `stopped` when a stop was requested, else `refusal`
// says why the time is up.
bool interrupted(const PictureBudget& budget, bool& stopped, std::string& refusal)
{
    if (stop_requested()) {
        stopped = true;
        return true;
    }
    if (std::string late = budget.overdue(); !late.empty()) {
        refusal = std::move(late);
        return true;
    }
    return false;
}

// ---- PNG ----------------------------------------------------------------------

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
    SDL_ClearError();
    job.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width),
                                                 static_cast<int>(height), 32, job.output.format);
    if (job.surface == nullptr) {
        job.refusal = "cannot make a picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels: " + sdl_reason();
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
        const std::string reason = !job.refusal.empty()     ? job.refusal
                                   : job.message[0] != '\0' ? std::string(job.message.data())
                                                            : "libpng could not start";
        throw Failure("cannot decode " + path + ": " + reason);
    }
    return {std::move(surface), job.opaque, std::move(job.charge)};
}

// ---- JPEG ---------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer is ours too
    std::jmp_buf escape;
    std::array<char, JMSG_LENGTH_MAX> message;
};

[[noreturn]] void on_jpeg_error(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message.data());
    std::longjmp(errors->escape, 1);
}

// Level -1 is a warning: damaged data or a file that ends before the picture
// does (libjpeg then fills the rest with grey). Both spoil the picture. The
// other levels are trace messages, which we do not want.
void on_jpeg_message(j_common_ptr info, int level)
{
    if (level < 0) {
        on_jpeg_error(info);
    }
}

// libjpeg's own allocations for the largest picture allowed (a progressive
// file keeps every coefficient: 16 Mi pixels x 3 components x 2 bytes).
constexpr long jpeg_memory_limit = 112L * 1024 * 1024;
// What libjpeg takes besides the coefficients: buffers of a few rows of
// blocks, a megabyte or two for the widest picture.
constexpr std::uint64_t jpeg_row_work = 4 * 1024 * 1024;

// What libjpeg will take to decode the file whose header `info` has read: a
// file of several scans (progressive, or one scan a component) keeps every
// coefficient of the picture, 64 of 2 bytes for each block of 8 x 8 pixels,
// counted as libjpeg lays them out (whole blocks of each component's
// sampling); any file needs a few rows of blocks besides.
std::uint64_t jpeg_work_bytes(const jpeg_decompress_struct& info)
{
    std::uint64_t bytes = jpeg_row_work;
    if (info.progressive_mode == 0 && info.comps_in_scan == info.num_components) {
        return bytes;
    }
    const auto round_up = [](std::uint64_t n, std::uint64_t m) { return (n + m - 1) / m * m; };
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        bytes += round_up(component.width_in_blocks, std::uint64_t(component.h_samp_factor)) *
                 round_up(component.height_in_blocks, std::uint64_t(component.v_samp_factor)) *
                 DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

struct JpegJob {
    std::span<const unsigned char> bytes;
    PictureBudget* budget = nullptr;
    const std::string* path = nullptr;
    Charge work;    // libjpeg's, given back once it is destroyed
    Charge charge;  // of the pixels
    Output output{};
    SDL_Surface* surface = nullptr;  // owned by the caller
    std::string refusal;
    bool stopped = false;  // a stop was requested meanwhile
    bool created = false;
    int scans = 0;             // the scans begun so far
    std::uint64_t blocks = 0;  // and the blocks they go over
};

// libjpeg calls this before each step of reading a file of several scans
// (about one row of blocks of a scan), and the scan it is in is known by then.
void on_jpeg_progress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);  // only decompressors here
    auto* job = static_cast<JpegJob*>(info->client_data);
    // It is called for every row it decodes as well: often enough to look
    // at the time and at a stop.
    if (interrupted(*job->budget, job->stopped, job->refusal)) {
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
    }
    if (info->input_scan_number == job->scans) {
        return;
    }
    job->scans = info->input_scan_number;
    for (int c = 0; c < info->comps_in_scan; ++c) {
        const jpeg_component_info& component = *info->cur_comp_info[c];
        job->blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    if (job->scans > max_jpeg_scans) {
        job->refusal = "the picture has more than " + std::to_string(max_jpeg_scans) +
                       " scans (a progressive JPEG has about 10)";
    } else if (job->blocks > max_jpeg_scan_blocks) {
        job->refusal = "its scans go over more than " + std::to_string(max_jpeg_scan_blocks) +
                       " blocks of 8 x 8 pixels (as many as " + std::to_string(max_jpeg_scans) +
                       " scans over a component of the largest picture)";
    } else {
        return;
    }
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

bool run_jpeg(JpegJob& job, jpeg_decompress_struct& info, JpegErrors& errors,
              jpeg_progress_mgr& progress)
{
    if (setjmp(errors.escape) != 0) {
        return false;
    }
    jpeg_create_decompress(&info);
    job.created = true;
    info.mem->max_memory_to_use = jpeg_memory_limit;
    info.client_data = &job;
    info.progress = &progress;
    jpeg_mem_src(&info, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&info, TRUE);
    job.refusal = size_refusal(info.image_width, info.image_height);
    if (!job.refusal.empty()) {
        return false;
    }
    if (info.arith_code != 0 && job.bytes.size() > max_arithmetic_jpeg_bytes) {
        job.refusal = "an arithmetic-coded JPEG of more than " +
                      std::to_string(max_arithmetic_jpeg_bytes / (1024 * 1024)) +
                      " MiB, which would take too long to decode";
        return false;
    }
    if (info.num_components != 1 && info.num_components != 3) {
        job.refusal = "a JPEG of " + std::to_string(info.num_components) +
                      " colour components (CMYK?), which the game cannot show";
        return false;
    }
    job.refusal =
        charge_pixels(*job.budget, *job.path, info.image_width, info.image_height, job.charge);
    if (!job.refusal.empty()) {
        return false;
    }
    // libjpeg may take no more than the budget gives it: past that it would
    // need files on disk, which it has not, and fails.
    const std::uint64_t work = jpeg_work_bytes(info);
    job.refusal = job.budget->shortfall(work, "decoding it");
    if (!job.refusal.empty()) {
        return false;
    }
    job.work = job.budget->take_if_left(work, *job.path);
    info.mem->max_memory_to_use =
        static_cast<long>(std::min<std::uint64_t>(work, jpeg_memory_limit));
    // A JPEG has no transparency: the fourth byte is 255, alpha or spare.
    info.out_color_space = job.output.order == ByteOrder::bgra ? JCS_EXT_BGRA : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);

    SDL_ClearError();
    job.surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height), 32, job.output.format);
    if (job.surface == nullptr) {
        job.refusal = "cannot make a picture of " + std::to_string(info.output_width) + " x " +
                      std::to_string(info.output_height) + " pixels: " + sdl_reason();
        return false;
    }
    auto* pixels = static_cast<JSAMPLE*>(job.surface->pixels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(info.output_scanline) *
                                    static_cast<std::size_t>(job.surface->pitch);
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Every line decoded without a warning: the picture is whole, wherever
    // its end marker stands and whatever some tool wrote after it.
    return true;
}

DecodedPicture decode_jpeg(std::span<const unsigned char> bytes, PictureLayouts layouts,
                           const std::string& path, PictureBudget& budget)
{
    JpegJob job;
    job.bytes = bytes;
    job.budget = &budget;
    job.path = &path;
    job.output = output_for(layouts.opaque);
    JpegErrors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = on_jpeg_error;
    errors.manager.emit_message = on_jpeg_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_jpeg_progress;
    const bool ok = run_jpeg(job, info, errors, progress);
    SurfacePtr surface(job.surface);  // nothing after its making throws
    if (job.created) {
        jpeg_destroy_decompress(&info);
    }
    if (job.stopped) {
        throw Stopped();
    }
    if (!ok) {
        const std::string reason = !job.refusal.empty()        ? job.refusal
                                   : errors.message[0] != '\0' ? std::string(errors.message.data())
                                                               : "libjpeg gave no reason";
        throw Failure("cannot decode " + path + ": " + reason);
    }
    return {std::move(surface), true, std::move(job.charge)};
}

}  // namespace

DecodedPicture decode_picture(std::span<const unsigned char> bytes, const std::string& path,
                              PictureLayouts layouts, PictureBudget& budget)
{
    const bool png = is_png(bytes);
    if (!png && !is_jpeg(bytes)) {
        throw Failure("cannot decode " + path + ": not a PNG or JPEG picture");
    }
    DecodedPicture picture =
        png ? decode_png(bytes, layouts, path, budget) : decode_jpeg(bytes, layouts, path, budget);
    const Uint32 wanted = picture.opaque ? layouts.opaque : layouts.with_alpha;
    if (picture.surface->format->format != wanted) {
        Charge charge = picture.charge.another(
            pixel_bytes(std::uint64_t(picture.surface->w), std::uint64_t(picture.surface->h)),
            "decode", "its pixels in the window's layout");
        SDL_ClearError();
        SurfacePtr converted(SDL_ConvertSurfaceFormat(picture.surface.get(), wanted, 0));
        if (!converted) {
            throw Failure("cannot decode " + path + ": " + sdl_reason());
        }
        picture.surface = std::move(converted);
        picture.charge = std::move(charge);
    }
    return picture;
}
