#include "output/jpeg_mcu_blocks.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bio {

namespace {

// libjpeg's fixed-point colour conversion: 16 fraction bits, FIX(x) rounded.
constexpr int kScaleBits = 16;
constexpr std::int32_t Fix(double x) {
    return static_cast<std::int32_t>(x * (1L << kScaleBits) + 0.5);
}
constexpr std::int32_t kOneHalf = 1 << (kScaleBits - 1);
constexpr std::int32_t kChromaOffset = 128 << kScaleBits;

struct Samples {
    std::uint8_t y[16][16];
    std::uint8_t cb[8][8];
    std::uint8_t cr[8][8];
};

void ConvertAndDownsample(const std::uint32_t* pixels, std::ptrdiff_t pixelsPerRow, Samples& s) {
    // Full-resolution chroma of the MCU, downsampled below.
    std::uint8_t cb[16][16];
    std::uint8_t cr[16][16];
    // Charts are a few flat colours: a pixel like the one before it is not converted again.
    std::uint32_t last = pixels[0] ^ 1u;
    std::uint8_t y = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    for (int row = 0; row < 16; ++row) {
        const std::uint32_t* line = pixels + row * pixelsPerRow;
        for (int col = 0; col < 16; ++col) {
            if (line[col] != last) {
                last = line[col];
                const auto r = static_cast<std::int32_t>((last >> 16) & 0xff);
                const auto g = static_cast<std::int32_t>((last >> 8) & 0xff);
                const auto b = static_cast<std::int32_t>(last & 0xff);
                y = static_cast<std::uint8_t>(
                    (Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kOneHalf) >>
                    kScaleBits);
                // Rounded with 0.5 - epsilon, so that the largest value stays 255.
                u = static_cast<std::uint8_t>((-Fix(0.16874) * r - Fix(0.33126) * g +
                                               Fix(0.50000) * b + kChromaOffset + kOneHalf - 1) >>
                                              kScaleBits);
                v = static_cast<std::uint8_t>((Fix(0.50000) * r - Fix(0.41869) * g -
                                               Fix(0.08131) * b + kChromaOffset + kOneHalf - 1) >>
                                              kScaleBits);
            }
            s.y[row][col] = y;
            cb[row][col] = u;
            cr[row][col] = v;
        }
    }
    // Bias 1, 2, 1, 2... along each output row, so that the rounding does not drift one way.
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            const int bias = (col & 1) == 0 ? 1 : 2;
            const int r0 = 2 * row;
            const int c0 = 2 * col;
            s.cb[row][col] = static_cast<std::uint8_t>(
                (cb[r0][c0] + cb[r0][c0 + 1] + cb[r0 + 1][c0] + cb[r0 + 1][c0 + 1] + bias) >> 2);
            s.cr[row][col] = static_cast<std::uint8_t>(
                (cr[r0][c0] + cr[r0][c0 + 1] + cr[r0 + 1][c0] + cr[r0 + 1][c0 + 1] + bias) >> 2);
        }
    }
}

// libjpeg writes its constants as doubles narrowed to float.
constexpr float kCos4 = static_cast<float>(0.707106781);
constexpr float kCos6 = static_cast<float>(0.382683433);
constexpr float kCos2MinusCos6 = static_cast<float>(0.541196100);
constexpr float kCos2PlusCos6 = static_cast<float>(1.306562965);

// One pass of the AAN float DCT over eight values `stride` apart, in libjpeg's order of
// operations: the file's bytes depend on every rounding step of it.
inline void ForwardDct8(float* d, int stride) {
    const float tmp0 = d[0] + d[7 * stride];
    const float tmp7 = d[0] - d[7 * stride];
    const float tmp1 = d[1 * stride] + d[6 * stride];
    const float tmp6 = d[1 * stride] - d[6 * stride];
    const float tmp2 = d[2 * stride] + d[5 * stride];
    const float tmp5 = d[2 * stride] - d[5 * stride];
    const float tmp3 = d[3 * stride] + d[4 * stride];
    const float tmp4 = d[3 * stride] - d[4 * stride];

    float tmp10 = tmp0 + tmp3;
    const float tmp13 = tmp0 - tmp3;
    float tmp11 = tmp1 + tmp2;
    float tmp12 = tmp1 - tmp2;

    d[0] = tmp10 + tmp11;
    d[4 * stride] = tmp10 - tmp11;

    const float z1 = (tmp12 + tmp13) * kCos4;
    d[2 * stride] = tmp13 + z1;
    d[6 * stride] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;

    const float z5 = (tmp10 - tmp12) * kCos6;
    const float z2 = kCos2MinusCos6 * tmp10 + z5;
    const float z4 = kCos2PlusCos6 * tmp12 + z5;
    const float z3 = tmp11 * kCos4;

    const float z11 = tmp7 + z3;
    const float z13 = tmp7 - z3;

    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[1 * stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}

// Products rounded half to even and saturated to 16 bits, as cvtps2dq and packssdw do in
// libjpeg-turbo's SIMD quantiser (its C quantiser rounds halves up instead).
void Quantize(const float* workspace, const std::array<float, 64>& divisors, JpegBlock& out) {
#if defined(__SSE2__)
    for (int i = 0; i < 64; i += 8) {
        const __m128i low = _mm_cvtps_epi32(
            _mm_mul_ps(_mm_loadu_ps(workspace + i), _mm_loadu_ps(divisors.data() + i)));
        const __m128i high = _mm_cvtps_epi32(
            _mm_mul_ps(_mm_loadu_ps(workspace + i + 4), _mm_loadu_ps(divisors.data() + i + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i), _mm_packs_epi32(low, high));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const long value = std::lrint(workspace[i] * divisors[static_cast<std::size_t>(i)]);
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
    }
#endif
}

bool IsFlat(const std::uint8_t* samples, int stride) {
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            if (samples[row * stride + col] != samples[0]) {
                return false;
            }
        }
    }
    return true;
}

// One 8 x 8 block of samples `stride` apart to its quantised coefficients.
void CodeBlock(const std::uint8_t* samples, int stride, const std::array<float, 64>& divisors,
               JpegBlock& out) {
    if (IsFlat(samples, stride)) {
        // Every sum and difference of equal samples is exact: the transform leaves 64 times
        // the sample in the DC place and exact zeros elsewhere, as the full one would.
        float workspace[64] = {};
        workspace[0] = static_cast<float>(64 * (samples[0] - 128));
        Quantize(workspace, divisors, out);
        return;
    }
    float workspace[64];
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            workspace[row * 8 + col] = static_cast<float>(samples[row * stride + col] - 128);
        }
    }
    for (int row = 0; row < 8; ++row) {
        ForwardDct8(workspace + row * 8, 1);
    }
    for (int col = 0; col < 8; ++col) {
        ForwardDct8(workspace + col, 8);
    }
    Quantize(workspace, divisors, out);
}

}  // namespace

FloatDivisors DivisorsOf(const std::array<std::uint16_t, 64>& lumaTable,
                         const std::array<std::uint16_t, 64>& chromaTable) {
    static constexpr double kAanScale[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                            1.0, 0.785694958, 0.541196100, 0.275899379};
    FloatDivisors divisors;
    for (std::size_t row = 0; row < 8; ++row) {
        for (std::size_t col = 0; col < 8; ++col) {
            const std::size_t i = row * 8 + col;
            // In double, multiplied in this order, then narrowed: as libjpeg does.
            divisors.luma[i] = static_cast<float>(
                1.0 / (static_cast<double>(lumaTable[i]) * kAanScale[row] * kAanScale[col] * 8.0));
            divisors.chroma[i] = static_cast<float>(1.0 / (static_cast<double>(chromaTable[i]) *
                                                           kAanScale[row] * kAanScale[col] * 8.0));
        }
    }
    return divisors;
}

void ComputeMcuBlocks(const std::uint32_t* pixels, std::ptrdiff_t pixelsPerRow,
                      const FloatDivisors& divisors, McuBlocks& out) {
    Samples samples;
    ConvertAndDownsample(pixels, pixelsPerRow, samples);
    CodeBlock(&samples.y[0][0], 16, divisors.luma, out[0]);
    CodeBlock(&samples.y[0][8], 16, divisors.luma, out[1]);
    CodeBlock(&samples.y[8][0], 16, divisors.luma, out[2]);
    CodeBlock(&samples.y[8][8], 16, divisors.luma, out[3]);
    CodeBlock(&samples.cb[0][0], 8, divisors.chroma, out[4]);
    CodeBlock(&samples.cr[0][0], 8, divisors.chroma, out[5]);
}

}  // namespace bio
