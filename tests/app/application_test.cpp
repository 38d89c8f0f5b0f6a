// The application object reports what escapes an event handler and goes on with the next event.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <new>
#include <stdexcept>

#include "application.h"
#include "recording_boxes.h"

namespace {

using bio::testing::RecordingBoxes;

RecordingBoxes* gBoxes = nullptr;

const QEvent::Type kThrowRuntime = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kThrowBadAlloc = static_cast<QEvent::Type>(QEvent::User + 2);
const QEvent::Type kCount = static_cast<QEvent::Type>(QEvent::User + 3);

class Handler final : public QObject {
  public:
    int counted = 0;

    bool event(QEvent* e) override {
        if (e->type() == kThrowRuntime) {
            throw std::runtime_error("Cannot create file /x/y.jpg");
        }
        if (e->type() == kThrowBadAlloc) {
            throw std::bad_alloc();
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

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    RecordingBoxes boxes;
    gBoxes = &boxes;
    bio::Application app(argc, argv, boxes);
    return RUN_ALL_TESTS();
}
