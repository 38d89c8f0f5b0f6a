// What the window leaves until it is needed: the save dialog is built at the first "Uloz". What it
// changes for its start only: the application's font while its controls are made.
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "tests/app/window_fixture.h"

namespace {

using bio::testing::WindowTest;

TEST_F(WindowTest, StartsWithoutASaveDialogAndBuildsOneOnFirstUse) {
    EXPECT_TRUE(form->findChildren<QFileDialog*>().isEmpty());

    QFileDialog* dialog = form->SavePictureDialog1;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), form.get());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("SavePictureDialog1"));
    EXPECT_FALSE(dialog->isVisible());
    // One dialog for the whole run, so it keeps what it offered last.
    EXPECT_EQ(static_cast<QFileDialog*>(form->SavePictureDialog1), dialog);
    EXPECT_EQ(form->findChildren<QFileDialog*>(), QList<QFileDialog*>{dialog});
}

// The dialogs and message boxes keep the application's font; the window's own texts are in the
// window font whatever the application's is.
TEST(WindowStart, LeavesTheApplicationFontAsItWas) {
    const QFont original = QGuiApplication::font();
    QFont before = original;
    before.setPointSize(before.pointSize() + 3);  // unlike the window's, by its size too
    QGuiApplication::setFont(before);
    bio::testing::RecordingBoxes boxes;
    {
        TForm1 form(boxes);
        EXPECT_EQ(QGuiApplication::font(), before);
        for (const QWidget* control : form.findChildren<QWidget*>()) {
            EXPECT_EQ(control->font(), form.font()) << control->objectName().toStdString();
        }
        QMessageBox box;
        EXPECT_EQ(box.font().pointSize(), before.pointSize());
    }
    QGuiApplication::setFont(original);
}

}  // namespace
