#include "app/app_icon.h"

#include <QSize>
#include <QString>

// The resources live in a static library, whose object files the linker drops unless
// something refers to them; this reference keeps them, and it must stand outside a namespace.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace bio {

QIcon ApplicationIcon() {
    InitIconResources();
    const QString id = QString::fromLatin1(kApplicationId);
    // PNG sizes only: Qt reads the SVG only with the optional qt6-svg plugins.
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(id),
                        QSize(size, size));
    }
    return QIcon::fromTheme(id, builtIn);
}

}  // namespace bio
