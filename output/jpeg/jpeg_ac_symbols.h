#pragma once

#include <array>
#include <cstdint>

namespace bio {

// The widest AC coefficient baseline JPEG codes: ±1023, ten bits.
constexpr int kMaxAcCategory = 10;

// What the Huffman coder needs of a block's AC coefficients, worked out for all of them at
// once: in zigzag order, which are not zero, and of each its category (the number of bits of
// its magnitude) and those bits as JPEG writes them (the value when positive, its ones'
// complement when negative). The entries of the DC coefficient and of those that are zero are
// of no meaning.
struct AcSymbols {
    std::uint64_t nonzero;  // bit k: zigzag coefficient k (DC included) is not zero
    bool tooWide;           // an AC coefficient beyond kMaxAcCategory's bits
    std::array<std::uint8_t, 64> category;
    std::array<std::uint16_t, 64> bits;
};

// From a block in natural (row-major) order, as libjpeg holds it. With AVX-512 where the
// processor has it, a few dozen instructions for the block; elsewhere one coefficient at a time.
void AcSymbolsOf(const std::array<std::int16_t, 64>& natural, AcSymbols& out);

// The one-at-a-time way, which gives the same, for tests on any processor.
void AcSymbolsOfPortable(const std::array<std::int16_t, 64>& natural, AcSymbols& out);

}  // namespace bio
