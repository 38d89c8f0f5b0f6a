/*
 * Reads a chart JPEG's quantised coefficients and its tables through libjpeg into planes the
 * caller owns. ReadChartCoefficients zeroes a ReadJob and hands it to RunReader. RunReader
 * installs the error trap, reads the header and notes where the coded bits begin. It then reads
 * the coefficient arrays, checks the layout against the planes, and copies the tables and block
 * rows. A fatal libjpeg error longjmps back to RunReader's setjmp, which destroys the decompressor
 * and keeps libjpeg's message code; a layout mismatch instead reports code 0.
 */
#include "output/jpeg/jpeg_coefficients.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "output/jpeg/jpeg_setup.h"

namespace bio {

namespace {

// The row copy below moves sizeof(JBLOCK) times widthInBlocks bytes into JpegBlock rows, so the
// two must be the same size.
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
        // Luminance sampled 2 by 2 and chroma 1 by 1 is the 4:2:0 layout; any other factors fail
        // the check.
        const int samp = ci == 0 ? 2 : 1;
        if (comp.h_samp_factor != samp || comp.v_samp_factor != samp ||
            comp.width_in_blocks != planes[static_cast<std::size_t>(ci)].widthInBlocks ||
            comp.height_in_blocks != planes[static_cast<std::size_t>(ci)].heightInBlocks ||
            comp.quant_tbl_no != (ci == 0 ? 0 : 1) || comp.dc_tbl_no != (ci == 0 ? 0 : 1) ||
            comp.ac_tbl_no != (ci == 0 ? 0 : 1)) {
            return false;
        }
    }
    for (int t = 0; t < 2; ++t) {
        if (cinfo.quant_tbl_ptrs[t] == nullptr || cinfo.dc_huff_tbl_ptrs[t] == nullptr ||
            cinfo.ac_huff_tbl_ptrs[t] == nullptr) {
            return false;
        }
    }
    // One scan of the whole image with no restart markers: its coded bits run from the end of
    // the header to the end of the file.
    return cinfo.comps_in_scan == 3 && cinfo.restart_interval == 0 && !cinfo.arith_code;
}

void CopyHuffmanTable(const JHUFF_TBL& library, HuffmanTable& table) {
    std::memcpy(table.lengths.data(), library.bits, table.lengths.size());
    std::memcpy(table.symbols.data(), library.huffval, table.symbols.size());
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
    // The source stops at the scan's first coded byte once the header is read.
    job->result.headerSize = static_cast<std::size_t>(job->cinfo.src->next_input_byte - job->data);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&job->cinfo);
    // On a mismatch nothing is copied, so the planes keep what they held before the call.
    if (!LaidOutAsPlanes(job->cinfo, *job->planes)) {
        jpeg_destroy_decompress(&job->cinfo);
        job->result.msgCode = 0;
        return false;
    }
    for (std::size_t i = 0; i < 64; ++i) {
        job->result.lumaTable[i] = job->cinfo.quant_tbl_ptrs[0]->quantval[i];
        job->result.chromaTable[i] = job->cinfo.quant_tbl_ptrs[1]->quantval[i];
    }
    for (std::size_t t = 0; t < 2; ++t) {
        CopyHuffmanTable(*job->cinfo.dc_huff_tbl_ptrs[t], job->result.dcTables[t]);
        CopyHuffmanTable(*job->cinfo.ac_huff_tbl_ptrs[t], job->result.acTables[t]);
    }
    for (std::size_t ci = 0; ci < 3; ++ci) {
        const CoefficientPlane& plane = (*job->planes)[ci];
        // Each row is taken alone through the virtual array, read-only, and exactly widthInBlocks
        // blocks are copied; the layout check made that equal to the component's width_in_blocks.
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

}  // namespace

CoefficientsRead ReadChartCoefficients(const unsigned char* data, std::size_t size,
                                       const CoefficientPlanes& planes) noexcept {
    ReadJob job;
    // Zeroing leaves cinfo.mem null if creation fails before allocating, and starts the result
    // with msgCode 0 and failed false.
    std::memset(&job, 0, sizeof job);
    job.data = data;
    job.size = size;
    job.planes = &planes;
    // On success msgCode keeps the 0 from the memset.
    job.result.failed = !RunReader(&job);
    return job.result;
}

}  // namespace bio
