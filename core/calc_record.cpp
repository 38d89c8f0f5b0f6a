#include "core/calc_record.h"

#include <limits>

namespace bio {

CalcRecord::CalcRecord() {
    text_.reserve(kNominalCapacity);
}

void CalcRecord::Clear() {
    text_.clear();
    ReadPos = 0;
    periodStart_ = 0;
}

void CalcRecord::AppendText(std::string_view text) {
    text_.append(text);
}

void CalcRecord::AppendCodes(const std::vector<std::uint32_t>& codes) {
    for (std::uint32_t code : codes) {
        text_.push_back(static_cast<char>(static_cast<unsigned char>(code & 0xFFu)));
    }
}

std::uint8_t CalcRecord::ReadChar() {
    // Reading past the end cannot happen for a composed record (it always ends in " #"), but
    // stays harmless: the position still moves so that ReadNumber's step back is consistent.
    const std::size_t pos = ReadPos++;
    if (pos >= text_.size()) {
        return 0;
    }
    return static_cast<std::uint8_t>(text_[pos]);
}

std::int32_t CalcRecord::ReadNumber() {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int32_t value = 0;
    std::uint8_t c = ReadChar();
    while (c >= '0' && c <= '9') {
        const std::int32_t digit = c - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        c = ReadChar();
    }
    --ReadPos;
    return value;
}

void StagingBuffer::StageDigits(std::string_view text) {
    codes_.clear();
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') {
            codes_.push_back(static_cast<unsigned char>(c));
        }
    }
}

void StagingBuffer::StageText(std::string_view text) {
    codes_.clear();
    codes_.reserve(text.size());
    for (char c : text) {
        codes_.push_back(static_cast<unsigned char>(c));
    }
}

}  // namespace bio
