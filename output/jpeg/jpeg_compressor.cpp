#include "output/jpeg/jpeg_compressor.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "output/jpeg/jpeg_memory_dest.h"
#include "output/jpeg/jpeg_setup.h"

namespace bio {

namespace {

// Everything the run touches lives here, outside the frame that calls setjmp, so nothing in
// that frame changes between setjmp and longjmp.
struct CompressJob {
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    JpegMemoryDest dest;
    const Rgb32Raster* raster;
};

// Returns true on success. On a fatal error libjpeg jumps back to the setjmp below; the object
// is destroyed on both roads.
bool RunCompressor(CompressJob* job) {
    job->cinfo.err = UseJpegErrorTrap(&job->trap);
    if (setjmp(job->trap.jump) != 0) {
        // cinfo.mem is null if creation itself failed; jpeg_destroy copes with that.
        jpeg_destroy_compress(&job->cinfo);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    UseJpegMemoryDest(&job->cinfo, &job->dest);
    SetChartJpegParameters(&job->cinfo, job->raster->width, job->raster->height);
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
