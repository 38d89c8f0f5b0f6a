#include "tests/output/print_test_image.h"

#include <array>

namespace bio::test {

namespace {

constexpr int BlockColumns = ImageWidth / BlockSize;
constexpr int BlockRows = ImageHeight / BlockSize;

// Far apart from each other, from white and from black, so any blending would show.
constexpr std::array<QRgb, BlockColumns* BlockRows> Colours = {
    0xffc80000, 0xff00a000, 0xff0000c8, 0xffc8c800, 0xff00c8c8, 0xffc800c8,
    0xffff8000, 0xff8000ff, 0xff008080, 0xff808000, 0xff804000, 0xff606060,
};

}  // namespace

QRgb BlockColour(int blockColumn, int blockRow) {
    return Colours[static_cast<std::size_t>(blockRow * BlockColumns + blockColumn)];
}

QRgb LineColour() {
    return 0xff000000;
}

QImage PlacementImage(QImage::Format format) {
    QImage image(ImageWidth, ImageHeight, QImage::Format_Indexed8);
    QList<QRgb> palette(Colours.begin(), Colours.end());
    palette.append(LineColour());
    image.setColorTable(palette);
    const int line = static_cast<int>(palette.size()) - 1;
    for (int y = 0; y < ImageHeight; ++y) {
        for (int x = 0; x < ImageWidth; ++x) {
            const bool onLine = x == LineColumn || y == LineRow;
            image.setPixel(
                x, y,
                static_cast<uint>(onLine ? line : (y / BlockSize) * BlockColumns + x / BlockSize));
        }
    }
    return format == QImage::Format_Indexed8 ? image : image.convertToFormat(format);
}

}  // namespace bio::test
