#include "print_portrait.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

namespace bio {

namespace {

// Qt's CUPS engine sends no orientation for a portrait page, so a queue whose default is
// landscape would turn the page. Qt's own print dialog passes extra job options through this
// engine property (PPK_CupsOptions, a flat name/value list); it is the only way to send one.
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr auto kOrientationOption = "orientation-requested";
constexpr auto kPortraitValue = "3";

void RequestPortraitJob(QPrinter& printer) {
    QPrintEngine* engine = printer.printEngine();
    if (engine == nullptr) {
        return;
    }
    const QStringList old = engine->property(kCupsOptionsKey).toStringList();
    QStringList options;
    for (qsizetype i = 0; i + 1 < old.size(); i += 2) {
        if (old[i] != QLatin1String(kOrientationOption)) {
            options << old[i] << old[i + 1];
        }
    }
    options << QLatin1String(kOrientationOption) << QLatin1String(kPortraitValue);
    engine->setProperty(kCupsOptionsKey, options);
}

}  // namespace

bool SetPortrait(QPrinter& printer) {
    if (!printer.setPageOrientation(QPageLayout::Portrait)) {
        return false;
    }
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        RequestPortraitJob(printer);
    }
    return printer.pageLayout().orientation() == QPageLayout::Portrait;
}

}  // namespace bio
