#include "chart/window_font.h"

#include <fontconfig/fontconfig.h>

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

namespace bio {

namespace {

// Where Debian's fonts-liberation2 puts the face.
constexpr char kPackagedFontFile[] =
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";

// The file of Liberation Mono Bold as fontconfig lists it, empty when none is installed: asked
// of fontconfig itself, since a Qt platform without a font database ("minimal") sees none. A
// configuration of its own, freed here, leaves fontconfig's default one to Qt.
QString LiberationMonoBoldFile() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return {};
    }
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "Liberation Mono",
                                        FC_WEIGHT, FcTypeInteger, FC_WEIGHT_BOLD, nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts =
        pattern != nullptr && objects != nullptr ? FcFontList(config, pattern, objects) : nullptr;
    QString file;
    FcChar8* name = nullptr;
    if (fonts != nullptr && fonts->nfont > 0 &&
        FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &name) == FcResultMatch) {
        file = QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (pattern != nullptr) {
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

}  // namespace

QFont WindowFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setBold(true);
    font.setPixelSize(12);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Kerning could move a glyph off its 7-pixel cell.
    font.setKerning(false);
    return font;
}

QString WindowFontProblem() {
    const QFont font = WindowFont();
    const QFontInfo info(font);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    if (info.family() == QLatin1String("Liberation Mono") && info.bold() &&
        advance == kWindowFontAdvance) {
        return {};
    }
    const QString face =
        info.family().isEmpty()
            ? QStringLiteral("no font at all")
            : QStringLiteral("\"%1\"%2").arg(info.family(), info.bold() ? " bold" : "");
    const QString problem = QStringLiteral(
                                "the font \"Courier New\" resolves to %1 with %2-pixel "
                                "characters, not to Liberation Mono Bold with 7: the chart's "
                                "texts will not look right; ")
                                .arg(face)
                                .arg(advance);
    const QString installed = LiberationMonoBoldFile();
    if (installed.isEmpty()) {
        // The package's own file, for a fontconfig set up not to see it (FONTCONFIG_FILE, a
        // configuration without its folder): installing it again would change nothing.
        if (QFileInfo(QString::fromLatin1(kPackagedFontFile)).isFile()) {
            return problem + QStringLiteral(
                                 "the package fonts-liberation2 is installed (%1), "
                                 "but fontconfig does not list it: see "
                                 "FONTCONFIG_FILE and fc-list")
                                 .arg(QString::fromLatin1(kPackagedFontFile));
        }
        return problem + QStringLiteral("install the package fonts-liberation2");
    }
    return problem + QStringLiteral(
                         "Liberation Mono Bold is installed (%1), but Qt's platform "
                         "\"%2\" does not offer it")
                         .arg(installed, QGuiApplication::platformName());
}

}  // namespace bio
