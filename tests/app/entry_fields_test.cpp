// The key filter, the Enter steps, the exit normalisation and the selection of the entry fields.
#include <QKeyEvent>

#include "app/entry_fields.h"
#include "tests/app/window_fixture.h"

namespace {

using bio::testing::RecordingBoxes;
using bio::testing::WindowTest;

bio::EntryField* FieldNamed(TForm1& form, const char* name) {
    return form.findChild<bio::EntryField*>(QLatin1String(name));
}

struct TypingCase {
    const char* field;
    const char* typed;
    const char* shown;
};

std::ostream& operator<<(std::ostream& os, const TypingCase& c) {
    return os << c.field << " typed \"" << c.typed << "\"";
}

class Typing : public WindowTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, LetsThroughWhatTheFieldTakes) {
    bio::EntryField* field = FieldNamed(*form, GetParam().field);
    field->setFocus();
    Type(QLatin1String(GetParam().typed));
    EXPECT_EQ(field->text(), QLatin1String(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Typing,
    ::testing::Values(TypingCase{"Input1", "1a.- 2", "12"}, TypingCase{"Input1", "123", "12"},
                      TypingCase{"Input2", "1\b7", "7"}, TypingCase{"Input3", "19801", "1980"},
                      TypingCase{"Obdobie1", "x9+", "9"}, TypingCase{"Obdobie2", "2\t", "2"},
                      TypingCase{"I_Meno", "Ab Cd|7.-x", "Ab Cd|7.-x"},
                      TypingCase{"I_Rodne", " 5$a", " 5$a"}));

TEST_F(WindowTest, ClipboardShortcutIsATypedCharacterThatNumericFieldsRefuse) {
    QApplication::clipboard()->setText("12");
    form->Input1->setFocus();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Input1->text(), "");
    form->Input1->paste();  // the context menu's Paste is not filtered
    EXPECT_EQ(form->Input1->text(), "12");

    form->I_Meno->setFocus();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->I_Meno->text(), "12");
}

TEST(TypedCharacter, GivesWhatTheKeyTypes) {
    const auto typed = [](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        const std::optional<QChar> c = bio::TypedCharacter(event);
        return c ? c->unicode() : -1;
    };
    EXPECT_EQ(typed(Qt::Key_Return, Qt::NoModifier, "\r"), 13);
    EXPECT_EQ(typed(Qt::Key_Enter, Qt::KeypadModifier, "\r"), 13);
    EXPECT_EQ(typed(Qt::Key_Return, Qt::ControlModifier, ""), 10);
    EXPECT_EQ(typed(Qt::Key_V, Qt::ControlModifier, "\x16"), 22);
    EXPECT_EQ(typed(Qt::Key_V, Qt::ControlModifier, "v"), 22);
    EXPECT_EQ(typed(Qt::Key_Backspace, Qt::NoModifier, "\b"), 8);
    EXPECT_EQ(typed(Qt::Key_5, Qt::KeypadModifier, "5"), '5');
    EXPECT_EQ(typed(Qt::Key_Delete, Qt::NoModifier, "\x7f"), -1);
    EXPECT_EQ(typed(Qt::Key_Left, Qt::NoModifier, ""), -1);
    EXPECT_EQ(typed(Qt::Key_Insert, Qt::ShiftModifier, ""), -1);
}

struct EnterCase {
    const char* from;
    const char* to;
};

std::ostream& operator<<(std::ostream& os, const EnterCase& c) {
    return os << c.from;
}

class EnterStep : public WindowTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterStep, MovesTheFocusOnAndTypesNothing) {
    bio::EntryField* from = FieldNamed(*form, GetParam().from);
    from->setFocus();
    Type("4");
    Key(Qt::Key_Return);
    EXPECT_EQ(Focused()->objectName(), QLatin1String(GetParam().to));
    EXPECT_EQ(from->text(), "4");
    if (auto* to = qobject_cast<QLineEdit*>(Focused())) {
        EXPECT_EQ(to->text(), "");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryField, EnterStep,
    ::testing::Values(EnterCase{"Input1", "Input2"}, EnterCase{"Input2", "Input3"},
                      EnterCase{"Input3", "I_Meno"}, EnterCase{"I_Meno", "I_Rodne"},
                      EnterCase{"I_Rodne", "Obdobie1"}, EnterCase{"Obdobie1", "Obdobie2"},
                      EnterCase{"Obdobie2", "Spust"}));

TEST_F(WindowTest, EnterStepNormalisesTheFieldLeft) {
    Type("07");
    Key(Qt::Key_Return);
    EXPECT_EQ(Focused(), form->Input2);
    EXPECT_EQ(form->Input1->text(), "7");
    EXPECT_EQ(form->Input2->text(), "");
}

TEST_F(WindowTest, CtrlEnterInANumericFieldIsRefusedAndStaysPut) {
    Type("07");
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Focused(), form->Input1);
    EXPECT_EQ(form->Input1->text(), "07");
}

struct NormaliseCase {
    const char* pasted;
    const char* shown;
};

std::ostream& operator<<(std::ostream& os, const NormaliseCase& c) {
    return os << '"' << c.pasted << '"';
}

class Normalise : public WindowTest, public ::testing::WithParamInterface<NormaliseCase> {};

TEST_P(Normalise, LeavingTheFieldWritesTheNumberInDecimal) {
    form->Input3->setFocus();
    Paste(QLatin1String(GetParam().pasted));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), form->I_Meno);
    EXPECT_EQ(form->Input3->text(), QLatin1String(GetParam().shown));
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, Normalise,
                         ::testing::Values(NormaliseCase{"", "0"}, NormaliseCase{"00", "0"},
                                           NormaliseCase{"07", "7"}, NormaliseCase{"0099", "99"},
                                           NormaliseCase{"1985", "1985"}, NormaliseCase{"$A", "10"},
                                           NormaliseCase{"0x1f", "31"}, NormaliseCase{"-5", "-5"},
                                           NormaliseCase{"+5", "5"}, NormaliseCase{" 5", "5"}));

TEST_F(WindowTest, PastedTextThatIsNoNumberIsReportedAndKept) {
    Paste("ab");
    Key(Qt::Key_Tab);
    const RecordingBoxes::Box report{true,
                                     bio::ApplicationTitle(QCoreApplication::applicationFilePath()),
                                     "'ab' is not a valid integer value."};
    EXPECT_EQ(boxes.shown, std::vector<RecordingBoxes::Box>{report});
    EXPECT_EQ(form->Input1->text(), "ab");
    EXPECT_EQ(Focused(), form->Input2);
}

TEST_F(WindowTest, ReportShowsAPastedTextOutsideLatin1AsItStands) {
    Paste(QStringLiteral("\u0161\u4e94"));
    Key(Qt::Key_Tab);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("'\u0161\u4e94' is not a valid integer value."));
    EXPECT_EQ(form->Input1->text(), QStringLiteral("\u0161\u4e94"));
}

TEST_F(WindowTest, FieldsThatNeverHadTheFocusStayEmpty) {
    Type("15");
    Key(Qt::Key_Tab);
    Click(form->Obdobie2);
    EXPECT_EQ(form->Input1->text(), "15");
    EXPECT_EQ(form->Input2->text(), "0");  // had the focus on the way
    EXPECT_EQ(form->Input3->text(), "");
    EXPECT_EQ(form->Obdobie1->text(), "");
}

TEST_F(WindowTest, SwitchingToAnotherWindowDoesNotNormalise) {
    Type("07");
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(form->Input1->text(), "07");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(Focused(), form->Input1);
    EXPECT_EQ(form->Input1->text(), "07");
}

TEST_F(WindowTest, KeyboardFocusSelectsTheTextButAClickPlacesTheCaret) {
    form->Input3->setFocus();
    Type("1980");
    form->I_Meno->setFocus();
    Type("Ab Cd");

    Key(Qt::Key_Backtab);
    EXPECT_EQ(form->Input3->selectedText(), "1980");
    Key(Qt::Key_Return);  // Enter step
    EXPECT_EQ(form->I_Meno->selectedText(), "Ab Cd");
    form->Input3->setFocus();
    EXPECT_EQ(form->Input3->selectedText(), "1980");

    form->Input1->setFocus();
    Click(form->I_Meno, QPoint(form->I_Meno->width() - 4, form->I_Meno->height() / 2));
    EXPECT_EQ(Focused(), form->I_Meno);
    EXPECT_FALSE(form->I_Meno->hasSelectedText());
    EXPECT_EQ(form->I_Meno->cursorPosition(), 5);
}

}  // namespace
