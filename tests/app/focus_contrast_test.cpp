// The keyboard focus is seen under every style a user may pick: the pixels that change when a
// control takes the focus by Tab stand out at least 3:1 (WCAG 2.2's ratio for a focus indicator)
// from what they cover, and an unfocused control looks exactly as the style draws it.
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/app/window_fixture.h"

namespace {

using bio::testing::RecordingBoxes;

// WCAG 2.2's relative luminance of an sRGB colour.
double Luminance(QRgb rgb) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the focus mark: each pixel that the focus changes, against the same pixel
// without the focus; of those, the mark is the best line as long as the control's longer side
// and the shorter (half its perimeter), so that a few stray pixels do not count as a mark.
// Pixels inside `ignored` (a field's caret) are not the mark.
double MarkContrast(const QImage& focused, const QImage& unfocused, QRect ignored = {}) {
    const QImage a = focused.convertToFormat(QImage::Format_RGB32);
    const QImage b = unfocused.convertToFormat(QImage::Format_RGB32);
    std::vector<double> ratios;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p != q && !ignored.contains(x, y)) {
                ratios.push_back(Contrast(p, q));
            }
        }
    }
    const std::size_t needed = static_cast<std::size_t>(a.width() + a.height());
    if (ratios.size() < needed) {
        return 1.0;
    }
    std::nth_element(ratios.begin(), ratios.begin() + (needed - 1), ratios.end(), std::greater<>());
    return ratios[needed - 1];
}

int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            count += x.pixel(column, row) != y.pixel(column, row) ? 1 : 0;
        }
    }
    return count;
}

// Where a line edit draws its caret; Qt keeps that to its subclasses.
QRect CaretRect(const QLineEdit& field) {
    struct Caret : QLineEdit {
        using QLineEdit::cursorRect;
    };
    return (field.*&Caret::cursorRect)();
}

// Fusion with the dark colours a dark desktop gives it.
QPalette DarkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor base(42, 42, 42);
    const QColor text(Qt::white);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(42, 130, 218));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::PlaceholderText, QColor(127, 127, 127));
    return dark;
}

struct UserStyle {
    const char* test;
    const char* style;
    bool dark;
};

const UserStyle kUserStyles[] = {
    {"Fusion", "Fusion", false},
    {"Adwaita", "Adwaita", false},
    {"AdwaitaDark", "Adwaita-Dark", false},
    {"DarkPalette", "Fusion", true},
};

void PrintTo(const UserStyle& style, std::ostream* out) {
    *out << style.test;
}

class FocusContrast : public ::testing::TestWithParam<UserStyle> {
  protected:
    void SetUp() override {
        previousStyle_ = QApplication::style()->name();
        previousPalette_ = QApplication::palette();
        QStyle* style = QStyleFactory::create(QLatin1String(GetParam().style));
        ASSERT_NE(style, nullptr) << GetParam().style << " is not installed (package adwaita-qt6)";
        QApplication::setStyle(style);
        if (GetParam().dark) {
            QApplication::setPalette(DarkPalette());
        }
        QApplication::setCursorFlashTime(0);
        form = std::make_unique<TForm1>(boxes);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseMove(form.get(), QPoint(2, 2));  // nothing drawn hovered
    }

    void TearDown() override {
        form.reset();
        QApplication::setCursorFlashTime(flashTime_);
        QApplication::setStyle(QStyleFactory::create(previousStyle_));
        QApplication::setPalette(previousPalette_);
    }

    // Tab until `target` has the focus.
    void TabTo(QWidget* target) {
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), target);
    }

    static void Report(const char* control, double contrast) {
        std::printf("focus mark contrast: %s %s %.2f:1\n", GetParam().test, control, contrast);
    }

    RecordingBoxes boxes;
    std::unique_ptr<TForm1> form;

  private:
    QString previousStyle_;
    QPalette previousPalette_;
    int flashTime_ = QApplication::cursorFlashTime();
};

TEST_P(FocusContrast, AButtonFocusedByTabStandsOutThreeToOne) {
    QPushButton* button = form->Spust;
    ASSERT_NO_FATAL_FAILURE(TabTo(button));
    const QImage focused = button->grab().toImage();
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), button);
    const QImage unfocused = button->grab().toImage();
    const double contrast = MarkContrast(focused, unfocused);
    Report("button", contrast);
    EXPECT_GE(contrast, 3.0);
}

TEST_P(FocusContrast, AFieldFocusedByTabStandsOutThreeToOne) {
    QLineEdit* field = form->I_Meno;  // empty: no selected text changes with the focus
    ASSERT_NO_FATAL_FAILURE(TabTo(field));
    ASSERT_TRUE(field->text().isEmpty());
    const QImage focused = field->grab().toImage();
    const QRect caret = CaretRect(*field).adjusted(-1, -1, 1, 1);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), field);
    const QImage unfocused = field->grab().toImage();
    const double contrast = MarkContrast(focused, unfocused, caret);
    Report("field", contrast);
    EXPECT_GE(contrast, 3.0);
}

// Without the focus, the window's controls are exactly Qt's own under the style: a plain button
// and a plain line edit in their place, with their texts and margins, look the same.
TEST_P(FocusContrast, UnfocusedControlsLookAsTheStyleDrawsThem) {
    QPushButton* button = form->Spust;
    QLineEdit* field = form->I_Meno;
    QPushButton plainButton(button->text(), button->parentWidget());
    plainButton.setAutoDefault(false);
    plainButton.setGeometry(button->geometry());
    QLineEdit plainField(field->parentWidget());
    plainField.setTextMargins(field->textMargins());
    plainField.setGeometry(field->geometry());
    for (QWidget* plain :
         {static_cast<QWidget*>(&plainButton), static_cast<QWidget*>(&plainField)}) {
        plain->setFocusPolicy(Qt::NoFocus);
        plain->show();
    }
    // Each once focused by Tab and left again.
    ASSERT_NO_FATAL_FAILURE(TabTo(field));
    ASSERT_NO_FATAL_FAILURE(TabTo(button));
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), button);
    QTest::mouseMove(form.get(), QPoint(2, 2));
    EXPECT_EQ(DifferentPixels(button->grab().toImage(), plainButton.grab().toImage()), 0);
    EXPECT_EQ(DifferentPixels(field->grab().toImage(), plainField.grab().toImage()), 0);
}

INSTANTIATE_TEST_SUITE_P(UserStyles, FocusContrast, ::testing::ValuesIn(kUserStyles),
                         [](const auto& param) { return std::string(param.param.test); });

}  // namespace
