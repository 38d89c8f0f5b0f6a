#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bio {

// Raised when a field text is not a whole number; what() is the user-facing message.
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(std::string_view text);
};

// Converts a field text to a signed 32-bit integer: leading blanks, then either an optional sign
// and decimal digits within the 32-bit range, or "$", "x", "X", "0x", "0X" and at most eight
// significant hexadecimal digits taken as a two's-complement pattern. Nothing may follow.
// Throws ConversionError otherwise.
std::int32_t TextToInt(std::string_view text);

// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);

}  // namespace bio
