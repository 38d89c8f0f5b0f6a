#include "chart/shared_glyphs.h"

#include <algorithm>

#include "chart/chart_canvas.h"
#include "core/month_names.h"

namespace bio {

namespace {

// The characters of `text`, one QChar or surrogate pair each, in order.
template <typename Each>
void ForEachCharacter(const QString& text, const Each& each) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = ChartCanvas::CharacterLength(text, i);
        each(QStringView(text).sliced(i, length));
        i += length;
    }
}

bool ByCode(const std::pair<char32_t, std::shared_ptr<const GlyphMask>>& entry, char32_t code) {
    return entry.first < code;
}

}  // namespace

const GlyphMask* GlyphTable::Find(char32_t code) const {
    const auto found = std::lower_bound(masks_.begin(), masks_.end(), code, ByCode);
    if (found != masks_.end() && found->first == code) {
        return found->second.get();
    }
    return base_ ? base_->Find(code) : nullptr;
}

SharedGlyphs::SharedGlyphs(const QString& common) : masks_(ChartCanvas::WindowGlyphs(cache_)) {
    common_ = For({ChartCharacters(), common});
}

std::shared_ptr<const GlyphTable> SharedGlyphs::For(const QStringList& texts) {
    std::shared_ptr<GlyphTable> table;  // made once a character needs it
    for (const QString& text : texts) {
        ForEachCharacter(text, [&](QStringView character) {
            const char32_t code = GlyphCode(character);
            if (common_ && common_->Find(code) != nullptr) {
                return;
            }
            if (!table) {
                table = std::make_shared<GlyphTable>();
                table->base_ = common_;
            }
            const auto at =
                std::lower_bound(table->masks_.begin(), table->masks_.end(), code, ByCode);
            if (at == table->masks_.end() || at->first != code) {
                table->masks_.emplace(at, code, masks_.Shared(character));
            }
        });
    }
    if (!table) {
        // Most rows need nothing of their own.
        return common_ ? common_ : std::make_shared<const GlyphTable>();
    }
    return table;
}

QString SharedGlyphs::ChartCharacters() {
    QString characters;
    for (char16_t c = u' '; c <= u'~'; ++c) {
        characters += QChar(c);
    }
    for (std::int32_t month = 1; month <= 12; ++month) {
        const std::string_view name = MonthNameOf(month);
        characters += QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    return characters;
}

const GlyphMask& TableGlyphs::Of(QStringView character) {
    if (const GlyphMask* mask = table_.Find(GlyphCode(character))) {
        return *mask;
    }
    return own_.Of(character);
}

}  // namespace bio
