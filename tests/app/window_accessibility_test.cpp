// The window as a screen reader meets it: the role and name of every control, the labels of the
// fields, the chart's text alternative after each chart, and the message boxes. That each chart
// is announced is seen over AT-SPI (e2e_atspi.sh): offscreen, Qt sends no accessibility events.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/spoken_notice.h"
#include "tests/app/window_fixture.h"
#include "tests/support/published_values.h"

namespace {

using bio::testing::WindowTest;

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(QObject* object) {
    return Accessible(object)->text(QAccessible::Name);
}

QString DescriptionOf(QObject* object) {
    return Accessible(object)->text(QAccessible::Description);
}

struct AccessibleCase {
    const char* control;  // "Form1" for the window itself
    QAccessible::Role role;
    const char* name;
    bool described;
};

std::ostream& operator<<(std::ostream& os, const AccessibleCase& c) {
    return os << c.control;
}

const AccessibleCase kAccessibleControls[] = {
    {"Form1", QAccessible::Window, "Biorytmus", true},
    {"Basic_image", QAccessible::Graphic, "Predloha grafu", false},
    {"Image", QAccessible::Graphic, "Biorytmus", false},
    {"Spust", QAccessible::Button, "Prepocitaj", true},
    {"Tlac", QAccessible::Button, "Tlac", true},
    {"Novy", QAccessible::Button, "Novy vypocet", true},
    {"Uloz", QAccessible::Button, "Uloz", true},
    {"Group", QAccessible::Grouping, "Udaje o osobe", false},
    {"Label1", QAccessible::StaticText, "Datum narodenia", false},
    {"Label2", QAccessible::StaticText, "Meno a priezvisko", false},
    {"Label3", QAccessible::StaticText, "Rodne priezvisko", false},
    {"I_Meno", QAccessible::EditableText, "Meno a priezvisko", false},
    {"I_Rodne", QAccessible::EditableText, "Rodne priezvisko", false},
    {"Input1", QAccessible::EditableText, "Den narodenia", false},
    {"Input2", QAccessible::EditableText, "Mesiac narodenia", false},
    {"Input3", QAccessible::EditableText, "Rok narodenia", false},
    {"Group2", QAccessible::Grouping, "Obdobie", false},
    {"Label4", QAccessible::StaticText, "Zadaj obdobie", false},
    {"Obdobie2", QAccessible::EditableText, "Rok obdobia", false},
    {"Obdobie1", QAccessible::EditableText, "Mesiac obdobia", false},
    {"Prev", QAccessible::Button, "Predch.", true},
    {"Next", QAccessible::Button, "Nasled.", true},
    // Never shown: what it says a screen reader speaks when it is told to.
    {"SpokenNotice", QAccessible::Notification, "", false},
};

class AccessibleControl : public WindowTest,
                          public ::testing::WithParamInterface<AccessibleCase> {};

TEST_P(AccessibleControl, HasItsRoleAndNameAndNoAccelerator) {
    const AccessibleCase& c = GetParam();
    QWidget* control = std::string_view(c.control) == "Form1"
                           ? form.get()
                           : form->findChild<QWidget*>(QLatin1String(c.control));
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* iface = Accessible(control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), QLatin1String(c.name));
    EXPECT_EQ(!iface->text(QAccessible::Description).isEmpty(), c.described)
        << iface->text(QAccessible::Description).toStdString();
    EXPECT_EQ(iface->text(QAccessible::Accelerator), QString());
}

INSTANTIATE_TEST_SUITE_P(EveryControl, AccessibleControl, ::testing::ValuesIn(kAccessibleControls),
                         [](const auto& param) { return std::string(param.param.control); });

TEST_F(WindowTest, EveryControlIsInTheTableOfNames) {
    std::vector<QWidget*> controls;
    for (QWidget* parent : std::vector<QWidget*>{form.get(), form->Group, form->Group2}) {
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().isEmpty() && child != form->SavePictureDialog1) {
                controls.push_back(child);
            }
        }
    }
    EXPECT_EQ(controls.size() + 1, std::size(kAccessibleControls));
    for (QWidget* control : controls) {
        const auto listed = std::find_if(
            std::begin(kAccessibleControls), std::end(kAccessibleControls),
            [&](const AccessibleCase& c) { return control->objectName() == c.control; });
        EXPECT_NE(listed, std::end(kAccessibleControls)) << control->objectName().toStdString();
    }
}

TEST_F(WindowTest, TheCaptionStaysFiftyXBesideTheAccessibleName) {
    EXPECT_EQ(form->windowTitle(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(NameOf(form.get()), "Biorytmus");
    EXPECT_EQ(Accessible(form.get())->parent()->role(), QAccessible::Application);
}

std::vector<QString> Related(QWidget* widget, QAccessible::Relation relation) {
    std::vector<QString> names;
    for (const auto& [other, kind] : Accessible(widget)->relations(relation)) {
        names.push_back(other->text(QAccessible::Name));
    }
    return names;
}

TEST_F(WindowTest, ALabelThatNamesOneFieldLabelsIt) {
    using Names = std::vector<QString>;
    EXPECT_EQ(Related(form->I_Meno, QAccessible::Label), Names{"Meno a priezvisko"});
    EXPECT_EQ(Related(form->I_Rodne, QAccessible::Label), Names{"Rodne priezvisko"});
    EXPECT_EQ(Related(form->Label2, QAccessible::Labelled), Names{"Meno a priezvisko"});
    EXPECT_EQ(Related(form->Label3, QAccessible::Labelled), Names{"Rodne priezvisko"});
    // "Datum narodenia:" and "Zadaj obdobie:" name several fields each; the fields' own names
    // say which part they are.
    for (QWidget* field : std::vector<QWidget*>{form->Input1, form->Input2, form->Input3,
                                                form->Obdobie1, form->Obdobie2}) {
        EXPECT_EQ(Related(field, QAccessible::Label), Names{}) << NameOf(field).toStdString();
    }
    EXPECT_EQ(form->Label1->buddy(), nullptr);
    EXPECT_EQ(form->Label4->buddy(), nullptr);
}

TEST_F(WindowTest, ABuddyLabelBringsNoAccelerator) {
    form->Input1->setFocus();
    for (Qt::Key key : {Qt::Key_M, Qt::Key_R, Qt::Key_D}) {
        Key(key, Qt::AltModifier);
        EXPECT_EQ(Focused(), form->Input1) << key;
    }
    EXPECT_EQ(form->Input1->text(), "");
}

// A value as it is read out: a minus sign in words.
QString Spoken(int value) {
    return value < 0 ? QStringLiteral("minus %1").arg(-value) : QString::number(value);
}

// The description's sentence of day `day` with the published values of born 15.6.1980, period
// 3/2000: physical phase 0, emotional 3, intellectual 5.
QString PublishedDay(int day) {
    const auto index = static_cast<std::size_t>(day - 1);
    return QStringLiteral("Den %1, fyzicky %2, emocionalny %3, intelektualny %4.")
        .arg(day)
        .arg(Spoken(bio::test::kBirthMonthValues[0][index]),
             Spoken(bio::test::kPhase3EmotionalValues[index]),
             Spoken(bio::test::kPhase5IntellectualValues[index]));
}

// The description's header of the chart of born 15.6.1980, Ab Cd (Ef), March 2000, processed on
// `today`.
QString PublishedHeader(QDate today) {
    return QStringLiteral(
               "Ab Cd, rodne priezvisko Ef. Datum narodenia 15.6.1980. Datum spracovania %1. "
               "Mesiac marec 2000. Pocet prezitych dni %2. Den 1, ")
        .arg(QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year()))
        .arg(QDate(1980, 6, 15).daysTo(today));
}

TEST_F(WindowTest, ChartIsNamedAndDescribedAfterARequest) {
    const QDate before = QDate::currentDate();
    Submit(bio::testing::kOneMonth);
    const QDate after = QDate::currentDate();
    ASSERT_TRUE(ChartMode(false));
    EXPECT_EQ(NameOf(form->Image), "Biorytmus osoby Ab Cd na marec 2000");
    const QString description = DescriptionOf(form->Image);
    // A run across midnight draws the later date.
    EXPECT_TRUE(description.startsWith(PublishedHeader(before)) ||
                description.startsWith(PublishedHeader(after)))
        << description.toStdString();
    for (int day = 1; day <= 5; ++day) {
        EXPECT_TRUE(description.contains(PublishedDay(day))) << day;
    }
    EXPECT_TRUE(description.contains(QStringLiteral("Den 31, ")));
    EXPECT_FALSE(description.contains(QStringLiteral("Den 32, ")));
}

TEST_F(WindowTest, EveryMonthStepRedescribesTheChart) {
    Submit(bio::testing::kAllMonths);
    ASSERT_TRUE(ChartMode(true));
    EXPECT_EQ(NameOf(form->Image), "Biorytmus osoby Ab Cd na januar 2000");
    EXPECT_TRUE(DescriptionOf(form->Image).contains(QStringLiteral("Mesiac januar 2000.")));

    Click(form->Next);
    EXPECT_EQ(NameOf(form->Image), "Biorytmus osoby Ab Cd na februar 2000");
    const QString february = DescriptionOf(form->Image);
    EXPECT_TRUE(february.contains(QStringLiteral("Mesiac februar 2000.")))
        << february.toStdString();
    EXPECT_TRUE(february.contains(QStringLiteral("Den 29, ")));
    EXPECT_FALSE(february.contains(QStringLiteral("Den 30, ")));

    Click(form->Prev);
    EXPECT_EQ(NameOf(form->Image), "Biorytmus osoby Ab Cd na januar 2000");
    EXPECT_TRUE(DescriptionOf(form->Image).contains(QStringLiteral("Den 31, ")));
    EXPECT_EQ(NameOf(form->Basic_image), "Predloha grafu");
}

// The focus lands on "Novy vypocet" after a chart and stays on the month buttons after a step:
// their descriptions say which chart they are next to, as a screen reader speaks them.
TEST_F(WindowTest, TheChartButtonsNameTheChartShown) {
    EXPECT_EQ(DescriptionOf(form->Novy), "Spat na zadanie udajov");
    Submit(bio::testing::kAllMonths);
    ASSERT_EQ(Focused(), form->Novy);
    EXPECT_EQ(DescriptionOf(form->Novy),
              "Biorytmus osoby Ab Cd na januar 2000. Spat na zadanie udajov");
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), form->Next);
    Key(Qt::Key_Return);
    ASSERT_EQ(Focused(), form->Next);
    EXPECT_EQ(DescriptionOf(form->Next),
              "Biorytmus osoby Ab Cd na februar 2000. Nasledujuci mesiac");
    EXPECT_EQ(DescriptionOf(form->Prev),
              "Biorytmus osoby Ab Cd na februar 2000. Predchadzajuci mesiac");
    EXPECT_EQ(DescriptionOf(form->Tlac), "Vytlaci graf");
}

// A field of one line: whatever offset a screen reader asks at, the line is the whole text, and
// a field entered again has its whole text selected.
TEST_F(WindowTest, AFieldsLineIsItsWholeText) {
    Fill(bio::testing::kOneMonth);
    form->Input1->setFocus(Qt::TabFocusReason);
    QAccessibleTextInterface* text = Accessible(form->Input1)->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(Accessible(form->Input1)->editableTextInterface(), nullptr);
    EXPECT_EQ(text->characterCount(), 2);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 2));
    for (const int offset : {0, 1, 2}) {
        for (const auto boundary : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            EXPECT_EQ(text->textAtOffset(offset, boundary, &start, &end), "15") << offset;
            EXPECT_EQ(std::pair(start, end), std::pair(0, 2));
        }
    }
    EXPECT_EQ(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end), "5");
    EXPECT_EQ(text->text(0, 2), "15");
    EXPECT_TRUE(Accessible(form->Input1)->state().editable);
    EXPECT_EQ(Accessible(form->Input1)->role(), QAccessible::EditableText);
}

// After a month step the focus stays on the button; the screen reader is told of it as of a new
// object, so that it speaks the button's new description (Orca's test hears it).
TEST_F(WindowTest, AMonthStepAnnouncesTheButtonKeepingTheFocusAnew) {
    Submit(bio::testing::kAllMonths);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), form->Next);
    const QAccessible::Id before = QAccessible::uniqueId(Accessible(form->Next));
    Key(Qt::Key_Return);
    EXPECT_EQ(Focused(), form->Next);
    EXPECT_NE(QAccessible::uniqueId(Accessible(form->Next)), before);
    EXPECT_EQ(DescriptionOf(form->Next),
              "Biorytmus osoby Ab Cd na februar 2000. Nasledujuci mesiac");
    // "Predch." keeps its object: it has no focus.
    const QAccessible::Id prev = QAccessible::uniqueId(Accessible(form->Prev));
    Key(Qt::Key_Return);
    EXPECT_EQ(QAccessible::uniqueId(Accessible(form->Prev)), prev);
}

TEST_F(WindowTest, ARefusedRequestLeavesTheChartUndescribed) {
    Submit({"32", "6", "1980", "Ab", "", "3", "2000"});
    ASSERT_TRUE(InputMode());
    EXPECT_EQ(NameOf(form->Image), "Biorytmus");
    EXPECT_EQ(DescriptionOf(form->Image), "");
}

void CollectNames(QAccessibleInterface* iface, std::vector<QString>& names) {
    names.push_back(iface->text(QAccessible::Name));
    for (int i = 0; i < iface->childCount(); ++i) {
        CollectNames(iface->child(i), names);
    }
}

struct BoxCase {
    bool stop;
    const char* title;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c) {
    return os << (c.stop ? "stop box " : "plain box ") << c.title;
}

class MessageBoxText : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxText, ReachesScreenReadersAsAnAlert) {
    const BoxCase& c = GetParam();
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    std::vector<QString> texts;
    // The box is modal: read it and close it from the event loop it runs.
    QTimer reader;
    reader.setInterval(10);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        reader.stop();
        QAccessibleInterface* iface = Accessible(box);
        role = iface->role();
        name = iface->text(QAccessible::Name);
        CollectNames(iface, texts);
        box->done(0);
    });
    reader.start();
    bio::QtMessageBoxPresenter boxes;
    if (c.stop) {
        boxes.ShowStop(QLatin1String(c.title), QLatin1String(c.text));
    } else {
        boxes.ShowPlain(QLatin1String(c.title), QLatin1String(c.text));
    }
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, QLatin1String(c.title));
    EXPECT_NE(std::find(texts.begin(), texts.end(), QLatin1String(c.text)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("OK")), texts.end());
}

INSTANTIATE_TEST_SUITE_P(
    RefusalAndErrorReport, MessageBoxText,
    ::testing::Values(BoxCase{false, "Chyba", "Zadane vstupne udaje su chybne!"},
                      BoxCase{true, "Biorhythm", "'ab' is not a valid integer value."}),
    [](const auto& param) { return std::string(param.param.stop ? "Stop" : "Plain"); });

}  // namespace

namespace {

// Each refusal tells screen readers which rule failed, by the field's spoken name; the box shows
// what it always showed.
struct RefusalCase {
    bio::testing::Request request;
    const char* rule;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) {
    return os << c.rule;
}

class RefusalTest : public WindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NamesTheFailedRuleForScreenReadersOnly) {
    const RefusalCase& c = GetParam();
    Submit(c.request);
    EXPECT_EQ(boxes.shown, (std::vector<bio::testing::RecordingBoxes::Box>{
                               {false, "Chyba", "Zadane vstupne udaje su chybne!"}}));
    EXPECT_EQ(boxes.details, std::vector<QString>{QLatin1String(c.rule)});
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Spust);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusalTest,
    ::testing::Values(
        RefusalCase{{"15", "13", "1980", "Ab", "", "3", "2000"},
                    "Pole Mesiac narodenia musi byt 1 az 12"},
        RefusalCase{{"32", "6", "1980", "Ab", "", "3", "2000"},
                    "Pole Den narodenia musi byt 1 az 31"},
        RefusalCase{{"15", "6", "1980", "Ab", "", "3", "1979"},
                    "Obdobie je pred narodenim, pole Rok obdobia nesmie byt mensie ako pole "
                    "Rok narodenia"},
        RefusalCase{{"15", "6", "1980", "Ab", "", "13", "2000"},
                    "Pole Mesiac obdobia musi byt 1 az 12, alebo 99 pre vsetkych dvanast "
                    "mesiacov"}));

// A pasted text that is no number is reported as it always was, when the field is left; screen
// readers hear which field it was.
TEST_F(WindowTest, ANumberFieldLeftWithoutANumberIsNamedForScreenReaders) {
    form->Obdobie1->setFocus();
    Paste(QStringLiteral("x"));
    Key(Qt::Key_Tab);
    const QString title = bio::ApplicationTitle(QCoreApplication::applicationFilePath());
    EXPECT_EQ(boxes.shown, (std::vector<bio::testing::RecordingBoxes::Box>{
                               {true, title, "'x' is not a valid integer value."}}));
    EXPECT_EQ(boxes.details,
              std::vector<QString>{QStringLiteral("Pole Mesiac obdobia musi byt cele cislo")});
}

// The chart's lines as a screen reader walks them: the header's sentences, then one line for
// each day, each in its own strip of the chart from top to bottom, inside the chart.
TEST_F(WindowTest, TheChartHasOneLineForEachHeaderSentenceAndDay) {
    Submit(bio::testing::kAllMonths);
    ASSERT_TRUE(ChartMode(true));
    QAccessibleInterface* chart = Accessible(form->Image);
    ASSERT_EQ(chart->childCount(), 5 + 31);
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name), "Ab Cd, rodne priezvisko Ef.");
    EXPECT_EQ(chart->child(3)->text(QAccessible::Name), "Mesiac januar 2000.");
    EXPECT_TRUE(chart->child(4)->text(QAccessible::Name).startsWith("Pocet prezitych dni "));
    const QString day5 = chart->child(4 + 5)->text(QAccessible::Name);
    EXPECT_TRUE(day5.startsWith("Den 5, fyzicky ")) << day5.toStdString();
    EXPECT_TRUE(day5.contains(", emocionalny ") && day5.contains(", intelektualny "));
    QRect above;
    for (int i = 0; i < chart->childCount(); ++i) {
        QAccessibleInterface* line = chart->child(i);
        EXPECT_EQ(line->role(), QAccessible::StaticText);
        EXPECT_EQ(chart->indexOfChild(line), i);
        EXPECT_EQ(line->parent(), chart);
        EXPECT_FALSE(line->state().invisible);
        EXPECT_TRUE(chart->rect().contains(line->rect())) << i;
        // Orca puts objects whose middles lie within 5 pixels on one line.
        EXPECT_GT(line->rect().center().y() - above.center().y(), 5) << i;
        EXPECT_EQ(chart->childAt(line->rect().center().x(), line->rect().center().y()), line);
        above = line->rect();
    }

    // February has 29 days in 2000: a line of January's 31st is gone, not left behind.
    QAccessibleInterface* lastOfJanuary = chart->child(chart->childCount() - 1);
    EXPECT_EQ(chart->indexOfChild(lastOfJanuary), 5 + 30);
    Click(form->Next);
    ASSERT_EQ(chart->childCount(), 5 + 29);
    EXPECT_EQ(chart->child(3)->text(QAccessible::Name), "Mesiac februar 2000.");
    EXPECT_EQ(chart->child(5 + 29), nullptr);
    EXPECT_TRUE(chart->child(5 + 28)->text(QAccessible::Name).startsWith("Den 29, "));
    Click(form->Prev);
    ASSERT_EQ(chart->childCount(), 5 + 31);
    EXPECT_TRUE(chart->child(5 + 30)->text(QAccessible::Name).startsWith("Den 31, "));
    Click(form->Next);

    // Hidden with the chart: a screen reader finds the lines not showing.
    Key(Qt::Key_Tab);  // from "Nasled." to "Uloz"
    form->Novy->setFocus();
    Key(Qt::Key_Return);
    ASSERT_TRUE(InputMode());
    EXPECT_TRUE(chart->child(0)->state().invisible);
}

}  // namespace

namespace {

// A month step at the year's end does nothing: screen readers hear it unavailable, while the
// button keeps its look, its focus and its no-op.
TEST_F(WindowTest, MonthStepsAtTheYearsEndsAreUnavailableToScreenReaders) {
    Submit(bio::testing::kAllMonths);
    ASSERT_TRUE(ChartMode(true));
    EXPECT_TRUE(Accessible(form->Prev)->state().disabled);
    EXPECT_FALSE(Accessible(form->Next)->state().disabled);
    EXPECT_TRUE(form->Prev->isEnabled());
    Click(form->Prev);
    EXPECT_EQ(form->State().PeriodMonth, 1);
    EXPECT_EQ(Focused(), form->Prev);
    EXPECT_EQ(Accessible(form->Prev)->text(QAccessible::Name), "Predch.");

    Click(form->Next);
    EXPECT_FALSE(Accessible(form->Prev)->state().disabled);
    for (int month = 3; month <= 12; ++month) {
        Click(form->Next);
    }
    ASSERT_EQ(form->State().PeriodMonth, 12);
    EXPECT_TRUE(Accessible(form->Next)->state().disabled);
    EXPECT_FALSE(Accessible(form->Prev)->state().disabled);
    EXPECT_TRUE(Accessible(form->Next)->state().focusable);
    EXPECT_TRUE(Accessible(form->Next)
                    ->actionInterface()
                    ->actionNames()
                    .contains(QAccessibleActionInterface::pressAction()));
}

}  // namespace

namespace {

// What the window's notice for screen readers said last, and how many times it spoke.
class NoticeHeard {
  public:
    explicit NoticeHeard(QWidget& window) : notice_(bio::FindSpokenNotice(window)) {}
    QString Last() const { return notice_ != nullptr ? notice_->Text() : QStringLiteral("none"); }

  private:
    bio::SpokenNotice* notice_;
};

struct RefusedKeyCase {
    const char* what;
    const char* field;
    const char* before;  // the field's text, typed
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* notice;  // what screen readers hear, "" for nothing
};

std::ostream& operator<<(std::ostream& os, const RefusedKeyCase& c) {
    return os << c.what;
}

class RefusedKeyTest : public WindowTest, public ::testing::WithParamInterface<RefusedKeyCase> {};

// A key a numeric field refuses tells screen readers why; the field keeps its text.
TEST_P(RefusedKeyTest, SaysWhyTheKeyDidNothing) {
    const RefusedKeyCase& c = GetParam();
    auto* field = form->findChild<QLineEdit*>(QLatin1String(c.field));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::MouseFocusReason);
    Type(QLatin1String(c.before));
    QApplication::clipboard()->setText(QStringLiteral("12"));
    NoticeHeard heard(*form);
    Key(c.key, c.modifiers);
    EXPECT_EQ(field->text(), QLatin1String(c.before));
    EXPECT_EQ(heard.Last(), QLatin1String(c.notice));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeyTest,
    ::testing::Values(RefusedKeyCase{"a letter", "Input1", "1", Qt::Key_A, Qt::NoModifier,
                                     "Pole Den narodenia berie len cislice"},
                      RefusedKeyCase{"a blank", "Obdobie2", "20", Qt::Key_Space, Qt::NoModifier,
                                     "Pole Rok obdobia berie len cislice"},
                      RefusedKeyCase{
                          "a paste", "Input3", "19", Qt::Key_V, Qt::ControlModifier,
                          "Pole Rok narodenia berie len cislice pisane na klavesnici, nic sa "
                          "nevlozilo"},
                      RefusedKeyCase{"a third digit", "Obdobie1", "12", Qt::Key_3, Qt::NoModifier,
                                     "Pole Mesiac obdobia je plne, ma najviac 2 cislice"},
                      RefusedKeyCase{"a fifth digit", "Input3", "1980", Qt::Key_1, Qt::NoModifier,
                                     "Pole Rok narodenia je plne, ma najviac 4 cislice"},
                      RefusedKeyCase{"Escape", "Input1", "1", Qt::Key_Escape, Qt::NoModifier, ""}));

TEST_F(WindowTest, AMonthStepAtTheYearsEndSaysWhyItDidNothing) {
    Submit(bio::testing::kAllMonths);
    ASSERT_TRUE(ChartMode(true));
    NoticeHeard heard(*form);
    Click(form->Prev);
    EXPECT_EQ(heard.Last(), "Uz je zobrazeny januar, predchadzajuci mesiac v tomto roku nie je");
    EXPECT_EQ(NameOf(form->Image), "Biorytmus osoby Ab Cd na januar 2000");
    for (int step = 0; step < 12; ++step) {
        Click(form->Next);
    }
    EXPECT_EQ(heard.Last(), "Uz je zobrazeny december, nasledujuci mesiac v tomto roku nie je");
}

// Between the request and "Novy vypocet" the focus rests on no other control, so a screen
// reader announces none; and back to the input, none but the birth day.
TEST_F(WindowTest, ModeChangesFocusOnlyTheModesControl) {
    std::vector<QWidget*> focused;
    const auto connection = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { focused.push_back(now); });
    Fill(bio::testing::kAllMonths);
    form->Spust->setFocus(Qt::TabFocusReason);
    focused.clear();
    Key(Qt::Key_Return);
    ASSERT_TRUE(ChartMode(true));
    const std::vector<QWidget*> toChart(focused.begin(), focused.end());
    ASSERT_FALSE(toChart.empty());
    focused.clear();
    Key(Qt::Key_Return);
    ASSERT_TRUE(InputMode());
    QObject::disconnect(connection);
    ASSERT_FALSE(focused.empty());
    for (QWidget* w : toChart) {
        EXPECT_TRUE(w == nullptr || w == form->Novy) << w->objectName().toStdString();
    }
    EXPECT_EQ(toChart.back(), form->Novy);
    for (QWidget* w : focused) {
        EXPECT_TRUE(w == nullptr || w == form->Input1) << w->objectName().toStdString();
    }
    EXPECT_EQ(focused.back(), form->Input1);
}

// The window introduces itself once: after a box has taken the focus it is no longer read.
TEST_F(WindowTest, TheWindowsIntroductionEndsWithTheFirstBox) {
    EXPECT_FALSE(DescriptionOf(form.get()).isEmpty());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(DescriptionOf(form.get()).isEmpty());
}

}  // namespace
