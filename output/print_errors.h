#pragma once

#include <stdexcept>

namespace bio {

// A printing failure; what() is the text the user sees.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoDefaultPrinterText =
    "There is no default printer currently selected";
inline constexpr const char* kNotSupportedText = "Operation not supported on selected printer";
inline constexpr const char* kPrinterNotValidText = "Printer selected is not valid";
inline constexpr const char* kPrintingInProgressText = "Printing in progress";

}  // namespace bio
