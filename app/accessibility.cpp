#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "app/chart_accessible.h"
#include "app/chart_view.h"
#include "app/entry_field_accessible.h"
#include "app/push_button.h"
#include "app/push_button_accessible.h"
#include "app/spoken_notice.h"
#include "app/unspoken_changes.h"
#include "chart/chart_geometry.h"
#include "core/cycle_table.h"
#include "core/day_counting.h"
#include "core/month_values.h"
#include "core/request_fields.h"

namespace bio {

namespace {

// The program's window is its one top-level plain QWidget: a frame for screen readers, where
// Qt would make it a filler.
QAccessibleInterface* WindowInterface(const QString&, QObject* object) {
    if (!object->isWidgetType() || object->metaObject() != &QWidget::staticMetaObject) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

template <typename Control = QWidget>
Control* Find(QWidget& window, std::string_view name) {
    auto* control = dynamic_cast<Control*>(window.findChild<QWidget*>(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
    Q_ASSERT(control != nullptr);  // every control of the tables is the window's
    return control;
}

// What the controls other than the entry fields say; empty for what Qt's default gives.
struct ControlText {
    std::string_view control;
    std::string_view name;
    std::string_view description;
};

constexpr ControlText kControlTexts[] = {
    {"Group", "Udaje o osobe", {}},
    {"Group2", "Obdobie", {}},
    // The buttons are named by their captions, which are short; each says what it does in its
    // description.
    {"Spust", {}, "Nakresli graf zo zadanych udajov"},
    {"Tlac", {}, "Vytlaci graf"},
    {"Uloz", {}, "Ulozi graf ako subor JPEG"},
};

// The buttons next to the chart, with what each does.
constexpr ControlText kChartButtons[] = {
    {"Novy", {}, "Spat na zadanie udajov"},
    {"Prev", {}, "Predchadzajuci mesiac"},
    {"Next", {}, "Nasledujuci mesiac"},
};

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString MonthText(const CalcState& state) {
    return (QString::fromStdString(state.MonthName) + QLatin1Char(' ') +
            QString::number(state.PeriodYear))
        .trimmed();
}

// The name line of the chart's header: the name, then the maiden name, in words where the
// picture has brackets.
QString NameLine(const RenderInputs& inputs) {
    QString line = inputs.meno.trimmed();
    const QString maiden = inputs.rodne.trimmed();
    if (!maiden.isEmpty()) {
        line += (line.isEmpty() ? QStringLiteral("Rodne priezvisko ")
                                : QStringLiteral(", rodne priezvisko ")) +
                maiden;
    }
    return line;
}

// A label and its value as one sentence. Spoken texts carry no colons, brackets, dashes or
// slashes: at a screen reader's usual punctuation level those are read out as words.
QString Sentence(const QString& label, const QString& value) {
    return label + QLatin1Char(' ') + value + QLatin1Char('.');
}

// A value of the table as it reads aloud: a minus sign as a word.
QString SpokenNumber(std::int64_t value) {
    const QString digits = QString::number(value);
    return value < 0 ? QStringLiteral("minus ") + digits.mid(1) : digits;
}

// A date as day, month and year with dots, whatever separators the locale's short format has.
QString SpokenDate(const QDate& date) {
    return QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
}

}  // namespace

void InstallAccessibility() {
    QAccessible::installFactory(WindowInterface);
    QAccessible::installFactory(ChartViewInterface);
    QAccessible::installFactory(EntryFieldInterface);
    QAccessible::installFactory(PushButtonInterface);
    QAccessible::installFactory(SpokenNoticeInterface);
    InstallChangeFilter();
}

void NameForScreenReaders(QWidget& window) {
    MakeSpokenNotice(window);
    // The caption of fifty x says nothing; a screen reader hears the window's own name.
    window.setAccessibleName(QStringLiteral("Biorytmus"));
    window.setAccessibleDescription(QStringLiteral(
        "Nakresli biorytmus osoby na jeden mesiac, fyzicky, emocionalny a intelektualny cyklus "
        "od datumu narodenia"));
    // A label names a field as its buddy only where it names one field; without "&" in its
    // caption the buddy brings no accelerator.
    Find<QLabel>(window, "Label2")->setBuddy(Find(window, FieldOf(&EntryTexts::I_Meno).control));
    Find<QLabel>(window, "Label3")->setBuddy(Find(window, FieldOf(&EntryTexts::I_Rodne).control));
    // A label reads as its caption without the colon, which a screen reader would say aloud.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto* label = Find<QLabel>(window, name);
        QString caption = label->text();
        if (caption.endsWith(QLatin1Char(':'))) {
            caption.chop(1);
        }
        label->setAccessibleName(caption);
    }
    for (const RequestField& field : kRequestFields) {
        Find(window, field.control)->setAccessibleName(Text(field.accessibleName));
    }
    for (const ControlText& text : kControlTexts) {
        QWidget* control = Find(window, text.control);
        if (!text.name.empty()) {
            control->setAccessibleName(Text(text.name));
        }
        if (!text.description.empty()) {
            control->setAccessibleDescription(Text(text.description));
        }
    }
    DescribeChartButtons(window, QString());
    Find<ChartView>(window, "Basic_image")
        ->SetTextAlternative(QStringLiteral("Predloha grafu"), QString());
    // Every chart drawn renames and describes the image; until then it shows none.
    Find<ChartView>(window, "Image")->SetTextAlternative(QStringLiteral("Biorytmus"), QString());
}

void DescribeChartButtons(QWidget& window, const QString& chartName, const QWidget* described) {
    // The focus lands on "Novy vypocet" after a chart and stays on "Predch." or "Nasled." after a
    // step; a screen reader speaks the focused button's description, and a change of it, so
    // these say which chart is shown before what the button does.
    for (const ControlText& button : kChartButtons) {
        QWidget* control = Find(window, button.control);
        if (control != described) {
            control->setAccessibleDescription(
                ChartButtonDescription(chartName, Text(button.description)));
        }
    }
}

void DescribeChartButton(QWidget& button, const QString& chartName) {
    for (const ControlText& text : kChartButtons) {
        if (button.objectName() == Text(text.control)) {
            button.setAccessibleDescription(
                ChartButtonDescription(chartName, Text(text.description)));
        }
    }
}

ChartText DescribeChart(const CalcState& state, const RenderInputs& inputs) {
    const QString person = inputs.meno.trimmed();
    const QString month = MonthText(state);
    ChartText text;
    text.name = person.isEmpty()
                    ? QStringLiteral("Biorytmus na ") + month
                    : QStringLiteral("Biorytmus osoby ") + person + QStringLiteral(" na ") + month;

    QStringList sentences;
    const QString nameLine = NameLine(inputs);
    if (!nameLine.isEmpty()) {
        sentences << nameLine + QLatin1Char('.');
    }
    sentences << Sentence(QStringLiteral("Datum narodenia"), QStringLiteral("%1.%2.%3")
                                                                 .arg(state.BirthDay)
                                                                 .arg(state.BirthMonth)
                                                                 .arg(state.BirthYear))
              << Sentence(QStringLiteral("Datum spracovania"), SpokenDate(inputs.today))
              << Sentence(QStringLiteral("Mesiac"), month)
              << Sentence(QStringLiteral("Pocet prezitych dni"),
                          SpokenNumber(DayOfLifeOn(state, inputs.today)));

    const MonthValues values = MonthValuesOf(PeriodDaysOf(state), kChartCurveScale);
    for (std::int32_t day = 1; day <= values.days.daysInMonth; ++day) {
        QStringList cycles;
        for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
            cycles << Text(kCycles[cycle].name) + QLatin1Char(' ') +
                          SpokenNumber(values.values[cycle][static_cast<std::size_t>(day - 1)]);
        }
        sentences << QStringLiteral("Den %1, %2.").arg(day).arg(cycles.join(QStringLiteral(", ")));
    }
    text.description = sentences.join(QLatin1Char(' '));
    text.lines = sentences;
    return text;
}

QString ChartButtonDescription(const QString& chartName, const QString& action) {
    return chartName.isEmpty() ? action : chartName + QStringLiteral(". ") + action;
}

void EndWindowIntroduction(QWidget& window) {
    if (!window.accessibleDescription().isEmpty()) {
        window.setAccessibleDescription(QString());
    }
}

void TellSaved(PushButton& button, const QString& path) {
    button.NoteUntilFocusLeaves(
        QStringLiteral("Ulozene do suboru %1.").arg(QFileInfo(path).fileName()));
}

void AnnounceShown(QWidget& control) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&control)) {
        QAccessibleEvent gone(old, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    if (QAccessibleInterface* fresh = QAccessible::queryAccessibleInterface(&control)) {
        QAccessibleEvent created(fresh, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
}

void AnnounceFocusAgain(QWidget& focused) {
    if (!focused.hasFocus()) {
        return;
    }
    // Qt 6.4 passes a new name or description to AT-SPI without its text, which Orca cannot
    // speak, and Orca says nothing about a focus event for the object it already follows. A
    // fresh accessible object for the same control is news to it: it speaks the control whole,
    // while the keyboard focus stays where it is.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&focused)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    QAccessibleEvent event(&focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace bio
