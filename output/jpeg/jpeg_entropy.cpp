#include "output/jpeg/jpeg_entropy.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bio {

namespace {

constexpr int kMaxDcCategory = 11;
constexpr std::uint8_t kEndOfBlock = 0x00;
constexpr std::uint8_t kSixteenZeros = 0xf0;
// The most a block can take: a DC code and its bits, 63 AC codes of 16 bits and their 10.
constexpr std::size_t kMaxBitsPerBlock = (16 + kMaxDcCategory) + 63 * (16 + kMaxAcCategory);

// A coefficient's category (the number of its magnitude's bits) and those bits as JPEG codes
// them: the value itself when positive, its ones' complement when negative.
struct Magnitude {
    int category;
    std::uint32_t bits;
};

inline Magnitude MagnitudeOf(int value) {
    const auto size = static_cast<unsigned>(value < 0 ? -value : value);
    const int category = size == 0 ? 0 : std::bit_width(size);
    const auto bits = static_cast<std::uint32_t>(value < 0 ? value - 1 : value) &
                      ((std::uint32_t{1} << category) - 1);
    return {category, bits};
}

// Whether any byte of `word` is 0xff.
inline bool HasFfByte(std::uint64_t word) {
    const std::uint64_t inverted = ~word;
    return ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
}

using Sink = EntropyWriter::Sink;

inline void StoreWord(Sink& sink, std::uint64_t word) {
    if (!HasFfByte(word)) [[likely]] {
        const std::uint64_t bigEndian =
            std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
        std::memcpy(sink.at, &bigEndian, 8);
        sink.at += 8;
        return;
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(word >> shift);
        *sink.at++ = byte;
        if (byte == 0xff) {
            *sink.at++ = 0;
            ++sink.stuffed;
        }
    }
}

// `length` bits (at most 58) whose value is `code`. A branch where the word fills, once in
// several codes: a branch-free sink that stores after every code measured slower, its every
// code waiting for the one before.
inline void Put(Sink& sink, std::uint64_t code, int length) {
    if (length < sink.free) {
        sink.pending = (sink.pending << length) | code;
        sink.free -= length;
        return;
    }
    // The word fills: its free bits take the code's first ones, the rest wait.
    const int rest = length - sink.free;
    StoreWord(sink, (sink.pending << sink.free) | (code >> rest));
    sink.pending = code;
    sink.free = 64 - rest;
}

// A symbol's code followed by `category` bits of value.
inline void PutSymbol(Sink& sink, std::uint32_t entry, int category, std::uint32_t bits) {
    Put(sink, std::uint64_t{entry >> 8} << category | bits,
        static_cast<int>(entry & 0xff) + category);
}

}  // namespace

bool MakeHuffmanCodes(const HuffmanTable& table, HuffmanCodes& codes) {
    codes.entry.fill(0);
    // Codes of each length in turn, counting up, one bit longer at each new length.
    std::uint32_t code = 0;
    std::size_t symbol = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.lengths[static_cast<std::size_t>(length)]; ++i) {
            if (symbol >= table.symbols.size() || code >= (std::uint32_t{1} << length)) {
                return false;
            }
            const std::uint8_t value = table.symbols[symbol++];
            if (codes.entry[value] != 0) {
                return false;  // a symbol given twice
            }
            codes.entry[value] = code++ << 8 | static_cast<std::uint32_t>(length);
        }
        code <<= 1;
    }
    return true;
}

bool CodesEverySymbol(const HuffmanCodes& dc, const HuffmanCodes& ac) {
    for (int category = 0; category <= kMaxDcCategory; ++category) {
        if (dc.entry[static_cast<std::size_t>(category)] == 0) {
            return false;
        }
    }
    if (ac.entry[kEndOfBlock] == 0 || ac.entry[kSixteenZeros] == 0) {
        return false;
    }
    for (int run = 0; run < 16; ++run) {
        for (int category = 1; category <= kMaxAcCategory; ++category) {
            if (ac.entry[static_cast<std::size_t>(run << 4 | category)] == 0) {
                return false;
            }
        }
    }
    return true;
}

EntropyWriter::EntropyWriter(std::vector<std::uint8_t>& out, std::size_t at)
    : out_(out), start_(at), sink_{nullptr, 0, 64, 0} {
    if (out_.size() < at) {
        out_.resize(at);
    }
    sink_.at = out_.data() + at;
}

std::size_t EntropyWriter::BitsWritten() const {
    const auto bytes = static_cast<std::size_t>(sink_.at - out_.data()) - start_ - sink_.stuffed;
    return 8 * bytes + static_cast<std::size_t>(64 - sink_.free);
}

void EntropyWriter::Reserve(std::size_t bytes) {
    const auto used = static_cast<std::size_t>(sink_.at - out_.data());
    if (out_.size() - used < bytes) {
        out_.resize(std::max(2 * out_.size(), used + bytes));
        sink_.at = out_.data() + used;
    }
}

void EntropyWriter::ReserveBlocks(std::size_t blocks) {
    // Every byte may need a stuffed one after it, and one word may wait in the accumulator.
    Reserve(2 * (blocks * kMaxBitsPerBlock / 8 + 16));
}

void EntropyWriter::Dc(int value, int& lastDc, const HuffmanCodes& dc) {
    const Magnitude difference = MagnitudeOf(value - lastDc);
    lastDc = value;
    Reserve(16);
    if (difference.category > kMaxDcCategory) {
        overflowed_ = true;
        return;
    }
    PutSymbol(sink_, dc.entry[static_cast<std::size_t>(difference.category)], difference.category,
              difference.bits);
}

void EntropyWriter::Ac(const AcSymbols& block, const HuffmanCodes& ac) {
    Sink sink = sink_;
    std::uint64_t nonzero = block.nonzero & ~std::uint64_t{1};
    int last = 0;
    while (nonzero != 0) {
        const int k = std::countr_zero(nonzero);
        nonzero &= nonzero - 1;
        int run = k - last - 1;
        last = k;
        for (; run > 15; run -= 16) {
            PutSymbol(sink, ac.entry[kSixteenZeros], 0, 0);
        }
        const int category = block.category[static_cast<std::size_t>(k)];
        PutSymbol(sink, ac.entry[static_cast<std::size_t>(run << 4 | category) & 0xff], category,
                  block.bits[static_cast<std::size_t>(k)]);
    }
    if (last != 63) {
        PutSymbol(sink, ac.entry[kEndOfBlock], 0, 0);
    }
    overflowed_ = overflowed_ || block.tooWide;
    sink_ = sink;
}

void EntropyWriter::CopyBits(const std::uint8_t* stream, std::size_t from, std::size_t to) {
    constexpr int kChunk = 56;
    Reserve(2 * ((to - from) / 8 + 16));
    Sink sink = sink_;
    while (from < to) {
        std::uint64_t word;
        std::memcpy(&word, stream + from / 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        // The 56 bits from `from` on, at the top of the word after the shift, then at its bottom.
        const auto taken = static_cast<int>(std::min<std::size_t>(kChunk, to - from));
        const std::uint64_t chunk = (word << (from % 8)) >> (64 - kChunk);
        Put(sink, chunk >> (kChunk - taken), taken);
        from += static_cast<std::size_t>(taken);
    }
    sink_ = sink;
}

std::size_t EntropyWriter::Finish() {
    Reserve(32);
    Sink sink = sink_;
    const int held = 64 - sink.free;
    if (held % 8 != 0) {
        const int padding = 8 - held % 8;
        Put(sink, (std::uint64_t{1} << padding) - 1, padding);
    }
    for (int left = 64 - sink.free; left > 0; left -= 8) {
        const auto byte = static_cast<std::uint8_t>(sink.pending >> (left - 8));
        *sink.at++ = byte;
        if (byte == 0xff) {
            *sink.at++ = 0;
            ++sink.stuffed;
        }
    }
    sink.free = 64;
    sink_ = sink;
    return static_cast<std::size_t>(sink.at - out_.data());
}

}  // namespace bio
