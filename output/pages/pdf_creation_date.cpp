#include "output/pages/pdf_creation_date.h"

#include <QByteArray>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace bio {

namespace {

constexpr std::string_view kKey = "/CreationDate (";
// "D:YYYYMMDDHHmmSS", then "Z" for UTC or "+HH'mm'" (or "-HH'mm'") for an offset.
constexpr std::size_t kStampLength = 16;
constexpr std::size_t kUtcLength = kStampLength + 1;
constexpr std::size_t kOffsetLength = kStampLength + 7;
// "oooooooooo ggggg n \n": a cross-reference entry as Qt writes it.
constexpr std::size_t kEntryLength = 20;
constexpr std::size_t kOffsetDigits = 10;

using Bytes = std::vector<unsigned char>;

[[noreturn]] void ThrowCannotEncode() {
    throw std::runtime_error("Cannot encode PDF page");
}

std::size_t Find(const Bytes& pdf, std::string_view text, std::size_t from = 0) {
    const auto at = std::search(pdf.begin() + static_cast<std::ptrdiff_t>(from), pdf.end(),
                                text.begin(), text.end());
    return at == pdf.end() ? std::string_view::npos : static_cast<std::size_t>(at - pdf.begin());
}

std::size_t FindLast(const Bytes& pdf, std::string_view text) {
    const auto at = std::find_end(pdf.begin(), pdf.end(), text.begin(), text.end());
    return at == pdf.end() ? std::string_view::npos : static_cast<std::size_t>(at - pdf.begin());
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The number of the digits at `at`, and where they end; npos when there are none.
std::size_t ReadNumber(const Bytes& pdf, std::size_t& at, std::size_t maxDigits) {
    std::size_t value = 0;
    const std::size_t start = at;
    while (at < pdf.size() && IsDigit(pdf[at]) && at - start < maxDigits) {
        value = value * 10 + (pdf[at++] - '0');
    }
    return at == start ? std::string_view::npos : value;
}

void SkipWhitespace(const Bytes& pdf, std::size_t& at) {
    while (at < pdf.size() && (pdf[at] == ' ' || pdf[at] == '\n' || pdf[at] == '\r')) {
        ++at;
    }
}

// Moves every offset of the cross-reference table past `changedAt` by `delta`, the length a
// change at `changedAt` took from the file; the file then reads as before. Throws unless the
// table is one classic table of Qt's form.
void ShiftOffsetsAfter(Bytes& pdf, std::size_t changedAt, std::size_t delta) {
    const std::size_t startxref = FindLast(pdf, "startxref");
    if (startxref == std::string_view::npos) {
        ThrowCannotEncode();
    }
    std::size_t at = startxref + std::string_view("startxref").size();
    SkipWhitespace(pdf, at);
    const std::size_t numberAt = at;
    const std::size_t table = ReadNumber(pdf, at, kOffsetDigits);
    const std::size_t numberEnd = at;
    if (table == std::string_view::npos || table <= changedAt || table + 4 > pdf.size() ||
        std::string_view(reinterpret_cast<const char*>(&pdf[table]), 4) != "xref") {
        ThrowCannotEncode();
    }
    at = table + 4;
    SkipWhitespace(pdf, at);
    const std::size_t first = ReadNumber(pdf, at, kOffsetDigits);
    SkipWhitespace(pdf, at);
    const std::size_t count = ReadNumber(pdf, at, kOffsetDigits);
    SkipWhitespace(pdf, at);
    if (first != 0 || count == std::string_view::npos || at + count * kEntryLength > startxref) {
        ThrowCannotEncode();
    }
    for (std::size_t entry = 0; entry < count; ++entry, at += kEntryLength) {
        std::size_t digits = at;
        const std::size_t offset = ReadNumber(pdf, digits, kOffsetDigits);
        if (offset == std::string_view::npos || digits != at + kOffsetDigits) {
            ThrowCannotEncode();
        }
        if (pdf[at + kEntryLength - 3] != 'n' || offset <= changedAt) {
            continue;
        }
        char text[kOffsetDigits + 1];
        std::snprintf(text, sizeof text, "%010zu", offset - delta);
        std::copy(text, text + kOffsetDigits, pdf.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const std::string moved = std::to_string(table - delta);
    pdf.erase(pdf.begin() + static_cast<std::ptrdiff_t>(numberAt),
              pdf.begin() + static_cast<std::ptrdiff_t>(numberEnd));
    pdf.insert(pdf.begin() + static_cast<std::ptrdiff_t>(numberAt), moved.begin(), moved.end());
}

}  // namespace

void SetPdfCreationDate(Bytes& pdf, const QDateTime& when) {
    const QDateTime utc = when.toTimeZone(QTimeZone::utc());
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        ThrowCannotEncode();
    }
    const std::size_t key = Find(pdf, kKey);
    if (key == std::string_view::npos || Find(pdf, kKey, key + 1) != std::string_view::npos) {
        ThrowCannotEncode();
    }
    const std::size_t value = key + kKey.size();
    const auto endAt = std::find(pdf.begin() + static_cast<std::ptrdiff_t>(value), pdf.end(), ')');
    const auto length = static_cast<std::size_t>(endAt - pdf.begin()) - value;
    const QByteArray date = "D:" + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + 'Z';
    if (endAt == pdf.end() || date.size() != qsizetype(kUtcLength) ||
        (length != kUtcLength && length != kOffsetLength)) {
        ThrowCannotEncode();
    }
    // Always the UTC form: Qt writes an offset only where the local zone has one, and the file
    // must not depend on the zone it was made in.
    if (length != kUtcLength) {
        Bytes shorter = pdf;  // a refused file is left as it was
        ShiftOffsetsAfter(shorter, value, length - kUtcLength);
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(value + kUtcLength),
                      shorter.begin() + static_cast<std::ptrdiff_t>(value + length));
        pdf = std::move(shorter);
    }
    std::copy(date.begin(), date.end(), pdf.begin() + static_cast<std::ptrdiff_t>(value));
}

}  // namespace bio
