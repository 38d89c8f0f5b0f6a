#include "output/jpeg/jpeg_setup.h"

#include <bit>

namespace bio {

namespace {

constexpr int kQuality = 90;

// Internal linkage: C language linkage alone would export these names.
extern "C" {

[[noreturn]] static void TrapErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(cinfo->err)->jump, 1);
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

}  // namespace

jpeg_error_mgr* UseJpegErrorTrap(JpegErrorTrap* trap) {
    jpeg_error_mgr* err = jpeg_std_error(&trap->pub);
    trap->pub.error_exit = TrapErrorExit;
    trap->pub.output_message = DropMessage;
    trap->pub.emit_message = DropEmitMessage;
    return err;
}

void SetChartJpegParameters(j_compress_ptr cinfo, unsigned width, unsigned height) {
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = kRgb32Components;
    cinfo->in_color_space = kRgb32Space;
    jpeg_set_defaults(cinfo);
    cinfo->dct_method = JDCT_FLOAT;
    jpeg_set_quality(cinfo, kQuality, TRUE);
}

}  // namespace bio
