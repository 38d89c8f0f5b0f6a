// The visible keyboard focus: a control that an Enter step, "Prepocitaj" or "Novy vypocet" gave
// the focus to looks exactly as when Tab brought the focus there, and unlike itself unfocused.
#include <QImage>

#include "tests/app/window_fixture.h"

namespace {

using bio::testing::WindowTest;

// The control as it is drawn on the screen right now.
QImage Look(QWidget* control) {
    return control->grab().toImage();
}

// Puts the request into the fields without a key press, so that the window has seen no
// keyboard focus change.
void Put(TForm1& form, const bio::testing::Request& r) {
    form.Input1->setText(QLatin1String(r.day));
    form.Input2->setText(QLatin1String(r.month));
    form.Input3->setText(QLatin1String(r.year));
    form.I_Meno->setText(QLatin1String(r.name));
    form.I_Rodne->setText(QLatin1String(r.maiden));
    form.Obdobie1->setText(QLatin1String(r.periodMonth));
    form.Obdobie2->setText(QLatin1String(r.periodYear));
}

class FocusFrame : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A steady caret, so that a field looks the same whenever it is drawn.
        QApplication::setCursorFlashTime(0);
    }
    void TearDown() override {
        QApplication::setCursorFlashTime(flashTime_);
        WindowTest::TearDown();
    }

    // The mouse away from every control, so that no control is drawn hovered.
    void MouseAway() { QTest::mouseMove(form.get(), QPoint(2, 2)); }

    // `SetUp` has just given the focus to `target`; Tab once leaves it, `cycle` - 1 more Tabs
    // come back to it. Checks the looks with that focus, without it and after Tab.
    void ExpectTheTabLook(QWidget* target, int cycle) {
        ASSERT_EQ(Focused(), target);
        MouseAway();
        const QImage focused = Look(target);
        Key(Qt::Key_Tab);
        ASSERT_NE(Focused(), target);
        const QImage unfocused = Look(target);
        for (int i = 1; i < cycle; ++i) {
            Key(Qt::Key_Tab);
        }
        ASSERT_EQ(Focused(), target);
        const QImage tabbed = Look(target);
        EXPECT_EQ(focused, tabbed);
        EXPECT_NE(focused, unfocused);
    }

  private:
    int flashTime_ = QApplication::cursorFlashTime();
};

constexpr int kInputCycle = 8;     // seven fields and "Prepocitaj"
constexpr int kOneMonthCycle = 3;  // "Tlac", "Novy vypocet", "Uloz"

TEST_F(FocusFrame, EnterStepOntoPrepocitajShowsTheFrameThatTabShows) {
    Fill(bio::testing::kOneMonth);
    ExpectTheTabLook(form->Spust, kInputCycle);
}

TEST_F(FocusFrame, EnterStepFromFieldToFieldShowsTheFocusThatTabShows) {
    Put(*form, bio::testing::kOneMonth);  // texts that leaving a field keeps as they are
    Key(Qt::Key_Return);
    ExpectTheTabLook(form->Input2, kInputCycle);
}

TEST_F(FocusFrame, PrepocitajByEnterFramesNovyVypocet) {
    Submit(bio::testing::kOneMonth);
    ExpectTheTabLook(form->Novy, kOneMonthCycle);
}

TEST_F(FocusFrame, PrepocitajClickedWithTheMouseFramesNovyVypocet) {
    Put(*form, bio::testing::kOneMonth);
    ASSERT_FALSE(form->testAttribute(Qt::WA_KeyboardFocusChange));
    Click(form->Spust);
    ASSERT_TRUE(ChartMode(false));
    ExpectTheTabLook(form->Novy, kOneMonthCycle);
}

TEST_F(FocusFrame, NovyVypocetClickedWithTheMouseFocusesTheBirthDayFieldAsTabDoes) {
    Put(*form, bio::testing::kOneMonth);
    Click(form->Spust);
    ASSERT_TRUE(ChartMode(false));
    // As in a window whose keyboard has not been used.
    form->setAttribute(Qt::WA_KeyboardFocusChange, false);
    Click(form->Novy);
    ASSERT_TRUE(InputMode());
    EXPECT_TRUE(form->testAttribute(Qt::WA_KeyboardFocusChange));
    ExpectTheTabLook(form->Input1, kInputCycle);
}

TEST_F(FocusFrame, AButtonFocusedByAMouseClickKeepsQtsLook) {
    MouseAway();
    const QImage untouched = Look(form->Spust);
    Click(form->Spust);  // all fields empty: refused, the focus stays on the button
    ASSERT_EQ(Focused(), form->Spust);
    MouseAway();
    EXPECT_EQ(Look(form->Spust), untouched);
}

}  // namespace
