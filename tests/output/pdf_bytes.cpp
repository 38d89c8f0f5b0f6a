#include "tests/output/pdf_bytes.h"

#include <algorithm>
#include <string_view>

namespace bio::test {

std::vector<unsigned char> WithoutCreationDate(std::vector<unsigned char> pdf) {
    constexpr std::string_view kKey = "/CreationDate (";
    const auto key = std::search(pdf.begin(), pdf.end(), kKey.begin(), kKey.end());
    if (key == pdf.end()) {
        return pdf;
    }
    const auto value = key + static_cast<std::ptrdiff_t>(kKey.size());
    std::fill(value, std::find(value, pdf.end(), ')'), '0');
    return pdf;
}

}  // namespace bio::test
