#pragma once

// The libjpeg runs that read a chart file's quantised DCT coefficients and write a chart file
// from them, kept C-like as the compressor is: no exception passes through libjpeg and no C++
// object with a destructor lives in the frames its longjmp crosses. Failures come back as
// libjpeg's message code.

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/jpeg_mcu_blocks.h"

namespace bio {

// One colour component's blocks: `heightInBlocks` rows of `widthInBlocks` blocks each, row
// pointers first.
struct CoefficientPlane {
    JpegBlock* const* rows;
    unsigned widthInBlocks;
    unsigned heightInBlocks;
};

// Y, Cb and Cr of a chart file (SetChartJpegParameters).
using CoefficientPlanes = std::array<CoefficientPlane, 3>;

struct CoefficientsRead {
    bool failed;
    int msgCode;  // libjpeg's, when failed; 0 with a file of another layout
    // The file's quantisation tables for luminance and chroma, natural order.
    std::array<std::uint16_t, 64> lumaTable;
    std::array<std::uint16_t, 64> chromaTable;
};

// Reads the coefficients of the chart file data[0..size) into `planes`, whose sizes must be
// the file's. Fails (with msgCode 0) when the file is not laid out as a chart file of that
// size. Never throws.
CoefficientsRead ReadChartCoefficients(const unsigned char* data, std::size_t size,
                                       const CoefficientPlanes& planes) noexcept;

// A malloc'ed output buffer kept from one write to the next; free() it when done.
struct KeptBuffer {
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
};

struct CoefficientsWritten {
    std::size_t size;  // bytes of the file at buffer.data
    bool failed;
    int msgCode;
};

// Writes the chart file of a `width` x `height` chart with the parameters of the direct encode
// from `planes`, into `buffer` (grown as needed). Never throws.
CoefficientsWritten WriteChartCoefficients(const CoefficientPlanes& planes, unsigned width,
                                           unsigned height, KeptBuffer& buffer) noexcept;

}  // namespace bio
