#include "output/template_jpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "chart/assets/chart_template.h"
#include "output/encode_errors.h"
#include "output/jpeg_coefficients.h"
#include "output/jpeg_export.h"
#include "output/jpeg_mcu_blocks.h"

namespace bio {

namespace {

constexpr int kMcuSide = 16;

// The blocks of the three components laid out as libjpeg lays them out, with row pointers.
class Planes {
  public:
    Planes(int mcuColumns, int mcuRows) : mcuColumns_(mcuColumns), mcuRows_(mcuRows) {
        const auto columns = static_cast<unsigned>(mcuColumns);
        const auto rows = static_cast<unsigned>(mcuRows);
        Make(0, 2 * columns, 2 * rows);
        Make(1, columns, rows);
        Make(2, columns, rows);
    }
    Planes(const Planes& other) : Planes(other.mcuColumns_, other.mcuRows_) {
        for (std::size_t ci = 0; ci < 3; ++ci) {
            blocks_[ci] = other.blocks_[ci];
        }
    }
    Planes& operator=(const Planes&) = delete;

    const CoefficientPlanes& View() const { return view_; }

    // Block `which` of MCU `index`: its four luminance blocks left to right, top to bottom,
    // then Cb and Cr, as McuBlocks holds them.
    JpegBlock& BlockOf(int index, int which) {
        const auto mx = static_cast<std::size_t>(index % mcuColumns_);
        const auto my = static_cast<std::size_t>(index / mcuColumns_);
        if (which < 4) {
            const std::size_t lumaWidth = 2 * static_cast<std::size_t>(mcuColumns_);
            return blocks_[0][(2 * my + static_cast<std::size_t>(which / 2)) * lumaWidth + 2 * mx +
                              static_cast<std::size_t>(which % 2)];
        }
        return blocks_[static_cast<std::size_t>(which - 3)]
                      [my * static_cast<std::size_t>(mcuColumns_) + mx];
    }
    const JpegBlock& BlockOf(int index, int which) const {
        return const_cast<Planes*>(this)->BlockOf(index, which);
    }

  private:
    void Make(std::size_t ci, unsigned width, unsigned height) {
        blocks_[ci].assign(static_cast<std::size_t>(width) * height, JpegBlock{});
        rows_[ci].resize(height);
        for (unsigned y = 0; y < height; ++y) {
            rows_[ci][y] = blocks_[ci].data() + static_cast<std::size_t>(y) * width;
        }
        view_[ci] = CoefficientPlane{rows_[ci].data(), width, height};
    }

    int mcuColumns_;
    int mcuRows_;
    std::vector<JpegBlock> blocks_[3];
    std::vector<JpegBlock*> rows_[3];
    CoefficientPlanes view_{};
};

// What every chart shares: the template's coefficients and the quantisation steps.
struct TemplateCoefficients {
    Planes planes;
    FloatDivisors divisors;
    int width;
    int height;
};

std::unique_ptr<const TemplateCoefficients> ReadTemplateCoefficients() {
    const QImage& plain = ChartTemplate();
    const std::vector<unsigned char> file = EncodeChartJpeg(plain);
    auto made = std::make_unique<TemplateCoefficients>(
        TemplateCoefficients{Planes(plain.width() / kMcuSide, plain.height() / kMcuSide),
                             FloatDivisors{}, plain.width(), plain.height()});
    const CoefficientsRead read =
        ReadChartCoefficients(file.data(), file.size(), made->planes.View());
    if (read.failed) {
        if (read.msgCode == 0) {
            throw std::runtime_error("the template's file is not laid out as a chart file");
        }
        ThrowJpegFailure(read.msgCode);
    }
    made->divisors = DivisorsOf(read.lumaTable, read.chromaTable);
    return made;
}

const TemplateCoefficients& TheTemplate() {
    // Made once, by whichever thread comes first; a failure is thrown again at the next call.
    static const std::unique_ptr<const TemplateCoefficients> coefficients =
        ReadTemplateCoefficients();
    return *coefficients;
}

bool IsTemplateShaped(const QImage& chart) {
    const QImage& plain = ChartTemplate();
    return chart.format() == QImage::Format_RGB32 && chart.size() == plain.size() &&
           plain.width() % kMcuSide == 0 && plain.height() % kMcuSide == 0;
}

// A thread's own copy of the template's planes, which a chart's MCUs are patched into and
// restored from, and the output buffer, both kept from one chart to the next.
struct Workspace {
    explicit Workspace(const TemplateCoefficients& plain) : planes(plain.planes) {}
    ~Workspace() { std::free(buffer.data); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    Planes planes;
    KeptBuffer buffer;
};

Workspace& ThreadWorkspace(const TemplateCoefficients& plain) {
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace) {
        workspace = std::make_unique<Workspace>(plain);
    }
    return *workspace;
}

// Puts the template's blocks back into the MCUs a chart patched, also when its write failed.
class RestoreMcus {
  public:
    RestoreMcus(Planes& planes, const Planes& plain, const std::vector<int>& mcus)
        : planes_(planes), plain_(plain), mcus_(mcus) {}
    ~RestoreMcus() {
        for (const int index : mcus_) {
            for (int which = 0; which < 6; ++which) {
                planes_.BlockOf(index, which) = plain_.BlockOf(index, which);
            }
        }
    }
    RestoreMcus(const RestoreMcus&) = delete;
    RestoreMcus& operator=(const RestoreMcus&) = delete;

  private:
    Planes& planes_;
    const Planes& plain_;
    const std::vector<int>& mcus_;
};

// Whether two MCUs have the same 16 x 16 pixels.
bool SamePixels(const std::uint32_t* a, std::ptrdiff_t aPerRow, const std::uint32_t* b,
                std::ptrdiff_t bPerRow) {
    for (int row = 0; row < kMcuSide; ++row) {
        if (std::memcmp(a + row * aPerRow, b + row * bPerRow, kMcuSide * sizeof *a) != 0) {
            return false;
        }
    }
    return true;
}

std::vector<unsigned char> EncodeOverTemplate(const QImage& chart,
                                              const std::vector<QRect>& drawn) {
    const TemplateCoefficients& plain = TheTemplate();
    Workspace& workspace = ThreadWorkspace(plain);
    const std::vector<int> dirty = DirtyMcusOf(drawn, plain.width, plain.height);
    const RestoreMcus restore(workspace.planes, plain.planes, dirty);
    const auto* bits = reinterpret_cast<const std::uint32_t*>(chart.constBits());
    const std::ptrdiff_t pixelsPerRow = chart.bytesPerLine() / 4;
    const int mcuColumns = plain.width / kMcuSide;
    const QImage& plainImage = ChartTemplate();
    const auto* plainBits = reinterpret_cast<const std::uint32_t*>(plainImage.constBits());
    const std::ptrdiff_t plainPerRow = plainImage.bytesPerLine() / 4;
    McuBlocks blocks;
    for (const int index : dirty) {
        const std::ptrdiff_t x = (index % mcuColumns) * kMcuSide;
        const std::ptrdiff_t y = (index / mcuColumns) * kMcuSide;
        if (SamePixels(bits + y * pixelsPerRow + x, pixelsPerRow, plainBits + y * plainPerRow + x,
                       plainPerRow)) {
            continue;  // drawn on, yet as the template was: its blocks stand
        }
        ComputeMcuBlocks(bits + y * pixelsPerRow + x, pixelsPerRow, plain.divisors, blocks);
        for (int which = 0; which < 6; ++which) {
            workspace.planes.BlockOf(index, which) = blocks[static_cast<std::size_t>(which)];
        }
    }
    const CoefficientsWritten written =
        WriteChartCoefficients(workspace.planes.View(), static_cast<unsigned>(plain.width),
                               static_cast<unsigned>(plain.height), workspace.buffer);
    if (written.failed) {
        ThrowJpegFailure(written.msgCode);
    }
    return std::vector<unsigned char>(workspace.buffer.data, workspace.buffer.data + written.size);
}

// The probe of the check at first use: the template with, over about a third of its MCUs,
// what charts draw (flat ink in the chart's colours, one-pixel lines and dots, rectangles that
// end inside an MCU) and pixels of every value, which meet each rounding step of the
// transform and the quantiser, halves included, many times over.
QImage DrawProbe(std::vector<QRect>& drawn) {
    QImage probe = ChartTemplate().copy();
    if (probe.isNull()) {
        throw std::bad_alloc();
    }
    std::uint32_t seed = 0x2545f491u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static constexpr QRgb kInk[] = {0xff000000u, 0xff800000u, 0xff0000ffu, 0xff008000u,
                                    0xffff0000u, 0xffffffffu, 0xff8080ffu, 0xffff8080u};
    const int width = probe.width();
    const int height = probe.height();
    for (int area = 0; area < 160; ++area) {
        const int w = 1 + static_cast<int>(next() % 40);
        const int h = 1 + static_cast<int>(next() % 24);
        const int x = static_cast<int>(next() % static_cast<std::uint32_t>(width - w + 1));
        const int y = static_cast<int>(next() % static_cast<std::uint32_t>(height - h + 1));
        const int kind = area % 3;
        const QRgb flat = kInk[next() % std::size(kInk)];
        for (int row = y; row < y + h; ++row) {
            auto* line = reinterpret_cast<QRgb*>(probe.scanLine(row));
            for (int col = x; col < x + w; ++col) {
                if (kind == 0) {
                    line[col] = flat;
                } else if (kind == 1) {
                    line[col] = 0xff000000u | (next() & 0xffffffu);
                } else if (next() % 4 == 0) {
                    line[col] = kInk[next() % std::size(kInk)];
                }
            }
        }
        drawn.push_back(QRect(x, y, w, h));
    }
    return probe;
}

ChartJpegRoute CheckRoutes() {
    try {
        std::vector<QRect> drawn;
        const QImage probe = DrawProbe(drawn);
        return EncodeOverTemplate(probe, drawn) == EncodeChartJpeg(probe)
                   ? ChartJpegRoute::kTemplateBlocks
                   : ChartJpegRoute::kDirectEncode;
    } catch (const std::exception&) {
        // Whatever kept the check from its answer, the direct encode is always right.
        return ChartJpegRoute::kDirectEncode;
    }
}

}  // namespace

std::vector<int> DirtyMcusOf(const std::vector<QRect>& drawn, int width, int height) {
    const int columns = width / kMcuSide;
    const int rows = height / kMcuSide;
    std::vector<unsigned char> touched(static_cast<std::size_t>(columns) *
                                       static_cast<std::size_t>(rows));
    const QRect bounds(0, 0, columns * kMcuSide, rows * kMcuSide);
    for (const QRect& area : drawn) {
        const QRect clipped = area.intersected(bounds);
        if (clipped.isEmpty()) {
            continue;
        }
        for (int my = clipped.top() / kMcuSide; my <= clipped.bottom() / kMcuSide; ++my) {
            for (int mx = clipped.left() / kMcuSide; mx <= clipped.right() / kMcuSide; ++mx) {
                touched[static_cast<std::size_t>(my * columns + mx)] = 1;
            }
        }
    }
    std::vector<int> mcus;
    for (std::size_t i = 0; i < touched.size(); ++i) {
        if (touched[i] != 0) {
            mcus.push_back(static_cast<int>(i));
        }
    }
    return mcus;
}

ChartJpegRoute ChartJpegRouteInUse() {
    static const ChartJpegRoute route = CheckRoutes();
    return route;
}

std::vector<unsigned char> EncodeDrawnChartJpeg(const QImage& chart,
                                                const std::vector<QRect>& drawn) {
    if (!IsTemplateShaped(chart) || ChartJpegRouteInUse() != ChartJpegRoute::kTemplateBlocks) {
        return EncodeChartJpeg(chart);
    }
    try {
        return EncodeOverTemplate(chart, drawn);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

std::vector<unsigned char> EncodeOverTemplateUnchecked(const QImage& chart,
                                                       const std::vector<QRect>& drawn) {
    if (!IsTemplateShaped(chart)) {
        throw std::invalid_argument("not an image of the template's size and format");
    }
    return EncodeOverTemplate(chart, drawn);
}

}  // namespace bio
