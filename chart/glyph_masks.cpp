#include "chart/glyph_masks.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace bio {

namespace {

// The scratch raster a glyph is drawn on: room around the cell for ink that reaches beyond it
// (fallback faces for characters the font lacks are wider and taller).
constexpr int kMarginX = 32;
constexpr int kMarginY = 24;
constexpr int kScratchWidth = 2 * kMarginX + 16;
constexpr int kScratchHeight = 2 * kMarginY + 16;

// New characters drawn before the thread's Qt font cache is emptied: often enough that names in
// rare scripts leave little behind, seldom enough that reloading the faces costs little.
constexpr std::size_t kQtCacheTurnover = 64;

}  // namespace

char32_t GlyphCode(QStringView character) {
    if (character.size() == 2 && character[0].isHighSurrogate()) {
        return QChar::surrogateToUcs4(character[0], character[1]);
    }
    return character.isEmpty() ? 0 : character[0].unicode();
}

GlyphMasks::GlyphMasks(const QFont& font, int baseline)
    : drawnSinceCleanup_(nullptr), font_(font), baseline_(baseline), masks_(kCapacity) {}

GlyphMasks::GlyphMasks(const QFont& font, int baseline, std::size_t& drawnSinceCleanup)
    : drawnSinceCleanup_(&drawnSinceCleanup), font_(font), baseline_(baseline), masks_(kCapacity) {}

const std::shared_ptr<const GlyphMask>& GlyphMasks::Shared(QStringView character) {
    const char32_t code = GlyphCode(character);
    if (const std::shared_ptr<const GlyphMask>* found = masks_.object(code)) {
        return *found;
    }
    // Qt keeps what it needed for every character drawn (fallback faces, their glyphs) in the
    // thread's font cache, which has no limit of its own: it is emptied now and then, so that it
    // stays as bounded as the masks. A set of its own (not in a cache) leaves Qt's alone.
    if (drawnSinceCleanup_ != nullptr && ++*drawnSinceCleanup_ > kQtCacheTurnover) {
        *drawnSinceCleanup_ = 0;
        QFont::cleanup();
    }
    QImage scratch(kScratchWidth, kScratchHeight, QImage::Format_RGB32);
    if (scratch.isNull()) {
        throw std::bad_alloc();  // Qt's null image would give a blank glyph instead
    }
    scratch.fill(Qt::white);
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font_);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(kMarginX, kMarginY + baseline_), character.toString());
    }
    auto mask = std::make_shared<GlyphMask>();
    for (int y = 0; y < kScratchHeight; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < kScratchWidth; ++x) {
            if (row[x] != qRgb(255, 255, 255)) {
                mask->pixels.push_back({x - kMarginX, y - kMarginY});
            }
        }
    }
    if (!mask->pixels.empty()) {
        mask->left = mask->top = std::numeric_limits<int>::max();
        mask->right = mask->bottom = std::numeric_limits<int>::min();
        for (const GlyphMask::Offset& pixel : mask->pixels) {
            mask->left = std::min(mask->left, pixel.dx);
            mask->top = std::min(mask->top, pixel.dy);
            mask->right = std::max(mask->right, pixel.dx + 1);
            mask->bottom = std::max(mask->bottom, pixel.dy + 1);
        }
    }
    // The cache owns the entry once insert returns; should insert run out of memory before,
    // the holder still frees it.
    auto entry = std::make_unique<std::shared_ptr<const GlyphMask>>(std::move(mask));
    const std::shared_ptr<const GlyphMask>& inserted = *entry;
    masks_.insert(code, entry.get());
    entry.release();
    return inserted;
}

GlyphMasks& GlyphCache::For(const QFont& font, int baseline) {
    auto& masks = sets_[{font.key(), baseline}];
    if (!masks) {
        masks.reset(new GlyphMasks(font, baseline, drawnSinceCleanup_));
    }
    return *masks;
}

GlyphCache& GlyphCache::OfThisThread() {
    thread_local GlyphCache cache;
    return cache;
}

}  // namespace bio
