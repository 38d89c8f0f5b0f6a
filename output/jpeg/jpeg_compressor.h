#pragma once

// The libjpeg compression run itself, kept C-like: libjpeg reports fatal errors by longjmp, so no
// C++ object with a destructor may live in the frames it jumps over, and no exception may pass
// through libjpeg. Failures come back as a message code; the C++ caller turns them into
// exceptions once it is outside libjpeg.

#include <cstddef>

namespace bio {

// Rows of 32-bit 0xffRRGGBB pixels (QImage::Format_RGB32), top row first.
struct Rgb32Raster {
    const unsigned char* bits;
    std::ptrdiff_t bytes_per_line;
    unsigned width;
    unsigned height;
};

struct CompressOutcome {
    unsigned char* data;  // malloc'ed stream, also on failure (may be null); the caller frees it
    std::size_t size;
    bool failed;
    int msgCode;  // libjpeg's message code when failed
};

// Encodes the raster as baseline JFIF from its rows in place: the file of its pixels as RGB
// samples, defaults, float DCT, quality 90 with baseline forced. Never throws.
CompressOutcome CompressRgb32(const Rgb32Raster& raster) noexcept;

}  // namespace bio
