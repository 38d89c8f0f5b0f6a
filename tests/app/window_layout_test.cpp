// The window as it opens: its controls, their places, captions and limits, and the tab order.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "chart/window_font.h"
#include "tests/app/window_fixture.h"

namespace {

using bio::testing::WindowTest;

struct ControlCase {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* caption;  // button or label text; null for other controls
    int maxLength;        // entry fields only; 0 for the others
    bool shownAtStart;
};

std::ostream& operator<<(std::ostream& os, const ControlCase& c) {
    return os << c.name;
}

const ControlCase kControls[] = {
    {"Basic_image", "Form1", {16, 8, 640, 480}, nullptr, 0, false},
    {"Image", "Form1", {16, 8, 640, 480}, nullptr, 0, false},
    {"Spust", "Form1", {288, 501, 91, 25}, "Prepocitaj", 0, true},
    {"Tlac", "Form1", {97, 504, 75, 25}, "Tlac", 0, false},
    {"Novy", "Form1", {273, 504, 115, 25}, "Novy vypocet", 0, false},
    {"Uloz", "Form1", {489, 504, 75, 25}, "Uloz", 0, false},
    {"Group", "Form1", {152, 128, 369, 153}, nullptr, 0, true},
    {"Label1", "Group", {24, 32, 112, 16}, "Datum narodenia:", 0, true},
    {"Label2", "Group", {24, 72, 126, 16}, "Meno a priezvisko:", 0, true},
    {"Label3", "Group", {24, 112, 119, 16}, "Rodne priezvisko:", 0, true},
    {"I_Meno", "Group", {170, 68, 167, 24}, nullptr, 32767, true},
    {"I_Rodne", "Group", {170, 108, 167, 24}, nullptr, 32767, true},
    {"Input1", "Group", {170, 33, 21, 24}, nullptr, 2, true},
    {"Input2", "Group", {202, 33, 21, 24}, nullptr, 2, true},
    {"Input3", "Group", {234, 33, 39, 24}, nullptr, 4, true},
    {"Group2", "Form1", {216, 344, 249, 57}, nullptr, 0, true},
    {"Label4", "Group2", {32, 24, 98, 16}, "Zadaj obdobie:", 0, true},
    {"Obdobie2", "Group2", {178, 17, 39, 24}, nullptr, 4, true},
    {"Obdobie1", "Group2", {148, 17, 21, 24}, nullptr, 2, true},
    {"Prev", "Form1", {192, 504, 65, 25}, "Predch.", 0, false},
    {"Next", "Form1", {408, 504, 65, 25}, "Nasled.", 0, false},
};

class ControlLayout : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlLayout, HasItsPlaceCaptionLimitFontAndStartVisibility) {
    form->setObjectName(QStringLiteral("Form1"));
    const ControlCase& c = GetParam();
    auto* control = form->findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.parent));
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(control->isVisible(), c.shownAtStart);
    EXPECT_EQ(control->font(), bio::WindowFont());
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->text(), QLatin1String(c.caption));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_EQ(label->text(), QLatin1String(c.caption));
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        EXPECT_TRUE(group->title().isEmpty());
    }
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        EXPECT_EQ(field->maxLength(), c.maxLength);
        EXPECT_TRUE(field->text().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryControl, ControlLayout, ::testing::ValuesIn(kControls),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowTest, OpensWithItsCaptionSizeAndFocusInTheBirthDayField) {
    EXPECT_EQ(form->windowTitle(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(form->pos(), QPoint(235, 99));
    EXPECT_EQ(form->size(), QSize(683, 579));
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Input1);
    EXPECT_EQ(form->Image->Picture().size(), QSize(640, 480));
    EXPECT_FALSE(form->windowIcon().isNull());
}

TEST_F(WindowTest, ControlsKeepTheirPlacesWhenTheWindowIsResized) {
    form->resize(300, 200);
    EXPECT_EQ(form->Spust->geometry(), QRect(288, 501, 91, 25));
    EXPECT_EQ(form->Group->geometry(), QRect(152, 128, 369, 153));
}

TEST_F(WindowTest, NoButtonIsADefaultButton) {
    for (QPushButton* button : std::vector<QPushButton*>{form->Spust, form->Tlac, form->Novy,
                                                         form->Uloz, form->Prev, form->Next}) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
}

std::vector<std::string> TabCycle(int steps, Qt::Key key) {
    std::vector<std::string> visited;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return visited;
}

TEST_F(WindowTest, TabRunsThroughTheFieldsToPrepocitajAndBack) {
    EXPECT_EQ(TabCycle(8, Qt::Key_Tab),
              (std::vector<std::string>{"Input2", "Input3", "I_Meno", "I_Rodne", "Obdobie1",
                                        "Obdobie2", "Spust", "Input1"}));
    EXPECT_EQ(TabCycle(2, Qt::Key_Backtab), (std::vector<std::string>{"Spust", "Obdobie2"}));
}

}  // namespace

namespace {

// Whether `control` lies whole inside the window's area.
bool InView(const QWidget& window, const QWidget& control) {
    const QRect at(control.mapTo(&window, QPoint(0, 0)), control.size());
    return window.rect().contains(at);
}

}  // namespace

// In a window smaller than its controls (a 1280 x 1024 screen at 200 % gives 640 x 512), the
// focus brings every control it reaches into view, the buttons below the chart included.
TEST_F(WindowTest, InASmallWindowTheFocusedControlIsInView) {
    form->resize(400, 300);
    QCoreApplication::processEvents();
    Submit(bio::testing::kAllMonths);
    ASSERT_TRUE(ChartMode(true));
    for (int step = 0; step < 5; ++step) {
        ASSERT_NE(Focused(), nullptr);
        EXPECT_TRUE(InView(*form, *Focused())) << Focused()->objectName().toStdString();
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_Return);  // on "Novy vypocet"
    ASSERT_TRUE(InputMode());
    for (int step = 0; step < 8; ++step) {
        EXPECT_TRUE(InView(*form, *Focused())) << Focused()->objectName().toStdString();
        Key(Qt::Key_Tab);
    }
    form->resize(683, 579);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Spust->pos(), QPoint(288, 501));
}
