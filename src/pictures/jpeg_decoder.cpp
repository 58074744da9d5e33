// JPEG files decoded with libjpeg-turbo, our own handlers and bounds: the
// scans and their work, libjpeg's memory, arithmetic-coded files.

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "decoder_parts.hpp"
#include "process.hpp"

// libjpeg reports errors by longjmp. The decoder is split in two: a plain
// function that calls setjmp and holds nothing with a destructor, and a C++
// caller that owns everything and frees it whichever way the plain function
// returns.

namespace decoding {

namespace {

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

// libjpeg's own allocations: max_jpeg_memory_bytes (bounds.hpp).
constexpr long jpeg_memory_limit = static_cast<long>(max_jpeg_memory_bytes);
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

    job.surface = make_surface(info.output_width, info.output_height, job.output, job.refusal);
    if (job.surface == nullptr) {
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

}  // namespace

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
        fail_decoding(path, job.refusal, errors.message.data(), "libjpeg gave no reason");
    }
    return {std::move(surface), true, std::move(job.charge)};
}

}  // namespace decoding
