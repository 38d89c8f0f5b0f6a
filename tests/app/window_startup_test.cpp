// What the window leaves until it is needed: the save dialog is built at the first "Uloz".
#include <QFileDialog>

#include "window_fixture.h"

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

}  // namespace
