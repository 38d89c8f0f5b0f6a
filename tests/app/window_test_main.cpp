// GoogleTest main for the window's tests: a QApplication on the offscreen platform unless the
// environment names another one, with the accessibility the program installs at its start.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/accessibility.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bio::InstallAccessibility();
    return RUN_ALL_TESTS();
}
