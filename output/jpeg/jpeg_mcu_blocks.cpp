#include "output/jpeg/jpeg_mcu_blocks.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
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

#if defined(__SSE2__)
// Four pixels' channel (already 0..255 in each 32-bit lane) times a constant that fits in 16
// signed bits: pmaddwd multiplies the low halves and adds the zero high ones.
inline __m128i Times(__m128i channel, std::int32_t constant) {
    return _mm_madd_epi16(channel, _mm_set1_epi32(constant & 0xffff));
}

// libjpeg's conversion of four pixels, exactly: its 0.587 does not fit in 16 bits, so it is
// taken as 0.5 + the rest, and each 0.5 as a shift.
inline void ConvertFour(__m128i pixels, __m128i& y, __m128i& cb, __m128i& cr) {
    const __m128i mask = _mm_set1_epi32(0xff);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(pixels, 16), mask);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(pixels, 8), mask);
    const __m128i b = _mm_and_si128(pixels, mask);
    const __m128i chromaRounding = _mm_set1_epi32(kChromaOffset + kOneHalf - 1);
    y = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(Times(r, Fix(0.29900)), Times(g, Fix(0.58700) - Fix(0.5))),
                      _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(g, 15), Times(b, Fix(0.11400))),
                                    _mm_set1_epi32(kOneHalf))),
        kScaleBits);
    cb = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(Times(r, -Fix(0.16874)), Times(g, -Fix(0.33126))),
                      _mm_add_epi32(_mm_slli_epi32(b, 15), chromaRounding)),
        kScaleBits);
    cr = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(r, 15), Times(g, -Fix(0.41869))),
                                      _mm_add_epi32(Times(b, -Fix(0.08131)), chromaRounding)),
                        kScaleBits);
}

inline void StoreSixteen(const __m128i (&lanes)[4], std::uint8_t* out) {
    const __m128i low = _mm_packs_epi32(lanes[0], lanes[1]);
    const __m128i high = _mm_packs_epi32(lanes[2], lanes[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}
#endif

void ConvertAndDownsample(const std::uint32_t* pixels, std::ptrdiff_t pixelsPerRow, Samples& s) {
    // Full-resolution chroma of the MCU, downsampled below.
    std::uint8_t cb[16][16];
    std::uint8_t cr[16][16];
    for (int row = 0; row < 16; ++row) {
        const std::uint32_t* line = pixels + row * pixelsPerRow;
#if defined(__SSE2__)
        __m128i y[4];
        __m128i u[4];
        __m128i v[4];
        for (int i = 0; i < 4; ++i) {
            ConvertFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * i)), y[i], u[i],
                        v[i]);
        }
        StoreSixteen(y, s.y[row]);
        StoreSixteen(u, cb[row]);
        StoreSixteen(v, cr[row]);
#else
        for (int col = 0; col < 16; ++col) {
            const auto r = static_cast<std::int32_t>((line[col] >> 16) & 0xff);
            const auto g = static_cast<std::int32_t>((line[col] >> 8) & 0xff);
            const auto b = static_cast<std::int32_t>(line[col] & 0xff);
            s.y[row][col] = static_cast<std::uint8_t>(
                (Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kOneHalf) >> kScaleBits);
            // Rounded with 0.5 - epsilon, so that the largest value stays 255.
            cb[row][col] =
                static_cast<std::uint8_t>((-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.50000) * b +
                                           kChromaOffset + kOneHalf - 1) >>
                                          kScaleBits);
            cr[row][col] =
                static_cast<std::uint8_t>((Fix(0.50000) * r - Fix(0.41869) * g - Fix(0.08131) * b +
                                           kChromaOffset + kOneHalf - 1) >>
                                          kScaleBits);
        }
#endif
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

#if defined(__SSE2__)
// Four floats with +, - and * lane by lane, a scalar taken as four of it.
using Four = float __attribute__((vector_size(16)));
#endif

// libjpeg writes its constants as doubles narrowed to float.
constexpr float kCos4 = static_cast<float>(0.707106781);
constexpr float kCos6 = static_cast<float>(0.382683433);
constexpr float kCos2MinusCos6 = static_cast<float>(0.541196100);
constexpr float kCos2PlusCos6 = static_cast<float>(1.306562965);

// One pass of the AAN float DCT over eight values `stride` apart, in libjpeg's order of
// operations: the file's bytes depend on every rounding step of it.
template <typename T>
inline void ForwardDct8(T* d, int stride) {
    // 0 + c is c exactly: the constants as scalars or as vectors of four.
    const T cos4 = T{} + kCos4;
    const T cos6 = T{} + kCos6;
    const T cos2MinusCos6 = T{} + kCos2MinusCos6;
    const T cos2PlusCos6 = T{} + kCos2PlusCos6;
    const T tmp0 = d[0] + d[7 * stride];
    const T tmp7 = d[0] - d[7 * stride];
    const T tmp1 = d[1 * stride] + d[6 * stride];
    const T tmp6 = d[1 * stride] - d[6 * stride];
    const T tmp2 = d[2 * stride] + d[5 * stride];
    const T tmp5 = d[2 * stride] - d[5 * stride];
    const T tmp3 = d[3 * stride] + d[4 * stride];
    const T tmp4 = d[3 * stride] - d[4 * stride];

    T tmp10 = tmp0 + tmp3;
    const T tmp13 = tmp0 - tmp3;
    T tmp11 = tmp1 + tmp2;
    T tmp12 = tmp1 - tmp2;

    d[0] = tmp10 + tmp11;
    d[4 * stride] = tmp10 - tmp11;

    const T z1 = (tmp12 + tmp13) * cos4;
    d[2 * stride] = tmp13 + z1;
    d[6 * stride] = tmp13 - z1;

    tmp10 = tmp4 + tmp5;
    tmp11 = tmp5 + tmp6;
    tmp12 = tmp6 + tmp7;

    const T z5 = (tmp10 - tmp12) * cos6;
    const T z2 = cos2MinusCos6 * tmp10 + z5;
    const T z4 = cos2PlusCos6 * tmp12 + z5;
    const T z3 = tmp11 * cos4;

    const T z11 = tmp7 + z3;
    const T z13 = tmp7 - z3;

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
#if defined(__SSE2__)
    // Four rows, then four columns at a time, one in each lane: the same operations on each
    // value as one at a time, so the same results.
    for (int half = 0; half < 2; ++half) {
        float* rows = workspace + 32 * half;
        Four lanes[8];
        for (int k = 0; k < 8; k += 4) {
            __m128 a = _mm_loadu_ps(rows + k);
            __m128 b = _mm_loadu_ps(rows + 8 + k);
            __m128 c = _mm_loadu_ps(rows + 16 + k);
            __m128 d = _mm_loadu_ps(rows + 24 + k);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            lanes[k] = a;
            lanes[k + 1] = b;
            lanes[k + 2] = c;
            lanes[k + 3] = d;
        }
        ForwardDct8(lanes, 1);
        for (int k = 0; k < 8; k += 4) {
            __m128 a = lanes[k];
            __m128 b = lanes[k + 1];
            __m128 c = lanes[k + 2];
            __m128 d = lanes[k + 3];
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(rows + k, a);
            _mm_storeu_ps(rows + 8 + k, b);
            _mm_storeu_ps(rows + 16 + k, c);
            _mm_storeu_ps(rows + 24 + k, d);
        }
    }
    for (int half = 0; half < 2; ++half) {
        Four lanes[8];
        for (int row = 0; row < 8; ++row) {
            lanes[row] = _mm_loadu_ps(workspace + row * 8 + 4 * half);
        }
        ForwardDct8(lanes, 1);
        for (int row = 0; row < 8; ++row) {
            _mm_storeu_ps(workspace + row * 8 + 4 * half, lanes[row]);
        }
    }
#else
    for (int row = 0; row < 8; ++row) {
        ForwardDct8(workspace + row * 8, 1);
    }
    for (int col = 0; col < 8; ++col) {
        ForwardDct8(workspace + col, 8);
    }
#endif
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
                      const FloatDivisors& divisors, McuBlocks& out, unsigned keptLuma) {
    Samples samples;
    ConvertAndDownsample(pixels, pixelsPerRow, samples);
    for (int i = 0; i < 4; ++i) {
        if ((keptLuma >> i & 1u) == 0) {
            CodeBlock(&samples.y[8 * (i / 2)][8 * (i % 2)], 16, divisors.luma,
                      out[static_cast<std::size_t>(i)]);
        }
    }
    CodeBlock(&samples.cb[0][0], 8, divisors.chroma, out[4]);
    CodeBlock(&samples.cr[0][0], 8, divisors.chroma, out[5]);
}

}  // namespace bio
