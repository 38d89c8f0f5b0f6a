// Every entry field shows its whole text under each style a user may set, at the window's fixed
// geometry: the pixels drawn in the text colour are exactly those of the whole text.
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include "chart/window_font.h"
#include "tests/app/window_fixture.h"

namespace {

using bio::testing::RecordingBoxes;

// Counts the pixels of `image` in exactly `colour`: the window's font is drawn without
// antialiasing, so a text's pixels are all of one colour.
int PixelsOf(const QImage& image, QColor colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            count += (row[x] | 0xff000000U) == wanted ? 1 : 0;
        }
    }
    return count;
}

// The pixels of `text` drawn whole in the window's font.
int WholeTextPixels(const QString& text) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(bio::WindowFont());
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, 25), text);
    painter.end();
    return PixelsOf(image, Qt::black);
}

// The pixels of the field's own text colour as the field draws itself, without the focus.
int ShownTextPixels(QLineEdit& field) {
    return PixelsOf(field.grab().toImage(), field.palette().color(QPalette::Text));
}

struct FieldText {
    const char* field;
    const char* text;
};

// The widest text each field takes, typed the way a user types it.
const FieldText kWidestTexts[] = {
    {"Input1", "28"},
    {"Input2", "10"},
    {"Input3", "1980"},
    {"I_Meno", "Ab Cd Ef Gh Ij Kl Mn"},
    {"I_Rodne", "Ab Cd Ef Gh Ij Kl Mn"},
    {"Obdobie1", "12"},
    {"Obdobie2", "2000"},
};

class StyledWindow : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        previous_ = QApplication::style()->name();
        QStyle* style = QStyleFactory::create(QLatin1String(GetParam()));
        ASSERT_NE(style, nullptr) << GetParam() << " is not installed (package adwaita-qt6)";
        QApplication::setStyle(style);
        form = std::make_unique<TForm1>(boxes);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override {
        form.reset();
        QApplication::setStyle(QStyleFactory::create(previous_));
    }

    RecordingBoxes boxes;
    std::unique_ptr<TForm1> form;

  private:
    QString previous_;
};

TEST_P(StyledWindow, EveryFieldShowsItsWholeTypedText) {
    ASSERT_EQ(QApplication::style()->name().toLower(), QString::fromLatin1(GetParam()).toLower());
    for (const auto& [name, text] : kWidestTexts) {
        SCOPED_TRACE(name);
        auto* field = form->findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(field, nullptr);
        const QRect geometry = field->geometry();
        // Without the focus, whose caret is drawn in the text colour.
        form->Spust->setFocus(Qt::TabFocusReason);
        field->clear();
        ASSERT_EQ(ShownTextPixels(*field), 0) << "the empty field draws in its text colour";
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QLatin1String(text));
        // Away from the field again, which keeps the place it scrolled its text to.
        form->Spust->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(field->text(), QLatin1String(text));
        EXPECT_EQ(ShownTextPixels(*field), WholeTextPixels(QLatin1String(text)))
            << "the field shows part of " << text;
        EXPECT_EQ(field->geometry(), geometry);
    }
}

INSTANTIATE_TEST_SUITE_P(UserStyles, StyledWindow,
                         ::testing::Values("Fusion", "Windows", "Adwaita", "Adwaita-Dark"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
