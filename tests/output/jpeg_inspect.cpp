#include "tests/output/jpeg_inspect.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace bio::test {

namespace {

constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;

bool IsStandalone(unsigned char marker) {
    return marker == kSoi || marker == kEoi || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Internal linkage: C language linkage alone would export these names.
extern "C" {
[[noreturn]] static void TrapErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}
static void DropMessage(j_common_ptr) {}
}

// Header facts copied out of the decompressor, plain data so it may live in the C-like job.
struct HeaderFacts {
    unsigned width, height;
    int num_components, jpeg_color_space;
    bool saw_jfif, saw_adobe, progressive, arithmetic;
    int jfif_major, jfif_minor, density_unit, x_density, y_density;
    unsigned restart_interval;
    DecodedJpeg::Component comps[4];
    bool quant_present[4];
    unsigned quant_natural[4][64];
};

// C-like decoding run: libjpeg leaves by longjmp on errors, so only plain data lives here.
struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    const unsigned char* data;
    unsigned long size;
    HeaderFacts facts;
    unsigned char* rgb;  // malloc'ed width * height * 3
};

void CopyHeaderFacts(const jpeg_decompress_struct& c, HeaderFacts* f) {
    f->width = c.image_width;
    f->height = c.image_height;
    f->num_components = c.num_components;
    f->jpeg_color_space = c.jpeg_color_space;
    f->saw_jfif = c.saw_JFIF_marker;
    f->jfif_major = c.JFIF_major_version;
    f->jfif_minor = c.JFIF_minor_version;
    f->density_unit = c.density_unit;
    f->x_density = c.X_density;
    f->y_density = c.Y_density;
    f->saw_adobe = c.saw_Adobe_marker;
    f->progressive = c.progressive_mode;
    f->arithmetic = c.arith_code;
    f->restart_interval = c.restart_interval;
    for (int i = 0; i < c.num_components && i < 4; ++i) {
        const jpeg_component_info& info = c.comp_info[i];
        f->comps[i] = {info.component_id, info.h_samp_factor, info.v_samp_factor,
                       info.quant_tbl_no, info.dc_tbl_no,     info.ac_tbl_no};
    }
    for (int t = 0; t < 4; ++t) {
        f->quant_present[t] = c.quant_tbl_ptrs[t] != nullptr;
        for (int k = 0; f->quant_present[t] && k < 64; ++k) {
            f->quant_natural[t][k] = c.quant_tbl_ptrs[t]->quantval[k];
        }
    }
}

bool RunDecoder(DecodeJob* job) {
    job->cinfo.err = jpeg_std_error(&job->trap.pub);
    job->trap.pub.error_exit = TrapErrorExit;
    job->trap.pub.output_message = DropMessage;
    if (setjmp(job->trap.jump) != 0) {
        jpeg_destroy_decompress(&job->cinfo);
        return false;
    }
    jpeg_create_decompress(&job->cinfo);
    jpeg_mem_src(&job->cinfo, job->data, job->size);
    jpeg_read_header(&job->cinfo, TRUE);
    CopyHeaderFacts(job->cinfo, &job->facts);
    job->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&job->cinfo);
    const std::size_t stride = std::size_t{job->cinfo.output_width} * 3;
    job->rgb = static_cast<unsigned char*>(std::malloc(stride * job->cinfo.output_height));
    if (job->rgb == nullptr) {
        ERREXIT(&job->cinfo, JERR_OUT_OF_MEMORY);
    }
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = job->rgb + stride * job->cinfo.output_scanline;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    jpeg_destroy_decompress(&job->cinfo);
    return true;
}

}  // namespace

JpegLayout WalkJpegMarkers(const std::vector<unsigned char>& file) {
    JpegLayout layout;
    std::size_t pos = 0;
    const std::size_t n = file.size();
    bool first = true;
    while (pos + 1 < n) {
        if (file[pos] != 0xFF) {
            return layout;
        }
        const unsigned char marker = file[pos + 1];
        if (first && marker != kSoi) {
            return layout;
        }
        first = false;
        JpegSegment segment;
        segment.marker = marker;
        segment.offset = pos;
        pos += 2;
        if (marker == kEoi) {
            layout.segments.push_back(segment);
            layout.well_formed = pos == n;
            return layout;
        }
        if (!IsStandalone(marker)) {
            if (pos + 2 > n) {
                return layout;
            }
            const std::size_t length = std::size_t{file[pos]} << 8 | file[pos + 1];
            if (length < 2 || pos + length > n) {
                return layout;
            }
            segment.payload.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 2),
                                   file.begin() + static_cast<std::ptrdiff_t>(pos + length));
            pos += length;
        }
        layout.segments.push_back(std::move(segment));
        if (marker == kSos) {
            // Entropy-coded data runs to the next marker that is not a stuffed 0xFF00; restart
            // markers are noted and skipped over.
            const std::size_t start = pos;
            while (pos + 1 < n) {
                if (file[pos] == 0xFF && file[pos + 1] != 0x00) {
                    if (file[pos + 1] >= 0xD0 && file[pos + 1] <= 0xD7) {
                        layout.markers_in_scan.push_back(file[pos + 1]);
                        pos += 2;
                        continue;
                    }
                    break;
                }
                ++pos;
            }
            layout.scan_bytes += pos - start;
        }
    }
    return layout;
}

DecodedJpeg DecodeJpeg(const std::vector<unsigned char>& file) {
    DecodeJob job;
    std::memset(&job, 0, sizeof job);
    job.data = file.data();
    job.size = static_cast<unsigned long>(file.size());
    const bool ok = RunDecoder(&job);

    DecodedJpeg result;
    result.ok = ok;
    result.msgCode = ok ? 0 : job.trap.pub.msg_code;
    const HeaderFacts& f = job.facts;
    result.width = f.width;
    result.height = f.height;
    result.num_components = f.num_components;
    result.jpeg_color_space = f.jpeg_color_space;
    result.saw_jfif = f.saw_jfif;
    result.jfif_major = f.jfif_major;
    result.jfif_minor = f.jfif_minor;
    result.density_unit = f.density_unit;
    result.x_density = f.x_density;
    result.y_density = f.y_density;
    result.saw_adobe = f.saw_adobe;
    result.progressive = f.progressive;
    result.arithmetic = f.arithmetic;
    result.restart_interval = f.restart_interval;
    for (int c = 0; c < f.num_components && c < 4; ++c) {
        result.components.push_back(f.comps[c]);
    }
    for (std::size_t t = 0; t < 4; ++t) {
        result.quant_present[t] = f.quant_present[t];
        for (std::size_t k = 0; k < 64; ++k) {
            result.quant_natural[t][k] = f.quant_natural[t][k];
        }
    }
    if (ok) {
        QImage image(static_cast<int>(f.width), static_cast<int>(f.height), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const unsigned char* src = job.rgb + std::size_t{f.width} * 3 * std::size_t(y);
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]));
            }
        }
        result.pixels = image;
    }
    std::free(job.rgb);
    return result;
}

}  // namespace bio::test
