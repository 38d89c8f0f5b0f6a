#pragma once

#include <QDateTime>
#include <QImage>
#include <optional>
#include <vector>

#include "output/encode_errors.h"

namespace bio {

// Encodes the chart as a PDF file of one page, the page a printer gets: A4 portrait, 1200 device
// pixels per inch, margins of 10 points all round (the printable area Qt's own PDF printer and
// Debian's A4 print queues report, 167 device pixels in), the chart placed by DrawChartOnPage.
// No title and no creator are written. The creation date is `created` to the second, in UTC
// (SetPdfCreationDate), or else the clock's as Qt writes it: with a date given, the same chart
// gives the same bytes.
//
// Throws std::runtime_error("Cannot encode PDF page") when Qt's PDF writer fails (a null image
// among others) and OutOfMemoryError ("Out of memory") when memory runs out.
std::vector<unsigned char> EncodeChartPdfPage(
    const QImage& chart, const std::optional<QDateTime>& created = std::nullopt);

}  // namespace bio
