#include "output/jpeg_compressor.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <cstring>

#include "output/jpeg_memory_dest.h"

namespace bio {

namespace {

constexpr int kQuality = 90;

struct ErrorTrap {
    jpeg_error_mgr pub;  // first member: libjpeg's err pointer points here
    std::jmp_buf jump;
};

// Everything the run touches lives here, outside the frame that calls setjmp, so nothing in
// that frame changes between setjmp and longjmp.
struct CompressJob {
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    JpegMemoryDest dest;
    const Rgb32Raster* raster;
};

// Internal linkage: C language linkage alone would export these names.
extern "C" {

[[noreturn]] static void TrapErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

// Warnings and trace messages are not shown anywhere.
static void DropMessage(j_common_ptr) {}
static void DropEmitMessage(j_common_ptr, int) {}

}  // extern "C"

// QImage::Format_RGB32 is one native 32-bit word 0xffRRGGBB a pixel: in memory B, G, R, X on a
// little-endian machine, X, R, G, B on a big-endian one. libjpeg-turbo reads either straight
// from the raster and converts it to YCbCr exactly as it converts RGB samples, so the file is
// the same as from a row copied out as RGB, without that copy.
constexpr J_COLOR_SPACE kRgb32Space =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr int kRgb32Components = 4;

// Returns true on success. On a fatal error libjpeg jumps back to the setjmp below; the object
// is destroyed on both roads.
bool RunCompressor(CompressJob* job) {
    job->cinfo.err = jpeg_std_error(&job->trap.pub);
    job->trap.pub.error_exit = TrapErrorExit;
    job->trap.pub.output_message = DropMessage;
    job->trap.pub.emit_message = DropEmitMessage;
    if (setjmp(job->trap.jump) != 0) {
        // cinfo.mem is null if creation itself failed; jpeg_destroy copes with that.
        jpeg_destroy_compress(&job->cinfo);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    UseJpegMemoryDest(&job->cinfo, &job->dest);
    job->cinfo.image_width = job->raster->width;
    job->cinfo.image_height = job->raster->height;
    job->cinfo.input_components = kRgb32Components;
    job->cinfo.in_color_space = kRgb32Space;
    jpeg_set_defaults(&job->cinfo);
    job->cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&job->cinfo, kQuality, TRUE);
    jpeg_start_compress(&job->cinfo, TRUE);
    // Allocated only now: jpeg_start_compress has checked the dimensions. The pool is freed
    // with the object. libjpeg only reads the rows it is handed.
    auto* rows = static_cast<JSAMPARRAY>(
        (*job->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&job->cinfo), JPOOL_IMAGE,
                                       sizeof(JSAMPROW) * job->raster->height));
    for (unsigned y = 0; y < job->raster->height; ++y) {
        rows[y] = const_cast<JSAMPROW>(job->raster->bits + job->raster->bytes_per_line *
                                                               static_cast<std::ptrdiff_t>(y));
    }
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        jpeg_write_scanlines(&job->cinfo, rows + job->cinfo.next_scanline,
                             job->cinfo.image_height - job->cinfo.next_scanline);
    }
    jpeg_finish_compress(&job->cinfo);
    jpeg_destroy_compress(&job->cinfo);
    return true;
}

}  // namespace

CompressOutcome CompressRgb32(const Rgb32Raster& raster) noexcept {
    CompressJob job;
    std::memset(&job, 0, sizeof job);
    job.raster = &raster;
    const bool ok = RunCompressor(&job);
    CompressOutcome outcome{};
    outcome.data = job.dest.data;
    outcome.size = ok ? job.dest.size : 0;
    outcome.failed = !ok;
    outcome.msgCode = ok ? 0 : job.trap.pub.msg_code;
    return outcome;
}

}  // namespace bio
