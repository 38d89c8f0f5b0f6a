#include "chart/assets/template_emblem.h"

#include <QRgb>
#include <utility>

namespace bio {

namespace {

constexpr int kCentreX = 624;
constexpr int kCentreY = 15;
constexpr QRgb kInk = 0xff000000;
constexpr QRgb kPaper = 0xffffffff;

// Squared distances, so that the half-pixel bounds are exact: d within 14.5..15.5 is
// 210.25 <= d^2 <= 240.25, and so on.
int SquaredDistance(int x, int y, int cx, int cy) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

}  // namespace

void DrawEmblem(QImage& image) {
    for (int y = kCentreY - 16; y <= kCentreY + 16; ++y) {
        for (int x = kCentreX - 16; x <= kCentreX + 16; ++x) {
            if (!image.rect().contains(x, y)) {
                continue;
            }
            const int d2 = SquaredDistance(x, y, kCentreX, kCentreY);
            if (d2 >= 211 && d2 <= 240) {
                image.setPixel(x, y, kInk);  // the outline
            } else if (d2 <= 210) {
                const bool lowerHalf = y >= kCentreY;
                const bool blackBulge = SquaredDistance(x, y, 617, kCentreY) <= 56;  // 7.5
                const bool whiteBulge = SquaredDistance(x, y, 631, kCentreY) <= 42;  // 6.5
                image.setPixel(x, y, (lowerHalf || blackBulge) && !whiteBulge ? kInk : kPaper);
            }
        }
    }
    // The eyes: a plus of five pixels in each bulge, in the other half's colour.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        image.setPixel(617 + dx, kCentreY + dy, kPaper);
        image.setPixel(631 + dx, kCentreY + dy, kInk);
    }
}

}  // namespace bio
