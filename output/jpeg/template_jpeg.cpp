#include "output/jpeg/template_jpeg.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "chart/assets/chart_template.h"
#include "output/encode_errors.h"
#include "output/jpeg/jpeg_ac_symbols.h"
#include "output/jpeg/jpeg_coefficients.h"
#include "output/jpeg/jpeg_entropy.h"
#include "output/jpeg/jpeg_export.h"
#include "output/jpeg/jpeg_mcu_blocks.h"

namespace bio {

namespace {

constexpr int kMcuSide = 16;

// The blocks of the three components laid out as libjpeg lays them out, with row pointers.
class Planes {
  public:
    Planes(int mcuColumns, int mcuRows) : mcuColumns_(mcuColumns) {
        const auto columns = static_cast<unsigned>(mcuColumns);
        const auto rows = static_cast<unsigned>(mcuRows);
        Make(0, 2 * columns, 2 * rows);
        Make(1, columns, rows);
        Make(2, columns, rows);
    }

    const CoefficientPlanes& View() const { return view_; }

    // Block `which` of MCU `index`: its four luminance blocks left to right, top to bottom,
    // then Cb and Cr, as McuBlocks holds them.
    const JpegBlock& BlockOf(int index, int which) const {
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
    std::vector<JpegBlock> blocks_[3];
    std::vector<JpegBlock*> rows_[3];
    CoefficientPlanes view_{};
};

constexpr int kBlocksPerMcu = 6;

// The component of block `which` of an MCU (Y, Y, Y, Y, Cb, Cr), and its tables' number.
constexpr std::size_t ComponentOf(int which) {
    return which < 4 ? 0 : static_cast<std::size_t>(which - 3);
}
constexpr std::size_t TablesOf(int which) {
    return which < 4 ? 0 : 1;
}

// What every chart shares: the template's file cut at its coded bits, where each of its
// blocks begins in those bits and where its AC coefficients do, its DC coefficients, and the
// tables.
struct TemplateFile {
    std::vector<unsigned char> header;      // the bytes before the coded bits
    std::vector<std::uint8_t> bits;         // the coded bits without stuffed bytes, 8 bytes spare
    std::vector<std::uint32_t> blockStart;  // a bit a block, and the end of the last one
    std::vector<std::uint32_t> acStart;     // a bit a block
    std::vector<std::int16_t> dc;           // a coefficient a block
    std::array<HuffmanCodes, 2> dcCodes;
    std::array<HuffmanCodes, 2> acCodes;
    FloatDivisors divisors;
    int width;
    int height;
    int mcuColumns;
    int mcuCount;
};

using DcPredictors = std::array<int, 3>;

std::size_t FirstBlockOf(int mcu) {
    return static_cast<std::size_t>(mcu) * kBlocksPerMcu;
}

// Told where each block's DC and AC coefficients begin; charts need not know.
struct NoMarks {
    void operator()(bool /*acBegins*/) const {}
};

// Codes the six blocks of an MCU, given in natural order, whose first block is block `first`
// of the file. Luminance blocks flagged in `keptLuma` have the template's pixels: those take
// their DC difference anew and the template's AC bits as they are.
template <typename Marks = NoMarks>
void CodeMcu(EntropyWriter& writer, const McuBlocks& natural, unsigned keptLuma, std::size_t first,
             DcPredictors& lastDc, const TemplateFile& plain, Marks mark = {}) {
    writer.ReserveBlocks(kBlocksPerMcu);
    AcSymbols symbols;
    for (int which = 0; which < kBlocksPerMcu; ++which) {
        const std::size_t block = first + static_cast<std::size_t>(which);
        const std::size_t tables = TablesOf(which);
        const bool kept = which < 4 && (keptLuma >> which & 1u) != 0;
        const JpegBlock& coefficients = natural[static_cast<std::size_t>(which)];
        if (!kept) {
            AcSymbolsOf(coefficients, symbols);
        }
        mark(false);
        writer.Dc(kept ? plain.dc[block] : coefficients[0], lastDc[ComponentOf(which)],
                  plain.dcCodes[tables]);
        mark(true);
        if (kept) {
            writer.CopyBits(plain.bits.data(), plain.acStart[block], plain.blockStart[block + 1]);
        } else {
            writer.Ac(symbols, plain.acCodes[tables]);
        }
    }
}

// The DC predictors after MCU `index` of the template: its last block of each component.
DcPredictors TemplatePredictorsAfter(const TemplateFile& plain, int index) {
    const std::size_t first = FirstBlockOf(index);
    return {plain.dc[first + 3], plain.dc[first + 4], plain.dc[first + 5]};
}

[[noreturn]] void ThrowNotAChartFile() {
    throw std::runtime_error("the template's file is not laid out as a chart file");
}

std::unique_ptr<const TemplateFile> ReadTemplateFile() {
    const QImage& image = ChartTemplate();
    const std::vector<unsigned char> file = EncodeChartJpeg(image);
    auto made = std::make_unique<TemplateFile>();
    TemplateFile& plain = *made;
    plain.width = image.width();
    plain.height = image.height();
    plain.mcuColumns = plain.width / kMcuSide;
    plain.mcuCount = plain.mcuColumns * (plain.height / kMcuSide);

    const Planes planes(plain.mcuColumns, plain.height / kMcuSide);
    const CoefficientsRead read = ReadChartCoefficients(file.data(), file.size(), planes.View());
    if (read.failed) {
        if (read.msgCode == 0) {
            ThrowNotAChartFile();
        }
        ThrowJpegFailure(read.msgCode);
    }
    plain.divisors = DivisorsOf(read.lumaTable, read.chromaTable);
    for (std::size_t t = 0; t < 2; ++t) {
        if (!MakeHuffmanCodes(read.dcTables[t], plain.dcCodes[t]) ||
            !MakeHuffmanCodes(read.acTables[t], plain.acCodes[t]) ||
            !CodesEverySymbol(plain.dcCodes[t], plain.acCodes[t])) {
            throw std::runtime_error("the template's Huffman tables cannot code every chart");
        }
    }
    constexpr std::size_t kEndMarker = 2;
    if (read.headerSize + kEndMarker > file.size() || file[file.size() - 2] != 0xff ||
        file[file.size() - 1] != 0xd9) {
        ThrowNotAChartFile();
    }
    plain.header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(read.headerSize));

    // The template coded again here must give libjpeg's bits, or no chart could copy them.
    std::vector<std::uint8_t> coded;
    EntropyWriter writer(coded, 0);
    DcPredictors lastDc{};
    const auto blocks = FirstBlockOf(plain.mcuCount);
    plain.blockStart.reserve(blocks + 1);
    plain.acStart.reserve(blocks);
    plain.dc.reserve(blocks);
    McuBlocks natural;
    for (int index = 0; index < plain.mcuCount; ++index) {
        for (int which = 0; which < kBlocksPerMcu; ++which) {
            natural[static_cast<std::size_t>(which)] = planes.BlockOf(index, which);
            plain.dc.push_back(natural[static_cast<std::size_t>(which)][0]);
        }
        CodeMcu(writer, natural, 0, FirstBlockOf(index), lastDc, plain, [&](bool acBegins) {
            const auto bit = static_cast<std::uint32_t>(writer.BitsWritten());
            (acBegins ? plain.acStart : plain.blockStart).push_back(bit);
        });
    }
    plain.blockStart.push_back(static_cast<std::uint32_t>(writer.BitsWritten()));
    coded.resize(writer.Finish());
    const auto codedBegin = file.begin() + static_cast<std::ptrdiff_t>(read.headerSize);
    const auto codedEnd = file.end() - kEndMarker;
    if (writer.Overflowed() || !std::equal(coded.begin(), coded.end(), codedBegin, codedEnd)) {
        throw std::runtime_error("the template's coded bits differ from libjpeg's");
    }

    // The same bits with the stuffed zero after each 0xff taken out, for copying.
    plain.bits.reserve(coded.size() + 8);
    for (auto at = codedBegin; at != codedEnd; ++at) {
        plain.bits.push_back(*at);
        if (*at == 0xff) {
            ++at;
        }
    }
    plain.bits.resize(plain.bits.size() + 8, 0);
    return made;
}

const TemplateFile& TheTemplate() {
    // Made once, by whichever thread comes first; a failure is thrown again at the next call.
    static const std::unique_ptr<const TemplateFile> file = ReadTemplateFile();
    return *file;
}

bool IsTemplateShaped(const QImage& chart) {
    const QImage& plain = ChartTemplate();
    return chart.format() == QImage::Format_RGB32 && chart.size() == plain.size() &&
           plain.width() % kMcuSide == 0 && plain.height() % kMcuSide == 0;
}

constexpr unsigned kAllLuma = 0xf;

// Which of an MCU's four 8 x 8 luminance areas have the same pixels in `a` and `b`, a bit each
// in the order of McuBlocks.
unsigned SameLumaAreas(const std::uint32_t* a, std::ptrdiff_t aPerRow, const std::uint32_t* b,
                       std::ptrdiff_t bPerRow) {
    constexpr int kHalf = kMcuSide / 2;
    constexpr std::size_t kHalfBytes = kHalf * sizeof *a;
    unsigned same = kAllLuma;
    for (int row = 0; row < kMcuSide; ++row) {
        const std::uint32_t* left = a + row * aPerRow;
        const std::uint32_t* plainLeft = b + row * bPerRow;
        const unsigned top = row < kHalf ? 0 : 2;
        if (std::memcmp(left, plainLeft, kHalfBytes) != 0) {
            same &= ~(1u << top);
        }
        if (std::memcmp(left + kHalf, plainLeft + kHalf, kHalfBytes) != 0) {
            same &= ~(2u << top);
        }
    }
    return same;
}

// Writes the chart's coded bits: each MCU it changed is coded from its pixels, and each run of
// MCUs it left as they were is the template's bits copied, but for the run's first MCU, which
// is coded again when it follows a changed one (its DC differences start from another value).
// Returns the end of the bits in `out`, written from byte `at` on, or 0 where a coefficient is
// beyond what the tables code (libjpeg refuses it too).
std::size_t WriteCodedBits(const QImage& chart, const std::vector<QRect>& drawn,
                           const TemplateFile& plain, std::vector<unsigned char>& out,
                           std::size_t at) {
    const std::vector<int> dirty = DirtyMcusOf(drawn, plain.width, plain.height);
    const auto* bits = reinterpret_cast<const std::uint32_t*>(chart.constBits());
    const std::ptrdiff_t pixelsPerRow = chart.bytesPerLine() / 4;
    const QImage& plainImage = ChartTemplate();
    const auto* plainBits = reinterpret_cast<const std::uint32_t*>(plainImage.constBits());
    const std::ptrdiff_t plainPerRow = plainImage.bytesPerLine() / 4;

    EntropyWriter writer(out, at);
    DcPredictors lastDc{};
    bool templatesPredictors = true;  // lastDc is what the template had before MCU `next`
    int next = 0;
    const auto templateUpTo = [&](int end) {
        if (next >= end) {
            return;
        }
        const std::size_t first = FirstBlockOf(next);
        const std::uint32_t endBit = plain.blockStart[FirstBlockOf(end)];
        if (templatesPredictors) {
            writer.CopyBits(plain.bits.data(), plain.blockStart[first], endBit);
        } else {
            // Only the first block of each component has another DC difference: code those
            // three again and copy all else, the first MCU's AC coefficients included.
            writer.Dc(plain.dc[first], lastDc[0], plain.dcCodes[0]);
            writer.CopyBits(plain.bits.data(), plain.acStart[first], plain.blockStart[first + 4]);
            writer.Dc(plain.dc[first + 4], lastDc[1], plain.dcCodes[1]);
            writer.CopyBits(plain.bits.data(), plain.acStart[first + 4],
                            plain.blockStart[first + 5]);
            writer.Dc(plain.dc[first + 5], lastDc[2], plain.dcCodes[1]);
            writer.CopyBits(plain.bits.data(), plain.acStart[first + 5], endBit);
        }
        lastDc = TemplatePredictorsAfter(plain, end - 1);
        templatesPredictors = true;
        next = end;
    };
    McuBlocks natural;
    for (const int index : dirty) {
        const std::ptrdiff_t x = (index % plain.mcuColumns) * kMcuSide;
        const std::ptrdiff_t y = (index / plain.mcuColumns) * kMcuSide;
        const std::uint32_t* mcu = bits + y * pixelsPerRow + x;
        // About half the luminance blocks of an MCU drawn on keep the template's pixels.
        const unsigned keptLuma =
            SameLumaAreas(mcu, pixelsPerRow, plainBits + y * plainPerRow + x, plainPerRow);
        if (keptLuma == kAllLuma) {
            continue;  // drawn on, yet as the template was: its bits stand
        }
        templateUpTo(index);
        ComputeMcuBlocks(mcu, pixelsPerRow, plain.divisors, natural, keptLuma);
        CodeMcu(writer, natural, keptLuma, FirstBlockOf(index), lastDc, plain);
        templatesPredictors = false;
        next = index + 1;
    }
    templateUpTo(plain.mcuCount);
    const std::size_t end = writer.Finish();
    return writer.Overflowed() ? 0 : end;
}

std::vector<unsigned char> EncodeOverTemplate(const QImage& chart,
                                              const std::vector<QRect>& drawn) {
    const TemplateFile& plain = TheTemplate();
    // Kept from one chart to the next: it grows to the largest file once.
    thread_local std::vector<unsigned char> scratch;
    const std::size_t end = WriteCodedBits(chart, drawn, plain, scratch, plain.header.size());
    if (end == 0) {
        return EncodeChartJpeg(chart);  // which throws as libjpeg refuses the same coefficient
    }
    std::vector<unsigned char> file(end + 2);
    std::copy(plain.header.begin(), plain.header.end(), file.begin());
    std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(plain.header.size()),
              scratch.begin() + static_cast<std::ptrdiff_t>(end),
              file.begin() + static_cast<std::ptrdiff_t>(plain.header.size()));
    file[end] = 0xff;
    file[end + 1] = 0xd9;  // the end of the image
    return file;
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

namespace {

// Which route the charts of this process take: decided once, by the check of a probe, and held
// here alone. The route's start encodes the template itself and checks a probe both ways, far
// more than one chart costs: the process's first chart is encoded directly, and the decision is
// made at its second. The thread that comes to it first decides, while others encode directly
// rather than wait for it.
class RouteDecision {
  public:
    // The route, deciding it now if no thread has; waits for a thread that is deciding it.
    ChartJpegRoute Decided() {
        std::call_once(once_, [this] {
            const bool blocks = CheckRoutes() == ChartJpegRoute::kTemplateBlocks;
            state_.fetch_or(kDecided | (blocks ? kTemplateBlocks : 0u), std::memory_order_release);
        });
        return RouteIn(state_.load(std::memory_order_acquire));
    }

    // The route a chart takes now: the direct encode for the process's first chart, for an
    // image that is not the template's shape, and while another thread decides.
    ChartJpegRoute ForChart(bool templateShaped) {
        unsigned state = state_.load(std::memory_order_acquire);
        if ((state & kChartSeen) == 0) {
            state = state_.fetch_or(kChartSeen, std::memory_order_acq_rel);
            if ((state & kChartSeen) == 0) {
                return ChartJpegRoute::kDirectEncode;
            }
        }
        if (!templateShaped) {
            return ChartJpegRoute::kDirectEncode;
        }
        if ((state & kDecided) != 0) {
            return RouteIn(state);
        }
        if ((state_.fetch_or(kDeciding, std::memory_order_relaxed) & kDeciding) != 0) {
            return ChartJpegRoute::kDirectEncode;
        }
        return Decided();
    }

  private:
    static constexpr unsigned kChartSeen = 1;  // a chart went through ForChart
    static constexpr unsigned kDeciding = 2;   // a chart's thread has begun to decide
    static constexpr unsigned kDecided = 4;
    static constexpr unsigned kTemplateBlocks = 8;  // with kDecided: the probe's bytes agreed

    static ChartJpegRoute RouteIn(unsigned state) {
        return (state & kTemplateBlocks) != 0 ? ChartJpegRoute::kTemplateBlocks
                                              : ChartJpegRoute::kDirectEncode;
    }

    std::atomic<unsigned> state_{0};
    std::once_flag once_;
};

constinit RouteDecision routeDecision;

}  // namespace

ChartJpegRoute ChartJpegRouteInUse() {
    return routeDecision.Decided();
}

std::vector<unsigned char> EncodeDrawnChartJpeg(const QImage& chart,
                                                const std::vector<QRect>& drawn) {
    if (routeDecision.ForChart(IsTemplateShaped(chart)) != ChartJpegRoute::kTemplateBlocks) {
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
