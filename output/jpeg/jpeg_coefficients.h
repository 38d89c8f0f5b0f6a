#pragma once

// The libjpeg run that reads a chart file's quantised DCT coefficients and its tables, kept
// C-like as the compressor is: no exception passes through libjpeg and no C++ object with a
// destructor lives in the frames its longjmp crosses. Failures come back as libjpeg's message
// code.

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/jpeg/jpeg_entropy.h"
#include "output/jpeg/jpeg_mcu_blocks.h"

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
    // Its Huffman tables, luminance's first, and the bytes before its coded bits.
    std::array<HuffmanTable, 2> dcTables;
    std::array<HuffmanTable, 2> acTables;
    std::size_t headerSize;
};

// Reads the coefficients of the chart file data[0..size) into `planes`, whose sizes must be
// the file's. Fails (with msgCode 0) when the file is not laid out as a chart file of that
// size: one baseline Huffman-coded scan, luminance with tables 0, chroma with tables 1, no
// restart markers. Never throws.
CoefficientsRead ReadChartCoefficients(const unsigned char* data, std::size_t size,
                                       const CoefficientPlanes& planes) noexcept;

}  // namespace bio
