#pragma once

#include <QImage>
#include <QRect>
#include <vector>

namespace bio {

// The fixed 640 x 480 chart background, drawn once on first use and never changed.
const QImage& ChartTemplate();

// A fresh, independent copy of the template to draw a chart on.
QImage FreshChartImage();

// An image of the template's size, format and resolution with pixels of its own, every one of
// them written once, for ResetToTemplate to fill (its whole area counting as drawn). Made while
// a thread would only wait, it takes the mapping of a raster's memory (a page fault a 4 KiB
// page) out of the first chart's time. Null when memory runs out.
QImage BlankChartRaster();

// Makes `image` a fresh copy of the template like FreshChartImage, but reuses its pixels when it
// holds a raster of the template's kind of its own: a batch of thousands of charts then draws
// them all on the same memory.
void ResetToTemplate(QImage& image);

// The same for an image on which, since it was last made a copy of the template, only the areas
// in `drawn` were painted: only they are copied back, so that a chart costs the size of its ink
// rather than of the whole raster. `drawn` is emptied.
void ResetToTemplate(QImage& image, std::vector<QRect>& drawn);

}  // namespace bio
