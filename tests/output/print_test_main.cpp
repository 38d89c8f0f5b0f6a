// GoogleTest main of the printing tests: a private CUPS scheduler for the whole run, set up
// before Qt first asks for a printer, and a QGuiApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "tests/output/print_cups.h"

namespace bio::test {

namespace {
PrivateCups* current = nullptr;
}

PrivateCups& TestCups() {
    return *current;
}

}  // namespace bio::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Listing the tests needs no scheduler.
    std::unique_ptr<bio::test::PrivateCups> cups;
    if (!GTEST_FLAG_GET(list_tests)) {
        cups = std::make_unique<bio::test::PrivateCups>();
        bio::test::current = cups.get();
    }
    QGuiApplication app(argc, argv);
    if (cups) {
        std::string error;
        if (!cups->Start(&error)) {
            std::fprintf(stderr, "private CUPS scheduler: %s\n", error.c_str());
            return 1;
        }
    }
    const int result = RUN_ALL_TESTS();
    if (cups) {
        cups->Stop();
    }
    return result;
}
