#include "core/text_to_int.h"

#include <limits>

namespace bio {

namespace {

std::string ConversionMessage(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 32);
    message.push_back('\'');
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the hexadecimal prefix at the start of `rest`, or 0 when there is none.
std::size_t HexPrefixLength(std::string_view rest) {
    if (rest.empty()) {
        return 0;
    }
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
        return 1;
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return 2;
    }
    return 0;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(ConversionMessage(text)) {}

std::int32_t TextToInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    std::string_view rest = text.substr(pos);

    if (const std::size_t prefix = HexPrefixLength(rest); prefix > 0) {
        std::string_view digits = rest.substr(prefix);
        if (digits.empty()) {
            throw ConversionError(text);
        }
        std::uint32_t pattern = 0;
        int significant = 0;
        for (char c : digits) {
            const int value = HexDigitValue(c);
            if (value < 0) {
                throw ConversionError(text);
            }
            if (significant > 0 || value != 0) {
                if (++significant > 8) {
                    throw ConversionError(text);
                }
            }
            pattern = (pattern << 4) | static_cast<std::uint32_t>(value);
        }
        return static_cast<std::int32_t>(pattern);
    }

    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        throw ConversionError(text);
    }
    // The magnitude may reach 2^31 so that the most negative value fits.
    constexpr std::int64_t kLimit =
        -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
    std::int64_t magnitude = 0;
    for (char c : rest) {
        if (!IsDecimalDigit(c)) {
            throw ConversionError(text);
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit) {
            throw ConversionError(text);
        }
    }
    if (!negative && magnitude > std::numeric_limits<std::int32_t>::max()) {
        throw ConversionError(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace bio
