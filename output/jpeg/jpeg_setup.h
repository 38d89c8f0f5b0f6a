#pragma once

// What every libjpeg run of the chart encoders shares: the error manager that turns libjpeg's
// fatal errors into a longjmp back to the run's own frame, and the compression parameters of a
// chart file. C-like code: it runs inside libjpeg's frames and never throws.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <csetjmp>

namespace bio {

struct JpegErrorTrap {
    jpeg_error_mgr pub;  // first member: libjpeg's err pointer points here
    std::jmp_buf jump;
};

// Fills `trap` with libjpeg's standard manager, fatal errors jumping to trap->jump and warnings
// dropped, and returns the pointer to give the object's err field.
jpeg_error_mgr* UseJpegErrorTrap(JpegErrorTrap* trap);

// The parameters of a chart file for an image of `width` x `height` rows of
// QImage::Format_RGB32 pixels: defaults (JFIF, YCbCr with 2x2 luminance sampling, the standard
// Huffman tables), float DCT, quality 90 with baseline forced.
void SetChartJpegParameters(j_compress_ptr cinfo, unsigned width, unsigned height);

}  // namespace bio
