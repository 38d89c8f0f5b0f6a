#include "output/jpeg_coefficients.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "output/jpeg_memory_dest.h"
#include "output/jpeg_setup.h"

namespace bio {

namespace {

static_assert(sizeof(JpegBlock) == sizeof(JBLOCK), "a block is libjpeg's JBLOCK");

// As in the compressor: everything the run touches lives outside the frame that calls setjmp.
struct ReadJob {
    jpeg_decompress_struct cinfo;
    JpegErrorTrap trap;
    const unsigned char* data;
    std::size_t size;
    const CoefficientPlanes* planes;
    CoefficientsRead result;
};

bool LaidOutAsPlanes(const jpeg_decompress_struct& cinfo, const CoefficientPlanes& planes) {
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr ||
        cinfo.progressive_mode) {
        return false;
    }
    for (int ci = 0; ci < 3; ++ci) {
        const jpeg_component_info& comp = cinfo.comp_info[ci];
        const int samp = ci == 0 ? 2 : 1;
        if (comp.h_samp_factor != samp || comp.v_samp_factor != samp ||
            comp.width_in_blocks != planes[static_cast<std::size_t>(ci)].widthInBlocks ||
            comp.height_in_blocks != planes[static_cast<std::size_t>(ci)].heightInBlocks ||
            comp.quant_tbl_no != (ci == 0 ? 0 : 1)) {
            return false;
        }
    }
    return cinfo.quant_tbl_ptrs[0] != nullptr && cinfo.quant_tbl_ptrs[1] != nullptr;
}

bool RunReader(ReadJob* job) {
    job->cinfo.err = UseJpegErrorTrap(&job->trap);
    if (setjmp(job->trap.jump) != 0) {
        jpeg_destroy_decompress(&job->cinfo);
        job->result.msgCode = job->trap.pub.msg_code;
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    jpeg_mem_src(&job->cinfo, job->data, static_cast<unsigned long>(job->size));
    jpeg_read_header(&job->cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&job->cinfo);
    if (!LaidOutAsPlanes(job->cinfo, *job->planes)) {
        jpeg_destroy_decompress(&job->cinfo);
        job->result.msgCode = 0;
        return false;
    }
    for (std::size_t i = 0; i < 64; ++i) {
        job->result.lumaTable[i] = job->cinfo.quant_tbl_ptrs[0]->quantval[i];
        job->result.chromaTable[i] = job->cinfo.quant_tbl_ptrs[1]->quantval[i];
    }
    for (std::size_t ci = 0; ci < 3; ++ci) {
        const CoefficientPlane& plane = (*job->planes)[ci];
        for (JDIMENSION row = 0; row < plane.heightInBlocks; ++row) {
            const JBLOCKARRAY source = (*job->cinfo.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&job->cinfo), arrays[ci], row, 1, FALSE);
            std::memcpy(plane.rows[row], source[0], sizeof(JBLOCK) * plane.widthInBlocks);
        }
    }
    jpeg_finish_decompress(&job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    return true;
}

// The planes are handed to jpeg_write_coefficients as if they were virtual arrays of libjpeg's
// memory manager: its transcoder reaches them only through the manager's access_virt_barray,
// which the job replaces with one that answers for these planes. libjpeg keeps virtual arrays
// in its per-image pool alone, so its own arrays would cost a full copy of the planes for every
// chart; this way the planes are read where they are.
struct WriteJob {
    jpeg_compress_struct cinfo;  // first member: the access hook finds the job from it
    JpegErrorTrap trap;
    JpegMemoryDest dest;
    const CoefficientPlanes* planes;
    unsigned width;
    unsigned height;
    JBLOCKARRAY (*libraryAccess)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
};

jvirt_barray_ptr HandleOf(const CoefficientPlane& plane) {
    return reinterpret_cast<jvirt_barray_ptr>(const_cast<CoefficientPlane*>(&plane));
}

// Internal linkage: C language linkage alone would export the name.
extern "C" {

static JBLOCKARRAY AccessPlanes(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start_row,
                                JDIMENSION num_rows, boolean writable) {
    WriteJob* job = reinterpret_cast<WriteJob*>(cinfo);
    for (const CoefficientPlane& plane : *job->planes) {
        if (ptr == HandleOf(plane)) {
            if (writable || start_row > plane.heightInBlocks ||
                num_rows > plane.heightInBlocks - start_row) {
                ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
            }
            // libjpeg only reads through the rows it is given.
            return reinterpret_cast<JBLOCKARRAY>(const_cast<JpegBlock**>(plane.rows)) + start_row;
        }
    }
    return job->libraryAccess(cinfo, ptr, start_row, num_rows, writable);
}

}  // extern "C"

bool RunWriter(WriteJob* job) {
    job->cinfo.err = UseJpegErrorTrap(&job->trap);
    if (setjmp(job->trap.jump) != 0) {
        jpeg_destroy_compress(&job->cinfo);
        return false;
    }
    jpeg_create_compress(&job->cinfo);
    job->libraryAccess = job->cinfo.mem->access_virt_barray;
    job->cinfo.mem->access_virt_barray = AccessPlanes;
    UseJpegMemoryDest(&job->cinfo, &job->dest);
    SetChartJpegParameters(&job->cinfo, job->width, job->height);
    jvirt_barray_ptr arrays[3];
    for (std::size_t ci = 0; ci < 3; ++ci) {
        arrays[ci] = HandleOf((*job->planes)[ci]);
    }
    // The planes must be the blocks libjpeg expects of the image, component by component.
    for (int ci = 0; ci < 3; ++ci) {
        const jpeg_component_info& comp = job->cinfo.comp_info[ci];
        const CoefficientPlane& plane = (*job->planes)[static_cast<std::size_t>(ci)];
        const unsigned samp = static_cast<unsigned>(comp.h_samp_factor);
        const unsigned vsamp = static_cast<unsigned>(comp.v_samp_factor);
        if (job->cinfo.num_components != 3 ||
            plane.widthInBlocks != (job->width * samp / 2 + 7) / 8 ||
            plane.heightInBlocks != (job->height * vsamp / 2 + 7) / 8) {
            ERREXIT(&job->cinfo, JERR_BAD_VIRTUAL_ACCESS);
        }
    }
    jpeg_write_coefficients(&job->cinfo, arrays);
    jpeg_finish_compress(&job->cinfo);
    jpeg_destroy_compress(&job->cinfo);
    return true;
}

}  // namespace

CoefficientsRead ReadChartCoefficients(const unsigned char* data, std::size_t size,
                                       const CoefficientPlanes& planes) noexcept {
    ReadJob job;
    std::memset(&job, 0, sizeof job);
    job.data = data;
    job.size = size;
    job.planes = &planes;
    job.result.failed = !RunReader(&job);
    return job.result;
}

CoefficientsWritten WriteChartCoefficients(const CoefficientPlanes& planes, unsigned width,
                                           unsigned height, KeptBuffer& buffer) noexcept {
    WriteJob job;
    std::memset(&job, 0, sizeof job);
    job.planes = &planes;
    job.width = width;
    job.height = height;
    job.dest.data = buffer.data;
    job.dest.capacity = buffer.capacity;
    const bool ok = RunWriter(&job);
    // Grown or not, the buffer is the dest's now, also after a failure.
    buffer.data = job.dest.data;
    buffer.capacity = job.dest.capacity;
    CoefficientsWritten written{};
    written.size = ok ? job.dest.size : 0;
    written.failed = !ok;
    written.msgCode = ok ? 0 : job.trap.pub.msg_code;
    return written;
}

}  // namespace bio
