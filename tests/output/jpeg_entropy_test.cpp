// The Huffman stage of the JPEG made from the template's blocks: the symbols of a block, the
// canonical codes of a table, and the bit copies, each against a plain model of the standard.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "output/jpeg/jpeg_ac_symbols.h"
#include "output/jpeg/jpeg_entropy.h"
#include "tests/output/jpeg_annex_k.h"

namespace {

using bio::AcSymbols;
using Natural = std::array<std::int16_t, 64>;

void ExpectSameSymbols(const Natural& block) {
    AcSymbols chosen;
    AcSymbols portable;
    bio::AcSymbolsOf(block, chosen);
    bio::AcSymbolsOfPortable(block, portable);
    EXPECT_EQ(chosen.nonzero, portable.nonzero);
    EXPECT_EQ(chosen.tooWide, portable.tooWide);
    for (std::size_t k = 1; k < 64; ++k) {
        if ((portable.nonzero >> k & 1) != 0) {
            EXPECT_EQ(chosen.category[k], portable.category[k]) << "zigzag " << k;
            EXPECT_EQ(chosen.bits[k], portable.bits[k]) << "zigzag " << k;
        }
    }
}

// On this processor the chosen way may be AVX-512's: it must agree with the portable one on
// every value a coefficient can hold, the edges of each category and of the range above all.
TEST(JpegAcSymbols, TheChosenWayAgreesWithThePortableOne) {
    const std::int16_t edges[] = {0,   1,    -1,   2,     -2,   3,     -3,    127,
                                  128, -128, 1023, -1023, 1024, -1024, 32767, -32768};
    for (const std::int16_t value : edges) {
        for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{63}}) {
            Natural block{};
            block[at] = value;
            SCOPED_TRACE(testing::Message() << value << " at " << at);
            ExpectSameSymbols(block);
        }
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> small(-1100, 1100);
    for (int round = 0; round < 2000; ++round) {
        Natural block{};
        for (auto& coefficient : block) {
            const int choice = static_cast<int>(random() % 4);
            coefficient = static_cast<std::int16_t>(choice == 0   ? 0
                                                    : choice == 1 ? any(random)
                                                                  : small(random));
        }
        ExpectSameSymbols(block);
    }
}

TEST(JpegAcSymbols, CategoriesBitsAndZigzagOrderAreTheStandards) {
    Natural block{};
    block[1] = 5;      // zigzag 1
    block[8] = -3;     // zigzag 2: ones' complement of 3 in 2 bits is 00
    block[16] = -1;    // zigzag 3
    block[63] = 1000;  // zigzag 63
    block[9] = 1024;   // zigzag 4, one bit too wide for baseline
    AcSymbols symbols;
    bio::AcSymbolsOfPortable(block, symbols);
    EXPECT_EQ(symbols.nonzero,
              (1ull << 1) | (1ull << 2) | (1ull << 3) | (1ull << 4) | (1ull << 63));
    EXPECT_EQ(symbols.category[1], 3);
    EXPECT_EQ(symbols.bits[1], 0b101);
    EXPECT_EQ(symbols.category[2], 2);
    EXPECT_EQ(symbols.bits[2], 0b00);
    EXPECT_EQ(symbols.category[3], 1);
    EXPECT_EQ(symbols.bits[3], 0b0);
    EXPECT_EQ(symbols.category[63], 10);
    EXPECT_EQ(symbols.bits[63], 1000);
    EXPECT_TRUE(symbols.tooWide);
    block[9] = 0;
    bio::AcSymbolsOfPortable(block, symbols);
    EXPECT_FALSE(symbols.tooWide);
    block[0] = 2047;  // the DC coefficient is coded against its neighbour: not judged here
    bio::AcSymbolsOfPortable(block, symbols);
    EXPECT_FALSE(symbols.tooWide);
}

// A table as the standard's annex K types it, laid out as a file's DHT segment gives it.
bio::HuffmanTable TableOf(const bio::test::HuffmanTable& annex) {
    bio::HuffmanTable table{};
    std::copy(annex.bits.begin(), annex.bits.end(), table.lengths.begin() + 1);
    std::copy(annex.values.begin(), annex.values.end(), table.symbols.begin());
    return table;
}

// The luminance DC table of the standard (its annex K) and its codes.
TEST(JpegHuffmanCodes, TheStandardLuminanceDcTableGivesItsCodes) {
    const bio::HuffmanTable table = TableOf(bio::test::kAnnexK3LuminanceDc);
    bio::HuffmanCodes codes;
    ASSERT_TRUE(bio::MakeHuffmanCodes(table, codes));
    struct Expected {
        int symbol;
        std::uint32_t code;
        std::uint32_t length;
    };
    for (const Expected& e : {Expected{0, 0b00, 2}, Expected{1, 0b010, 3}, Expected{5, 0b110, 3},
                              Expected{6, 0b1110, 4}, Expected{11, 0b111111110, 9}}) {
        EXPECT_EQ(codes.entry[static_cast<std::size_t>(e.symbol)], e.code << 8 | e.length)
            << "symbol " << e.symbol;
    }
    EXPECT_EQ(codes.entry[12], 0u);
}

TEST(JpegHuffmanCodes, TablesThatAreNoPrefixCodeAreRefused) {
    bio::HuffmanTable tooMany{};
    tooMany.lengths[1] = 3;  // three codes of one bit
    bio::HuffmanCodes codes;
    EXPECT_FALSE(bio::MakeHuffmanCodes(tooMany, codes));
    bio::HuffmanTable twice{};
    twice.lengths[2] = 2;
    twice.symbols[0] = 7;
    twice.symbols[1] = 7;
    EXPECT_FALSE(bio::MakeHuffmanCodes(twice, codes));
}

// The segment a list of bits makes by the standard's rules: most significant bit first, the
// last byte padded with ones, a zero after each 0xff.
std::vector<std::uint8_t> SegmentOf(const std::vector<bool>& bits) {
    std::vector<bool> padded = bits;
    while (padded.size() % 8 != 0) {
        padded.push_back(true);
    }
    std::vector<std::uint8_t> segment;
    for (std::size_t i = 0; i < padded.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            byte = static_cast<std::uint8_t>(byte << 1 | (padded[i + b] ? 1 : 0));
        }
        segment.push_back(byte);
        if (byte == 0xff) {
            segment.push_back(0);
        }
    }
    return segment;
}

// Runs of bits copied from a stream at every alignment, between DC codes that shift them,
// through bytes of 0xff: the writer's segment is the model's.
TEST(JpegEntropyWriter, CopiedBitsAtAnyAlignmentAreStuffedAsTheStandardSays) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> stream(600);
    for (auto& byte : stream) {
        byte = random() % 3 == 0 ? 0xff : static_cast<std::uint8_t>(random());
    }
    const auto bitOf = [&](std::size_t i) { return (stream[i / 8] >> (7 - i % 8) & 1) != 0; };
    stream.resize(stream.size() + 8);  // the copy reads up to 8 bytes past its last bit

    bio::HuffmanTable table{};
    table.lengths[2] = 1;  // category 0 as "00"
    table.lengths[3] = 5;  // categories 1..5 as 010..110
    for (std::uint8_t i = 0; i < 6; ++i) {
        table.symbols[i] = i;
    }
    bio::HuffmanCodes dc;
    ASSERT_TRUE(bio::MakeHuffmanCodes(table, dc));

    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> out(3, 0xaa);  // written after what is already there
        bio::EntropyWriter writer(out, 3);
        std::vector<bool> expected;
        int lastDc = 0;
        while (expected.size() < 3000) {
            if (random() % 2 == 0) {
                // DC difference 1 (category 1, code 010, bit 1) or 0 (code 00).
                const int next = lastDc + static_cast<int>(random() % 2);
                const bool one = next != lastDc;
                writer.Dc(next, lastDc, dc);
                for (const bool bit :
                     one ? std::vector<bool>{0, 1, 0, 1} : std::vector<bool>{0, 0}) {
                    expected.push_back(bit);
                }
            }
            const std::size_t from = random() % 4000;
            const std::size_t to = from + random() % 300;
            writer.CopyBits(stream.data(), from, to);
            for (std::size_t i = from; i < to; ++i) {
                expected.push_back(bitOf(i));
            }
            ASSERT_EQ(writer.BitsWritten(), expected.size());
        }
        const std::size_t end = writer.Finish();
        ASSERT_FALSE(writer.Overflowed());
        const std::vector<std::uint8_t> segment = SegmentOf(expected);
        ASSERT_EQ(std::vector<std::uint8_t>(out.begin() + 3,
                                            out.begin() + static_cast<std::ptrdiff_t>(end)),
                  segment)
            << "round " << round;
        EXPECT_EQ(out[0], 0xaa);
    }
}

}  // namespace
