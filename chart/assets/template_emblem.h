#pragma once

#include <QImage>

namespace bio {

// The yin-yang disc in the top-right corner of the template, radius 15 around (624, 15).
void DrawEmblem(QImage& image);

}  // namespace bio
