#include "chart_template.h"

namespace bio {

// Placeholder until the template lands: a white raster.
const QImage& ChartTemplate() {
    static const QImage image = [] {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    }();
    return image;
}

QImage FreshChartImage() { return ChartTemplate(); }

}  // namespace bio
