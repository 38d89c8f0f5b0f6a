// The application object reports what escapes an event handler and goes on with the next event.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLocale>
#include <QObject>
#include <QTemporaryDir>
#include <new>
#include <stdexcept>

#include "app/application.h"
#include "chart/assets/chart_template.h"
#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/app/recording_boxes.h"

namespace {

using bio::testing::RecordingBoxes;

RecordingBoxes* gBoxes = nullptr;

const QEvent::Type kThrowRuntime = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kThrowBadAlloc = static_cast<QEvent::Type>(QEvent::User + 2);
const QEvent::Type kCount = static_cast<QEvent::Type>(QEvent::User + 3);
const QEvent::Type kSave = static_cast<QEvent::Type>(QEvent::User + 4);

class Handler final : public QObject {
  public:
    int counted = 0;
    QString savePath;

    bool event(QEvent* e) override {
        if (e->type() == kThrowRuntime) {
            throw std::runtime_error("Cannot create file /x/y.jpg");
        }
        if (e->type() == kThrowBadAlloc) {
            throw std::bad_alloc();
        }
        if (e->type() == kSave) {
            // What "Uloz" does with the chart.
            bio::SaveChartFile(bio::FreshChartImage(), savePath, bio::ChartFileFormat::Jpeg);
            return true;
        }
        if (e->type() == kCount) {
            ++counted;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(Application, ReportsAnErrorThatLeavesAHandlerAndGoesOn) {
    Handler handler;
    QCoreApplication::postEvent(&handler, new QEvent(kThrowRuntime));
    QCoreApplication::postEvent(&handler, new QEvent(kThrowBadAlloc));
    QCoreApplication::postEvent(&handler, new QEvent(kCount));
    QCoreApplication::sendPostedEvents(&handler);

    const QString title = bio::ApplicationTitle(QCoreApplication::applicationFilePath());
    EXPECT_EQ(gBoxes->shown,
              (std::vector<RecordingBoxes::Box>{{true, title, "Cannot create file /x/y.jpg."},
                                                {true, title, "Out of memory."}}));
    EXPECT_EQ(handler.counted, 1);
}

// A file size limit below the chart's size: the save fails with the window's message, the
// program goes on (SIGXFSZ would end it) and no temporary file is left beside the target.
TEST(Application, SaveUnderAFileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    Handler handler;
    handler.savePath = dir.filePath("chart.jpg");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    gBoxes->shown.clear();
    QCoreApplication::postEvent(&handler, new QEvent(kSave));
    QCoreApplication::sendPostedEvents(&handler);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    const QString title = bio::ApplicationTitle(QCoreApplication::applicationFilePath());
    EXPECT_EQ(gBoxes->shown, (std::vector<RecordingBoxes::Box>{
                                 {true, title, "Cannot write file " + handler.savePath + "."}}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// In a Slovak session Qt's own texts (the save dialog's buttons) come in Slovak, from Qt's
// translations, while the program's own messages stay as they are written.
TEST(Application, QtTextsFollowTheUsersLanguageAndTheProgramsStay) {
    ASSERT_EQ(QLocale::system().language(), QLocale::Slovak);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), QString::fromUtf8("&Uložiť"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QString::fromUtf8("&Názov súboru:"));
    EXPECT_EQ(bio::ErrorReportText("Cannot create file /x/y.jpg"), "Cannot create file /x/y.jpg.");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The user's language as a Slovak desktop session sets it.
    qputenv("LC_ALL", "sk_SK.UTF-8");
    RecordingBoxes boxes;
    gBoxes = &boxes;
    bio::Application app(argc, argv, boxes);
    return RUN_ALL_TESTS();
}
