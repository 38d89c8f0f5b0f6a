#pragma once

// The Huffman-coded segment of a baseline JPEG file, written as libjpeg writes it: each block's
// DC difference and AC runs coded with the file's tables, a 0 byte stuffed after every 0xFF, the
// last byte padded with 1 bits. Besides blocks it takes bits copied from another segment's
// unstuffed bit stream, so that runs of MCUs another file already coded need no coding again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/jpeg/jpeg_ac_symbols.h"

namespace bio {

// A Huffman table as a file's DHT segment gives it: how many codes of each length 1..16
// (lengths[0] unused), then the symbols in code order.
struct HuffmanTable {
    std::array<std::uint8_t, 17> lengths;
    std::array<std::uint8_t, 256> symbols;
};

// Each symbol's code and its length in one word, code << 8 | length, so that coding a symbol
// takes one load; 0 where the table has no code for it.
struct HuffmanCodes {
    std::array<std::uint32_t, 256> entry;
};

// The canonical codes of `table`. Returns false for a table that is not a valid one.
bool MakeHuffmanCodes(const HuffmanTable& table, HuffmanCodes& codes);

// Whether `dc` codes every DC difference of 8-bit samples (categories 0..11) and `ac` every run
// and size (end of block, sixteen zeros, runs 0..15 of sizes 1..10): the writer then never meets
// a symbol the file's tables lack.
bool CodesEverySymbol(const HuffmanCodes& dc, const HuffmanCodes& ac);

class EntropyWriter {
  public:
    // Writes into `out` from byte `at` on, growing it as it needs; the bytes past what it wrote
    // are of no meaning, so that one buffer serves file after file without being cleared.
    EntropyWriter(std::vector<std::uint8_t>& out, std::size_t at);
    EntropyWriter(const EntropyWriter&) = delete;
    EntropyWriter& operator=(const EntropyWriter&) = delete;

    // Room for `blocks` more blocks, whatever their coefficients.
    void ReserveBlocks(std::size_t blocks);

    // A block is its DC coefficient coded against the previous one of its component, `lastDc`
    // (which this updates), then its AC coefficients. The tables must code every symbol
    // (CodesEverySymbol), and every DC difference must lie within ±2047 and every AC
    // coefficient within ±1023, as they do for 8-bit samples; a value outside them sets
    // Overflowed(), and the bits are then of no use.
    void Dc(int value, int& lastDc, const HuffmanCodes& dc);
    void Ac(const AcSymbols& block, const HuffmanCodes& ac);

    // Appends bits [from, to) of `stream` (most significant bit of each byte first; no stuffed
    // bytes), which must have 8 readable bytes past the byte of bit `to`.
    void CopyBits(const std::uint8_t* stream, std::size_t from, std::size_t to);

    // Pads the last byte with 1 bits and writes it. Returns the end of what was written.
    std::size_t Finish();

    // Bits written so far, without padding or stuffed bytes.
    std::size_t BitsWritten() const;
    bool Overflowed() const { return overflowed_; }

    // Where the bits stand: the low 64 - free bits of `pending` wait to be stored at `at`.
    // Copied into locals while a block is coded, so that they stay in registers.
    struct Sink {
        std::uint8_t* at;
        std::uint64_t pending;
        int free;
        std::size_t stuffed;  // zero bytes stuffed so far
    };

  private:
    void Reserve(std::size_t bytes);

    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    Sink sink_;
    bool overflowed_ = false;
};

}  // namespace bio
