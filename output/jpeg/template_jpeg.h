#pragma once

#include <QImage>
#include <QRect>
#include <vector>

namespace bio {

// A chart's JPEG file made from the template's own file: a chart differs from the template
// (ChartTemplate) only where it was drawn on, and JPEG codes each 16 x 16 MCU from its own
// pixels, so only the MCUs the drawing changed are transformed, quantised and Huffman-coded;
// for every run of the others the template's coded bits are copied, with only the DC
// differences that start a run coded again. The bytes are always those of
// EncodeChartJpeg(chart): where this process cannot make them so (the check at first use finds
// a libjpeg that rounds, transforms or codes otherwise), every chart takes the direct encode.

// The MCUs touched by the areas `drawn`, in row order, for a `width` x `height` image whose
// sides are multiples of 16: MCU (column, row) is row * (width / 16) + column.
std::vector<int> DirtyMcusOf(const std::vector<QRect>& drawn, int width, int height);

// EncodeChartJpeg(chart), for a chart that was a copy of the template on which only the areas
// in `drawn` were painted since. Any other image is encoded directly, and so is the first
// chart of a process, which the route's start would cost more than it saves. Throws as
// EncodeChartJpeg.
std::vector<unsigned char> EncodeDrawnChartJpeg(const QImage& chart,
                                                const std::vector<QRect>& drawn);

enum class ChartJpegRoute { kTemplateBlocks, kDirectEncode };

// The route this process takes, decided by the check at its first use: a chart-like probe drawn
// on the template, encoded both ways, must give the same bytes.
ChartJpegRoute ChartJpegRouteInUse();

// The template route without the check at first use, for the tests that compare the two
// routes. Throws as EncodeChartJpeg, and std::invalid_argument for an image that is not the
// template's size and format.
std::vector<unsigned char> EncodeOverTemplateUnchecked(const QImage& chart,
                                                       const std::vector<QRect>& drawn);

}  // namespace bio
