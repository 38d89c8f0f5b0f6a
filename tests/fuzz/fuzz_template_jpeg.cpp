// Random drawing over the template, recorded as the canvas records it, through both JPEG routes:
// the file made from the template's blocks must be the direct encode's, byte for byte. One
// raster is reused from input to input, put back where the last one drew, as a batch does.
#include "tests/fuzz/fuzz_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "chart/assets/chart_template.h"
#include "output/jpeg/jpeg_export.h"
#include "output/jpeg/template_jpeg.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

// Each eight bytes of the input draw one area: its kind, place, size and colour. Areas may
// reach past the image; what is recorded is what the canvas would record, clipped.
void Draw(const std::uint8_t* op, QImage& raster, std::vector<QRect>& drawn) {
    const int kind = op[0] % 4;
    const int x = ((op[1] << 8) | op[2]) % 768 - 64;
    const int y = ((op[3] << 8) | op[4]) % 608 - 64;
    const int w = 1 + op[5] % 64;
    const int h = 1 + op[6] % 48;
    std::uint32_t seed = 0x9e3779b9u * (op[7] + 1u);
    const QRgb flat = 0xff000000u | (op[7] * 0x010305u & 0xffffffu);
    const QRect area = QRect(x, y, w, h).intersected(raster.rect());
    if (area.isEmpty()) {
        return;
    }
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(raster.scanLine(row));
        for (int col = area.left(); col <= area.right(); ++col) {
            seed = seed * 1664525u + 1013904223u;
            switch (kind) {
                case 0:  // flat ink
                    line[col] = flat;
                    break;
                case 1:  // any colour in every pixel
                    line[col] = 0xff000000u | (seed >> 8);
                    break;
                case 2:  // sparse ink, as text leaves it
                    if ((seed >> 28) < 4) {
                        line[col] = flat;
                    }
                    break;
                default:  // painted with what was there: drawn on, yet unchanged
                    break;
            }
        }
    }
    drawn.push_back(area);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QImage raster = bio::FreshChartImage();
    static std::vector<QRect> drawn;
    bio::ResetToTemplate(raster, drawn);
    for (std::size_t i = 0; i + 8 <= size && drawn.size() < 64; i += 8) {
        Draw(data + i, raster, drawn);
    }
    const std::vector<unsigned char> direct = bio::EncodeChartJpeg(raster);
    bio::fuzz::Check(bio::EncodeDrawnChartJpeg(raster, drawn) == direct);
    if (bio::ChartJpegRouteInUse() == bio::ChartJpegRoute::kTemplateBlocks) {
        bio::fuzz::Check(bio::EncodeOverTemplateUnchecked(raster, drawn) == direct);
    }
    return 0;
}
