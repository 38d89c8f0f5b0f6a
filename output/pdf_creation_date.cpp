#include "output/pdf_creation_date.h"

#include <QByteArray>
#include <QTimeZone>
#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace bio {

namespace {

constexpr std::string_view kKey = "/CreationDate (";
// "D:YYYYMMDDHHmmSS", then "Z" for UTC or "+HH'mm'" (or "-HH'mm'") for an offset.
constexpr std::size_t kStampLength = 16;
constexpr std::size_t kUtcLength = kStampLength + 1;
constexpr std::size_t kOffsetLength = kStampLength + 7;

[[noreturn]] void ThrowCannotEncode() {
    throw std::runtime_error("Cannot encode PDF page");
}

}  // namespace

void SetPdfCreationDate(std::vector<unsigned char>& pdf, const QDateTime& when) {
    const QDateTime utc = when.toTimeZone(QTimeZone::utc());
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        ThrowCannotEncode();
    }
    const auto key = std::search(pdf.begin(), pdf.end(), kKey.begin(), kKey.end());
    if (key == pdf.end() ||
        std::search(key + 1, pdf.end(), kKey.begin(), kKey.end()) != pdf.end()) {
        ThrowCannotEncode();
    }
    const auto value = key + static_cast<std::ptrdiff_t>(kKey.size());
    const auto end = std::find(value, pdf.end(), ')');
    const auto length = static_cast<std::size_t>(end - value);
    QByteArray date = "D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (end == pdf.end() || date.size() != qsizetype(kStampLength) ||
        (length != kUtcLength && length != kOffsetLength)) {
        ThrowCannotEncode();
    }
    date += length == kUtcLength ? "Z" : "+00'00'";
    std::copy(date.begin(), date.end(), value);
}

}  // namespace bio
