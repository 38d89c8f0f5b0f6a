#pragma once

#include <QChar>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/accessibility.h"
#include "app/chart_view.h"
#include "app/entry_fields.h"
#include "app/error_report.h"
#include "app/message_boxes.h"
#include "app/overflow_scroll.h"
#include "app/push_button.h"
#include "app/save_dialog.h"
#include "chart/chart_renderer.h"
#include "core/calc_state.h"
#include "core/request_fields.h"

class QGroupBox;
class QLabel;

// The program's one window: the entry fields of input mode, the chart of chart mode and their
// buttons. Which mode it is in is nothing but which controls are shown.
class TForm1 final : public QWidget {
  public:
    explicit TForm1(bio::MessageBoxPresenter& boxes, QWidget* parent = nullptr);

    // The controls, in the order the window creates them.
    bio::ChartView* Basic_image;
    bio::ChartView* Image;
    bio::PushButton* Spust;
    bio::PushButton* Tlac;
    bio::PushButton* Novy;
    bio::PushButton* Uloz;
    QGroupBox* Group;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    bio::EntryField* I_Meno;
    bio::EntryField* I_Rodne;
    bio::EntryField* Input1;
    bio::EntryField* Input2;
    bio::EntryField* Input3;
    QGroupBox* Group2;
    QLabel* Label4;
    bio::EntryField* Obdobie2;
    bio::EntryField* Obdobie1;
    bio::PushButton* Prev;
    bio::PushButton* Next;
    // Built at the first "Uloz" (or the first look at it).
    bio::LazySaveDialog SavePictureDialog1;

    // Event handlers.
    void FormCreate();
    void SpustClick();
    void NovyClick();
    void PrevClick();
    void NextClick();
    void TlacClick();
    void UlozClick();
    void Input1KeyPress(QChar& key);
    void Input2KeyPress(QChar& key);
    void Input3KeyPress(QChar& key);
    void I_MenoKeyPress(QChar& key);
    void I_RodneKeyPress(QChar& key);
    void Obdobie1KeyPress(QChar& key);
    void Obdobie2KeyPress(QChar& key);
    void Input1Exit();
    void Input2Exit();
    void Input3Exit();
    void Obdobie1Exit();
    void Obdobie2Exit();

    const bio::CalcState& State() const { return state_; }

  protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    enum class WindowMode { Input, Chart, ChartWithMonthSteps };

    void CreateControls();
    // The entry field of a request field.
    const bio::EntryField* FieldControl(const bio::RequestField& field) const;
    // Shows the controls of `mode`, gives `focusNext` the focus when there is one, and hides
    // every other control.
    void ShowMode(WindowMode mode, QWidget* focusNext);
    void ConnectHandlers();
    void ResetChartImage();
    // Draws the chart of `state_` and returns it in words. Screen readers learn of it through
    // the two below, around the focus: they handle events in turn, and what they speak first,
    // the focus, waits behind every event sent before it.
    bio::ChartText DrawChart();
    // What `focused`, the button that has the focus with the chart, says of it.
    void DescribeFocusedButton(bio::PushButton& focused, const bio::ChartText& chart);
    // The rest: the chart's own words and the other buttons.
    void DescribeChartRest(const bio::ChartText& chart, const bio::PushButton& focused);
    // At the year's ends a month step does nothing; screen readers hear it unavailable.
    void ReportMonthStep(bio::PushButton& step);
    void FitOuterSizeOnce();

    bio::ErrorReport report_;
    bio::BoxMessageReporter rejection_;
    bio::CalcState state_;
    QString lastSavePath_;
    // What the chart painted on its fresh copy of the template, for the JPEG file "Uloz" makes
    // from the template's blocks.
    std::vector<QRect> drawnOnChart_;
    bool outerSizeFitted_ = false;
    std::unique_ptr<bio::OverflowScroll> scroll_;
};

// The single instance, set by the program's start.
inline TForm1* Form1 = nullptr;
