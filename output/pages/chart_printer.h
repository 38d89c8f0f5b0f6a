#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "output/pages/chart_page.h"  // the page placement, ChartPrintRect

class QPrinter;

namespace bio {

// A printing failure; what() is the text the user sees.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoDefaultPrinterText =
    "There is no default printer currently selected";
inline constexpr const char* kNotSupportedText = "Operation not supported on selected printer";
inline constexpr const char* kPrinterNotValidText = "Printer selected is not valid";
inline constexpr const char* kPrintingInProgressText = "Printing in progress";

// Asks for a portrait page, also from a queue whose own default is landscape; false if the
// printer refuses the orientation.
bool SetPortrait(QPrinter& printer);

// A printer object: the default printer chosen at its first successful selection and kept for
// the object's life, and at most one open job. The program uses one (ProgramChartPrinter);
// tests make their own.
class ChartPrinter {
  public:
    // Called once while a job is open, between drawing and ending the page; by default it
    // dispatches the pending events, so the window repaints and a second click is answered.
    using SpoolHook = std::function<void()>;

    ChartPrinter();
    explicit ChartPrinter(SpoolHook whileSpooling);
    ~ChartPrinter();
    ChartPrinter(const ChartPrinter&) = delete;
    ChartPrinter& operator=(const ChartPrinter&) = delete;

    // Prints the chart on one portrait page of the selected printer, selecting the default
    // printer first if none is selected yet. Throws PrintError with the user-facing text.
    void Print(const QImage& chart);

    // The selected printer's name; empty while none is selected.
    QString SelectedPrinterName() const;
    bool JobOpen() const { return jobOpen_; }

  private:
    void SelectDefaultPrinter();

    SpoolHook whileSpooling_;
    std::unique_ptr<QPrinter> printer_;
    bool jobOpen_ = false;
};

// The program's printer object, created at its first use and kept until the application ends.
ChartPrinter& ProgramChartPrinter();

// Prints the chart with the program's printer object; throws PrintError.
void PrintChart(const QImage& chart);

}  // namespace bio
