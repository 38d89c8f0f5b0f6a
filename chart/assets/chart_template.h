#pragma once

#include <QImage>

namespace bio {

// The fixed 640 x 480 chart background, drawn once on first use and never changed.
const QImage& ChartTemplate();

// A fresh, independent copy of the template to draw a chart on.
QImage FreshChartImage();

}  // namespace bio
