#include "output/jpeg/jpeg_ac_symbols.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12 warns of the undefined vectors its own AVX-512 intrinsics start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define BIO_AC_SYMBOLS_AVX512 1
#endif

namespace bio {

namespace {

// The natural index of each zigzag position.
constexpr std::array<std::uint8_t, 64> kNaturalOfZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

#if BIO_AC_SYMBOLS_AVX512
#define BIO_AVX512 __attribute__((target("avx512f,avx512bw,avx512cd")))

// The categories of 32 words' magnitudes, as words: 32 minus the leading zeros of each as a
// 32-bit lane.
BIO_AVX512 __m512i CategoriesOf(__m512i magnitudes) {
    const __m512i thirtyTwo = _mm512_set1_epi32(32);
    const __m512i low = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(magnitudes));
    const __m512i high = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(magnitudes, 1));
    const __m256i lowCategories =
        _mm512_cvtepi32_epi16(_mm512_sub_epi32(thirtyTwo, _mm512_lzcnt_epi32(low)));
    const __m256i highCategories =
        _mm512_cvtepi32_epi16(_mm512_sub_epi32(thirtyTwo, _mm512_lzcnt_epi32(high)));
    return _mm512_inserti64x4(_mm512_castsi256_si512(lowCategories), highCategories, 1);
}

// Categories and bits of 32 coefficients in zigzag order, stored from position `first` on;
// returns the mask of those not zero and, in `wide`, of those beyond an AC coefficient's range.
BIO_AVX512 std::uint32_t StoreSymbols(__m512i coefficients, AcSymbols& out, int first,
                                      std::uint32_t& wide) {
    const __m512i categories = CategoriesOf(_mm512_abs_epi16(coefficients));
    // v - 1 for negative v, v otherwise, cut to the category's bits.
    const __m512i ones = _mm512_add_epi16(coefficients, _mm512_srai_epi16(coefficients, 15));
    const __m512i keep =
        _mm512_sub_epi16(_mm512_sllv_epi16(_mm512_set1_epi16(1), categories), _mm512_set1_epi16(1));
    _mm512_storeu_si512(out.bits.data() + first, _mm512_and_si512(ones, keep));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.category.data() + first),
                        _mm512_cvtepi16_epi8(categories));
    wide = _mm512_cmpgt_epi16_mask(categories, _mm512_set1_epi16(kMaxAcCategory));
    return _mm512_test_epi16_mask(coefficients, coefficients);
}

// Two permutes of 32 words from both halves of the block put it in zigzag order.
BIO_AVX512 void AcSymbolsOfAvx512(const std::array<std::int16_t, 64>& natural, AcSymbols& out) {
    alignas(64) static constexpr std::array<std::int16_t, 64> kIndex = [] {
        std::array<std::int16_t, 64> index{};
        for (std::size_t k = 0; k < 64; ++k) {
            index[k] = static_cast<std::int16_t>(kNaturalOfZigzag[k]);
        }
        return index;
    }();
    const __m512i low = _mm512_loadu_si512(natural.data());
    const __m512i high = _mm512_loadu_si512(natural.data() + 32);
    std::uint32_t wideFirst = 0;
    std::uint32_t wideSecond = 0;
    const std::uint64_t first = StoreSymbols(
        _mm512_permutex2var_epi16(low, _mm512_load_si512(kIndex.data()), high), out, 0, wideFirst);
    const std::uint64_t second =
        StoreSymbols(_mm512_permutex2var_epi16(low, _mm512_load_si512(kIndex.data() + 32), high),
                     out, 32, wideSecond);
    out.nonzero = first | second << 32;
    // The DC coefficient has a wider range of its own.
    out.tooWide = ((wideFirst & ~std::uint32_t{1}) | wideSecond) != 0;
}
#endif

using AcSymbolsFunction = void (*)(const std::array<std::int16_t, 64>&, AcSymbols&);

AcSymbolsFunction ChosenAcSymbols() {
#if BIO_AC_SYMBOLS_AVX512
    // GCC's and clang's check also asks whether the system saves the AVX-512 registers.
    if (__builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512cd") != 0) {
        return AcSymbolsOfAvx512;
    }
#endif
    return AcSymbolsOfPortable;
}

}  // namespace

void AcSymbolsOfPortable(const std::array<std::int16_t, 64>& natural, AcSymbols& out) {
    // Zigzag order first, then categories and bits of the coefficients not zero alone: most
    // are zero, and the others' entries are all the coder reads.
    std::array<std::int16_t, 64> zigzag;
    std::uint64_t nonzero = 0;
    for (std::size_t k = 0; k < 64; ++k) {
        zigzag[k] = natural[kNaturalOfZigzag[k]];
        nonzero |= static_cast<std::uint64_t>(zigzag[k] != 0) << k;
    }
    out.nonzero = nonzero;
    int widest = 0;
    for (std::uint64_t left = nonzero & ~std::uint64_t{1}; left != 0; left &= left - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(left));
        const int value = zigzag[k];
        const int category = std::bit_width(static_cast<unsigned>(value < 0 ? -value : value));
        out.category[k] = static_cast<std::uint8_t>(category);
        out.bits[k] = static_cast<std::uint16_t>(
            static_cast<unsigned>(value < 0 ? value - 1 : value) & ((1u << category) - 1));
        widest = category > widest ? category : widest;
    }
    out.tooWide = widest > kMaxAcCategory;
}

void AcSymbolsOf(const std::array<std::int16_t, 64>& natural, AcSymbols& out) {
    static const AcSymbolsFunction chosen = ChosenAcSymbols();
    chosen(natural, out);
}

}  // namespace bio
