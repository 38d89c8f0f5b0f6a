#pragma once

#include <QByteArray>
#include <QImage>

#include "chart_file_format.h"

namespace bio {

// The bytes of the chart's file in `format`. Throws std::runtime_error.
QByteArray EncodeChartBytes(const QImage& chart, ChartFileFormat format);

}  // namespace bio
