#include "chart/assets/chart_template.h"

#include <QRgb>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "chart/assets/template_emblem.h"
#include "chart/assets/template_lettering.h"
#include "chart/chart_colors.h"
#include "chart/chart_geometry.h"

namespace bio {

namespace {

// Both ends inclusive. Written straight into the rows: QImage::setPixel costs tens of
// instructions a pixel, and the template is drawn at every start.
void HorizontalLine(QImage& image, int x1, int x2, int y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + x1, row + x2 + 1, kBlack);
}

void VerticalLine(QImage& image, int x, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) {
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = kBlack;
    }
}

void DrawAxes(QImage& image) {
    HorizontalLine(image, 0, kHeaderRuleRight, kHeaderRuleY1);
    HorizontalLine(image, 0, kHeaderRuleRight, kHeaderRuleY2);

    VerticalLine(image, kCurveLeft, kValueAxisTop, kValueAxisBottom);
    for (int step = 1; step <= kCurveAmplitude; ++step) {
        HorizontalLine(image, kCurveLeft - 2, kCurveLeft + 2, kCurveMidY - kCurveUnit * step);
        HorizontalLine(image, kCurveLeft - 2, kCurveLeft + 2, kCurveMidY + kCurveUnit * step);
    }
    HorizontalLine(image, 0, kChartWidth - 1, kCurveMidY);
    for (int day = 1; day <= kMaxDaysInMonth; ++day) {
        const int reach = day % 10 == 0 ? 3 : 2;
        VerticalLine(image, DayX(day), kCurveMidY - reach, kCurveMidY + reach);
    }
}

void DrawArrows(QImage& image) {
    // Up: tip (15, 140), barbs widening to (12, 148) and (18, 148).
    VerticalLine(image, 15, 140, 169);
    // Down: tip (15, 291), barbs widening to (12, 283) and (18, 283).
    VerticalLine(image, 15, 263, 291);
    for (const auto& [offset, upRows, downRows] :
         {std::tuple{1, std::pair{142, 143}, std::pair{287, 289}},
          std::tuple{2, std::pair{144, 146}, std::pair{285, 286}},
          std::tuple{3, std::pair{147, 148}, std::pair{283, 284}}}) {
        for (const int x : {15 - offset, 15 + offset}) {
            VerticalLine(image, x, upRows.first, upRows.second);
            VerticalLine(image, x, downRows.first, downRows.second);
        }
    }
    // Right: tip (629, 222), barbs back to (619, 219) and (619, 225).
    HorizontalLine(image, 604, 629, 222);
    HorizontalLine(image, 624, 627, 221);
    HorizontalLine(image, 621, 623, 220);
    HorizontalLine(image, 619, 620, 219);
    HorizontalLine(image, 625, 627, 223);
    HorizontalLine(image, 621, 624, 224);
    HorizontalLine(image, 619, 620, 225);
}

void DrawTableGrid(QImage& image) {
    for (int line = 0; TableRowLineY(line) <= kTableBottom; ++line) {
        HorizontalLine(image, 0, kTableRight, TableRowLineY(line));
    }
    VerticalLine(image, 0, kTableTop, kTableBottom);
    for (int line = 0; line <= kMaxDaysInMonth; ++line) {
        VerticalLine(image, TableColumnLineX(line), kTableTop, kTableBottom);
    }
}

void DrawLabels(QImage& image) {
    struct Label {
        std::string_view text;
        QRgb color;
        int x;
        int baseline;
    };
    for (const Label& label : {
             Label{"Spracovane dna:", kMaroon, 31, 49},
             Label{"den zivota", kMaroon, 451, 49},
             Label{"Obdobie:", kMaroon, 31, 73},
             Label{"- fyzicky cyklus", kLightBlue, 395, 73},
             Label{"- emocionalny cyklus", kCurveGreen, 395, 89},
             Label{"- intelektualny cyklus", kLightRed, 395, 105},
             Label{"+9", kBlack, 8, 128},
             Label{"-9", kBlack, 8, 308},
             Label{"dni", kBlack, 606, 234},
             Label{"den", kBlack, 9, 364},
             Label{"f.c.", kLightBlue, 5, 384},
             Label{"e.c.", kCurveGreen, 5, 404},
             Label{"i.c.", kLightRed, 5, 424},
         }) {
        DrawLettering(image, label.x, label.baseline, label.text, label.color);
    }
    // The day scale under the zero line, each number centred on its tick.
    for (const int day : {1, 5, 10, 15, 20, 25, 30}) {
        const std::string text = std::to_string(day);
        DrawLettering(image, DayX(day) - (text.size() == 1 ? 3 : 7), 230, text, kBlack);
    }
    // The day numbers of the table header, right-aligned in their columns.
    for (int day = 1; day <= kMaxDaysInMonth; ++day) {
        const std::string text = std::to_string(day);
        DrawLettering(image,
                      TableColumnLineX(day) - kLetteringCellWidth * static_cast<int>(text.size()),
                      364, text, kBlack);
    }
}

// White paper of the chart's size at 96 pixels per inch; null when memory runs out.
QImage WhiteRaster() {
    QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
    image.fill(kWhite);  // a null image fills nothing
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

QImage DrawTemplate() {
    QImage image = WhiteRaster();
    if (image.isNull()) {
        // Qt gives a null image when memory runs out; its rows are written directly below.
        throw std::bad_alloc();
    }
    DrawAxes(image);
    DrawArrows(image);
    DrawTableGrid(image);
    DrawEmblem(image);
    DrawLabels(image);
    return image;
}

}  // namespace

const QImage& ChartTemplate() {
    static const QImage image = DrawTemplate();
    return image;
}

QImage FreshChartImage() {
    return ChartTemplate();
}

QImage BlankChartRaster() {
    return WhiteRaster();
}

namespace {

// Whether `image` holds pixels of its own laid out as the template's.
bool IsOwnTemplateRaster(const QImage& image, const QImage& plain) {
    return image.isDetached() && image.size() == plain.size() && image.format() == plain.format() &&
           image.bytesPerLine() == plain.bytesPerLine();
}

}  // namespace

void ResetToTemplate(QImage& image) {
    const QImage& plain = ChartTemplate();
    if (IsOwnTemplateRaster(image, plain)) {
        std::memcpy(image.bits(), plain.constBits(), static_cast<std::size_t>(plain.sizeInBytes()));
        return;
    }
    image = plain;
}

void ResetToTemplate(QImage& image, std::vector<QRect>& drawn) {
    const QImage& plain = ChartTemplate();
    if (!IsOwnTemplateRaster(image, plain)) {
        drawn.clear();
        image = plain;
        return;
    }
    const QRect bounds = plain.rect();
    uchar* const bits = image.bits();
    const uchar* const source = plain.constBits();
    const qsizetype stride = plain.bytesPerLine();
    constexpr qsizetype kPixel = 4;
    for (const QRect& area : drawn) {
        const QRect clipped = area.intersected(bounds);
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            const qsizetype offset = y * stride + clipped.left() * kPixel;
            std::memcpy(bits + offset, source + offset,
                        static_cast<std::size_t>(clipped.width() * kPixel));
        }
    }
    drawn.clear();
}

}  // namespace bio
