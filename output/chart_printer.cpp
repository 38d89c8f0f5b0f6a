#include "chart_printer.h"

#include <QCoreApplication>
#include <QPrinter>

#include "print_default_printer.h"
#include "print_job.h"
#include "print_portrait.h"

namespace bio {

namespace {

void DispatchPendingEvents() {
    QCoreApplication::processEvents();
}

}  // namespace

ChartPrinter::ChartPrinter() : ChartPrinter(DispatchPendingEvents) {}

ChartPrinter::ChartPrinter(SpoolHook whileSpooling) : whileSpooling_(std::move(whileSpooling)) {}

ChartPrinter::~ChartPrinter() = default;

QString ChartPrinter::SelectedPrinterName() const {
    return printer_ ? printer_->printerName() : QString();
}

void ChartPrinter::SelectDefaultPrinter() {
    const QPrinterInfo info = SystemDefaultPrinter();
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // Kept even when it turns out unusable: the selection stands for the rest of the run.
    printer_ = std::move(printer);
}

void ChartPrinter::Print(const QImage& chart) {
    if (jobOpen_) {
        throw PrintError(kPrintingInProgressText);
    }
    if (!printer_) {
        SelectDefaultPrinter();
    }
    // A printer Qt could not set up from the driver would quietly write a PDF file instead.
    if (!printer_->isValid() || printer_->outputFormat() != QPrinter::NativeFormat ||
        !SetPortrait(*printer_)) {
        throw PrintError(kNotSupportedText);
    }

    // The queue may have gone since it was selected.
    if (QPrinterInfo::printerInfo(printer_->printerName()).isNull()) {
        throw PrintError(kPrinterNotValidText);
    }
    const QSize page = printer_->pageRect(QPrinter::DevicePixel).toRect().size();

    printer_->setDocName(QString());
    printer_->setOutputFileName(QString());
    PrintJob job(*printer_, jobOpen_);
    DrawChartOnPage(job.Painter(), chart, page);
    if (whileSpooling_) {
        whileSpooling_();
    }
    job.Finish();
}

ChartPrinter& ProgramChartPrinter() {
    // Released with the application, while Qt's print support is still loaded.
    static ChartPrinter* instance = nullptr;
    if (instance == nullptr) {
        instance = new ChartPrinter;
        qAddPostRoutine([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

void PrintChart(const QImage& chart) {
    ProgramChartPrinter().Print(chart);
}

}  // namespace bio
