#include "app/main_window.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <memory>
#include <utility>

#include "app/accessibility.h"
#include "app/app_icon.h"
#include "app/deferred_icon.h"
#include "app/keyboard_focus.h"
#include "app/spoken_notice.h"
#include "app/window_placement.h"
#include "chart/assets/chart_template.h"
#include "chart/window_font.h"
#include "core/entry_texts.h"
#include "core/parse_input.h"
#include "core/request_fields.h"
#include "core/text_to_int.h"
#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "output/pages/chart_printer.h"
#include "request/refusal_words.h"

namespace {

// The window's outer rectangle when it opens, frame included where the window system has one.
constexpr QPoint kWindowPosition(235, 99);
constexpr QSize kOuterSize(683, 579);
constexpr int kCaptionLength = 50;

template <typename Control>
Control* Named(Control* control, const char* name, QRect geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

bio::PushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                            QRect geometry) {
    return Named(new bio::PushButton(QLatin1String(caption), parent), name, geometry);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* label = Named(new QLabel(QLatin1String(caption), parent), name, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, QRect geometry) {
    return Named(new QGroupBox(parent), name, geometry);
}

bio::EntryField* MakeTextField(const bio::ErrorReport& report, QWidget* parent, const char* name,
                               QRect geometry) {
    return Named(new bio::EntryField(report, parent), name, geometry);
}

bio::EntryField* MakeNumericField(const bio::ErrorReport& report, QWidget* parent, const char* name,
                                  QRect geometry) {
    auto* field = MakeTextField(report, parent, name, geometry);
    field->setMaxLength(bio::FieldNamed(name).digits);
    // Every digit must come through the key filter, not through an input method's commit.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Two digits must fit a 21-pixel field in the 7-pixel font, whatever the style.
    field->KeepTextInset(0);
    return field;
}

// The record keeps only digits, dots and "|" of the texts, all of them ASCII; UTF-8 keeps
// every other character's bytes so that a conversion message quotes the field faithfully.
std::string TextOf(const QLineEdit* field) {
    return field->text().toUtf8().toStdString();
}

// The free area of the screen the window opens on; empty when there is no screen.
QRect OpeningArea() {
    const QScreen* screen = QGuiApplication::screenAt(kWindowPosition);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The usual place where the window fits on the screen it opens on; on a smaller screen (a
// laptop at 125 %, a screen at 200 %) it moves just enough to keep its buttons in view.
QPoint OpeningPosition() {
    return bio::FittedWindowPosition(kWindowPosition, kOuterSize, OpeningArea());
}

// The usual size, or the free area where that is smaller: the controls then scroll.
QSize OpeningSize() {
    return bio::FittedWindowSize(kOuterSize, OpeningArea());
}

// The room the controls take at no scroll, with the margin they keep on the left.
QSize ControlsArea(const QWidget& window) {
    QRect all;
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        all |= child->geometry();
    }
    return {all.right() + 1 + all.left(), all.bottom() + 1 + all.left()};
}

void SetUpSaveDialog(QFileDialog& dialog) {
    dialog.setObjectName(QStringLiteral("SavePictureDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("JPEG Image File (*.jpg)"));
    // The extension is the save handler's own rule, never the dialog's.
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setSizeGripEnabled(true);
}

}  // namespace

TForm1::TForm1(bio::MessageBoxPresenter& boxes, QWidget* parent)
    : QWidget(parent),
      SavePictureDialog1(this, &SetUpSaveDialog),
      report_(boxes),
      rejection_(boxes) {
    setWindowTitle(QString(kCaptionLength, QLatin1Char('x')));
    setFont(bio::WindowFont());
    new bio::DeferredWindowIcon(*this, &bio::ApplicationIcon);
    move(OpeningPosition());
    resize(OpeningSize());
    {
        // A line edit lays out its empty text in the application's font before it takes the
        // window's: with the window's font standing in for the application's while the controls
        // are made, no second font is looked up and loaded at start. Set on QGuiApplication, so
        // the fonts a style gives classes of widgets stay as they are.
        const QFont applicationFont = QGuiApplication::font();
        QGuiApplication::setFont(font());
        CreateControls();
        QGuiApplication::setFont(applicationFont);
    }
    bio::NameForScreenReaders(*this);
    scroll_ = std::make_unique<bio::OverflowScroll>(*this, ControlsArea(*this));
    scroll_->Fit();
    ConnectHandlers();
    ShowMode(WindowMode::Input, nullptr);
    // The birth-day field takes the focus when the window first becomes active.
    Input1->setFocus();
    FormCreate();
}

void TForm1::CreateControls() {
    Basic_image = Named(new bio::ChartView(this), "Basic_image", QRect(16, 8, 640, 480));
    Image = Named(new bio::ChartView(this), "Image", QRect(16, 8, 640, 480));
    Spust = MakeButton(this, "Spust", "Prepocitaj", QRect(288, 501, 91, 25));
    Tlac = MakeButton(this, "Tlac", "Tlac", QRect(97, 504, 75, 25));
    Novy = MakeButton(this, "Novy", "Novy vypocet", QRect(273, 504, 115, 25));
    Uloz = MakeButton(this, "Uloz", "Uloz", QRect(489, 504, 75, 25));
    Group = MakeGroup(this, "Group", QRect(152, 128, 369, 153));
    Label1 = MakeLabel(Group, "Label1", "Datum narodenia:", QRect(24, 32, 112, 16));
    Label2 = MakeLabel(Group, "Label2", "Meno a priezvisko:", QRect(24, 72, 126, 16));
    Label3 = MakeLabel(Group, "Label3", "Rodne priezvisko:", QRect(24, 112, 119, 16));
    I_Meno = MakeTextField(report_, Group, "I_Meno", QRect(170, 68, 167, 24));
    I_Rodne = MakeTextField(report_, Group, "I_Rodne", QRect(170, 108, 167, 24));
    Input1 = MakeNumericField(report_, Group, "Input1", QRect(170, 33, 21, 24));
    Input2 = MakeNumericField(report_, Group, "Input2", QRect(202, 33, 21, 24));
    Input3 = MakeNumericField(report_, Group, "Input3", QRect(234, 33, 39, 24));
    Group2 = MakeGroup(this, "Group2", QRect(216, 344, 249, 57));
    Label4 = MakeLabel(Group2, "Label4", "Zadaj obdobie:", QRect(32, 24, 98, 16));
    Obdobie2 = MakeNumericField(report_, Group2, "Obdobie2", QRect(178, 17, 39, 24));
    Obdobie1 = MakeNumericField(report_, Group2, "Obdobie1", QRect(148, 17, 21, 24));
    Prev = MakeButton(this, "Prev", "Predch.", QRect(192, 504, 65, 25));
    Next = MakeButton(this, "Next", "Nasled.", QRect(408, 504, 65, 25));

    // The template's holder is never shown; charts are drawn on fresh copies of it.
    Basic_image->SetPictureLater([] { return bio::ChartTemplate(); });
    Basic_image->hide();
    // Input mode runs through the fields to "Prepocitaj"; chart mode through its buttons from
    // left to right. Hidden controls are skipped, so each mode cycles on its own.
    const QWidget* order[] = {Input1, Input2, Input3, I_Meno, I_Rodne, Obdobie1, Obdobie2,
                              Spust,  Tlac,   Prev,   Novy,   Next,    Uloz};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    }
}

void TForm1::ConnectHandlers() {
    const auto onClick = [this](bio::PushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { report_.Run([this, handler] { (this->*handler)(); }); });
    };
    onClick(Spust, &TForm1::SpustClick);
    onClick(Tlac, &TForm1::TlacClick);
    onClick(Novy, &TForm1::NovyClick);
    onClick(Uloz, &TForm1::UlozClick);
    onClick(Prev, &TForm1::PrevClick);
    onClick(Next, &TForm1::NextClick);

    const auto onKey = [this](bio::EntryField* field, void (TForm1::*handler)(QChar&)) {
        field->onKeyPress = [this, handler](QChar& key) { (this->*handler)(key); };
    };
    onKey(Input1, &TForm1::Input1KeyPress);
    onKey(Input2, &TForm1::Input2KeyPress);
    onKey(Input3, &TForm1::Input3KeyPress);
    onKey(I_Meno, &TForm1::I_MenoKeyPress);
    onKey(I_Rodne, &TForm1::I_RodneKeyPress);
    onKey(Obdobie1, &TForm1::Obdobie1KeyPress);
    onKey(Obdobie2, &TForm1::Obdobie2KeyPress);

    const auto onExit = [this](bio::EntryField* field, void (TForm1::*handler)()) {
        field->onExit = [this, handler] { (this->*handler)(); };
    };
    onExit(Input1, &TForm1::Input1Exit);
    onExit(Input2, &TForm1::Input2Exit);
    onExit(Input3, &TForm1::Input3Exit);
    onExit(Obdobie1, &TForm1::Obdobie1Exit);
    onExit(Obdobie2, &TForm1::Obdobie2Exit);

    // Wherever the focus goes, the control is in view, also in a window smaller than its controls.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now->window() == this) {
            scroll_->ShowControl(*now);
        }
    });
}

void TForm1::ResetChartImage() {
    Image->SetPictureLater(&bio::FreshChartImage);
    drawnOnChart_.clear();
}

bio::ChartText TForm1::DrawChart() {
    // Today is read once, so that the picture and its words give the same date and day count.
    const bio::RenderInputs inputs{I_Meno->text(), I_Rodne->text(), QDate::currentDate(),
                                   QLocale::system()};
    bio::RenderChart(state_, Image->Picture(), inputs,
                     bio::ChartCanvas::WindowGlyphs(bio::GlyphCache::OfThisThread()),
                     &drawnOnChart_);
    Image->update();
    return bio::DescribeChart(state_, inputs);
}

void TForm1::DescribeFocusedButton(bio::PushButton& focused, const bio::ChartText& chart) {
    bio::DescribeChartButton(focused, chart.name);
    ReportMonthStep(focused);
}

void TForm1::DescribeChartRest(const bio::ChartText& chart, const bio::PushButton& focused) {
    Image->SetTextAlternative(chart.name, chart.description, chart.lines);
    bio::DescribeChartButtons(*this, chart.name, &focused);
    for (bio::PushButton* step : {Prev, Next}) {
        if (step != &focused) {
            ReportMonthStep(*step);
        }
    }
}

void TForm1::ReportMonthStep(bio::PushButton& step) {
    if (&step == Prev) {
        Prev->ReportUnavailable(state_.PeriodMonth == 1);
    } else if (&step == Next) {
        Next->ReportUnavailable(state_.PeriodMonth == 12);
    }
}

void TForm1::FormCreate() {
    ResetChartImage();
}

void TForm1::SpustClick() {
    ResetChartImage();
    bio::EntryTexts fields;
    for (const bio::RequestField& field : bio::kRequestFields) {
        fields.*field.text = TextOf(FieldControl(field));
    }
    // A refusal box names no field: screen readers hear the rule that failed with it.
    rejection_.explain = [this, &fields] {
        return bio::RefusedRuleText(bio::FirstRefusedRule(state_, fields.Obdobie1));
    };
    bool valid = false;
    try {
        valid = bio::ReadRequest(fields, state_, rejection_);
    } catch (const bio::ConversionError&) {
        // Only the period-month text is converted as typed; the report is the one any error
        // ending the handler gets.
        rejection_.explain = nullptr;
        report_.ShowExplained(std::current_exception(),
                              bio::RefusedRuleText(bio::RefusedRule::PeriodMonth));
        return;
    }
    rejection_.explain = nullptr;
    if (!valid) {
        return;
    }
    const bool allMonths = state_.PeriodMonth == bio::AllMonthsCode;
    if (allMonths) {
        state_.PeriodMonth = 1;
    }
    const bio::ChartText chart = DrawChart();
    DescribeFocusedButton(*Novy, chart);
    ShowMode(allMonths ? WindowMode::ChartWithMonthSteps : WindowMode::Chart, Novy);
    DescribeChartRest(chart, *Novy);
}

void TForm1::NovyClick() {
    ShowMode(WindowMode::Input, Input1);
}

void TForm1::ShowMode(WindowMode mode, QWidget* focusNext) {
    const bool input = mode == WindowMode::Input;
    const bool steps = mode == WindowMode::ChartWithMonthSteps;
    const std::pair<QWidget*, bool> controls[] = {
        {Image, !input}, {Group, input}, {Group2, input}, {Next, steps},  {Prev, steps},
        {Spust, input},  {Tlac, !input}, {Novy, !input},  {Uloz, !input},
    };
    const auto holds = [focusNext](const QWidget* control) {
        return focusNext != nullptr && (control == focusNext || control->isAncestorOf(focusNext));
    };
    // The control that takes the focus comes first and takes it before any other goes or comes:
    // a hidden focused control would hand the focus on to a control nobody chose, and screen
    // readers speak the focus only once they have handled every event sent before it.
    for (const auto& [control, shown] : controls) {
        if (shown && holds(control) && control->isHidden()) {
            control->show();
            bio::AnnounceShown(*control);
        }
    }
    if (focusNext != nullptr) {
        bio::GiveKeyboardFocus(*focusNext);
    }
    for (const auto& [control, shown] : controls) {
        if (!shown) {
            control->hide();
        }
    }
    for (const auto& [control, shown] : controls) {
        if (shown && control->isHidden()) {
            control->show();
            bio::AnnounceShown(*control);
        }
    }
}

void TForm1::PrevClick() {
    if (state_.PeriodMonth == 1) {
        bio::SayToScreenReaders(*Prev, bio::MonthStepRefusedText(true));
        return;
    }
    ResetChartImage();
    --state_.PeriodMonth;
    const bio::ChartText chart = DrawChart();
    DescribeFocusedButton(*Prev, chart);
    bio::AnnounceFocusAgain(*Prev);
    DescribeChartRest(chart, *Prev);
}

void TForm1::NextClick() {
    if (state_.PeriodMonth == 12) {
        bio::SayToScreenReaders(*Next, bio::MonthStepRefusedText(false));
        return;
    }
    ResetChartImage();
    ++state_.PeriodMonth;
    const bio::ChartText chart = DrawChart();
    DescribeFocusedButton(*Next, chart);
    bio::AnnounceFocusAgain(*Next);
    DescribeChartRest(chart, *Next);
}

void TForm1::TlacClick() {
    bio::PrintChart(Image->Picture());
}

void TForm1::UlozClick() {
    // The dialog offers the path it returned last, before the extension rule touched it.
    SavePictureDialog1->selectFile(lastSavePath_);
    if (SavePictureDialog1->exec() != QDialog::Accepted) {
        return;
    }
    const QStringList chosen = SavePictureDialog1->selectedFiles();
    if (chosen.isEmpty()) {
        return;
    }
    lastSavePath_ = chosen.front();
    const QString target = bio::ApplyJpegExtensionRule(lastSavePath_);
    bio::SaveChartFile(Image->Picture(), target, bio::ChartFileFormat::Jpeg, &drawnOnChart_);
    bio::TellSaved(*Uloz, target);
}

void TForm1::Input1KeyPress(QChar& key) {
    bio::NumericKeyPress(key, *Input2);
}
void TForm1::Input2KeyPress(QChar& key) {
    bio::NumericKeyPress(key, *Input3);
}
void TForm1::Input3KeyPress(QChar& key) {
    bio::NumericKeyPress(key, *I_Meno);
}
void TForm1::I_MenoKeyPress(QChar& key) {
    bio::TextKeyPress(key, *I_Rodne);
}
void TForm1::I_RodneKeyPress(QChar& key) {
    bio::TextKeyPress(key, *Obdobie1);
}
void TForm1::Obdobie1KeyPress(QChar& key) {
    bio::NumericKeyPress(key, *Obdobie2);
}
void TForm1::Obdobie2KeyPress(QChar& key) {
    bio::NumericKeyPress(key, *Spust);
}

void TForm1::Input1Exit() {
    bio::NormaliseNumber(*Input1);
}
void TForm1::Input2Exit() {
    bio::NormaliseNumber(*Input2);
}
void TForm1::Input3Exit() {
    bio::NormaliseNumber(*Input3);
}
void TForm1::Obdobie1Exit() {
    bio::NormaliseNumber(*Obdobie1);
}
void TForm1::Obdobie2Exit() {
    bio::NormaliseNumber(*Obdobie2);
}

const bio::EntryField* TForm1::FieldControl(const bio::RequestField& field) const {
    return dynamic_cast<const bio::EntryField*>(findChild<const QWidget*>(
        QString::fromLatin1(field.control.data(), static_cast<qsizetype>(field.control.size()))));
}

void TForm1::FitOuterSizeOnce() {
    if (outerSizeFitted_ || !isVisible()) {
        return;
    }
    // The frame is known only once a window manager has framed the window; without one there
    // is none and the client area keeps the outer size.
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull()) {
        return;
    }
    outerSizeFitted_ = true;
    resize(OpeningSize() - frame);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        bio::EndWindowIntroduction(*this);
    }
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitOuterSizeOnce();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitOuterSizeOnce();
    if (scroll_ != nullptr) {
        scroll_->Fit();
    }
}
