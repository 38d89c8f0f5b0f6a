#include "app/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <csignal>

#include "app/accessibility.h"
#include "app/app_icon.h"
#include "app/screen_reader_keys.h"

namespace bio {

Application::Application(int& argc, char** argv, MessageBoxPresenter& boxes)
    : QApplication(argc, argv), report_(boxes) {
    // Lets the desktop match the window to its launcher and icon.
    setDesktopFileName(QString::fromLatin1(kApplicationId));
    // A file size limit makes "Uloz" fail with its message instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallAccessibility();
    // Missing translations (another language, no qt6-translations-l10n) leave Qt's English.
    if (qtTexts_.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTexts_);
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    if (screenReaderKeys_.Takes(*event)) {
        // Taken for the screen reader: no control, no shortcut, no dialog sees it. An accepted
        // override keeps the shortcuts from trying the key.
        event->accept();
        return true;
    }
    bool handled = false;
    report_.Run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace bio
