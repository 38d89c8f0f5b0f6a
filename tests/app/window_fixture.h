#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "tests/app/recording_boxes.h"

namespace bio::testing {

// The seven field texts of one request, typed in tab order.
struct Request {
    const char* day;
    const char* month;
    const char* year;
    const char* name;
    const char* maiden;
    const char* periodMonth;
    const char* periodYear;
};

inline constexpr Request kOneMonth{"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"};
inline constexpr Request kAllMonths{"15", "6", "1980", "Ab Cd", "Ef", "99", "2000"};

// A fresh, shown and active window, driven through the keyboard and the mouse as a user would.
class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The save dialog keeps its last folder in the user's settings; tests keep theirs apart.
        static QTemporaryDir settings;
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    }

    void SetUp() override {
        form = std::make_unique<TForm1>(boxes);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    static QWidget* Focused() { return QApplication::focusWidget(); }

    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, modifiers);
    }

    // Types each character into whatever has the focus at that moment.
    static void Type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(Focused(), c.toLatin1());
        }
    }

    // Puts `text` into the focused field the way its context menu's Paste does.
    static void Paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        qobject_cast<QLineEdit*>(Focused())->paste();
    }

    static void Click(QWidget* widget, QPoint at = QPoint()) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Types the request from the birth-day field on, Enter after each field; ends on
    // "Prepocitaj".
    void Fill(const Request& r) {
        form->Input1->setFocus();
        for (const char* text :
             {r.day, r.month, r.year, r.name, r.maiden, r.periodMonth, r.periodYear}) {
            Type(QLatin1String(text));
            Key(Qt::Key_Return);
        }
    }

    // Fills the request and presses Enter on "Prepocitaj".
    void Submit(const Request& r) {
        Fill(r);
        ASSERT_EQ(Focused(), form->Spust);
        Key(Qt::Key_Return);
    }

    bool InputMode() const {
        return form->Group->isVisible() && form->Group2->isVisible() && form->Spust->isVisible() &&
               !form->Image->isVisible() && !form->Tlac->isVisible() && !form->Novy->isVisible() &&
               !form->Uloz->isVisible() && !form->Prev->isVisible() && !form->Next->isVisible() &&
               !form->Basic_image->isVisible();
    }

    bool ChartMode(bool monthSteps) const {
        return form->Image->isVisible() && form->Tlac->isVisible() && form->Novy->isVisible() &&
               form->Uloz->isVisible() && form->Prev->isVisible() == monthSteps &&
               form->Next->isVisible() == monthSteps && !form->Group->isVisible() &&
               !form->Group2->isVisible() && !form->Spust->isVisible() &&
               !form->Basic_image->isVisible();
    }

    RecordingBoxes boxes;
    std::unique_ptr<TForm1> form;
};

}  // namespace bio::testing
