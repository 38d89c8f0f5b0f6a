#pragma once

// The quantised DCT blocks of one 16 x 16 MCU of a chart, computed as libjpeg-turbo computes
// them for a chart file (see SetChartJpegParameters): its fixed-point RGB to YCbCr conversion,
// 2x2 chroma downsampling with alternating bias, the float AAN DCT in libjpeg's order of
// operations and float quantisation rounded half to even, as its SIMD quantiser rounds. An MCU
// depends on its own pixels alone, so a chart's changed MCUs can be coded without the rest.

#include <array>
#include <cstddef>
#include <cstdint>

namespace bio {

using JpegBlock = std::array<std::int16_t, 64>;  // natural (row-major) order, like libjpeg's

// The reciprocal scaled quantisation steps libjpeg's float DCT multiplies by.
struct FloatDivisors {
    std::array<float, 64> luma;
    std::array<float, 64> chroma;
};

// From the two quantisation tables in natural order, as libjpeg derives them.
FloatDivisors DivisorsOf(const std::array<std::uint16_t, 64>& lumaTable,
                         const std::array<std::uint16_t, 64>& chromaTable);

// The six blocks of the MCU whose top-left pixel is `pixels` (QImage::Format_RGB32 words, rows
// `pixelsPerRow` apart): the four luminance blocks in the order left-top, right-top,
// left-bottom, right-bottom, then Cb and Cr. Luminance block i is left as it was where bit i
// of `keptLuma` is set: a caller that knows it already need not pay for its transform.
using McuBlocks = std::array<JpegBlock, 6>;
void ComputeMcuBlocks(const std::uint32_t* pixels, std::ptrdiff_t pixelsPerRow,
                      const FloatDivisors& divisors, McuBlocks& out, unsigned keptLuma = 0);

}  // namespace bio
