#include "output/pages/chart_printer.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

namespace bio {

namespace {

// Qt's CUPS engine sends no orientation for a portrait page, so a queue whose default is
// landscape would turn the page. Qt's own print dialog passes extra job options through this
// engine property (PPK_CupsOptions, a flat name/value list); it is the only way to send one.
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr auto kOrientationOption = "orientation-requested";
constexpr auto kPortraitValue = "3";

void RequestPortraitJob(QPrinter& printer) {
    QPrintEngine* engine = printer.printEngine();
    if (engine == nullptr) {
        return;
    }
    const QStringList old = engine->property(kCupsOptionsKey).toStringList();
    QStringList options;
    for (qsizetype i = 0; i + 1 < old.size(); i += 2) {
        if (old[i] != QLatin1String(kOrientationOption)) {
            options << old[i] << old[i + 1];
        }
    }
    options << QLatin1String(kOrientationOption) << QLatin1String(kPortraitValue);
    engine->setProperty(kCupsOptionsKey, options);
}

// One print job of one printer object: begun by the constructor, which marks the job open, and
// always closed by the destructor, also when drawing threw, so that no job stays open.
class PrintJob {
  public:
    // Throws PrintError "Printer selected is not valid" when no page can be opened.
    PrintJob(QPrinter& printer, bool& jobOpen);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPainter& Painter() { return painter_; }

    // Ends the page and the document; the job goes to the spooler.
    void Finish();

  private:
    QPrinter& printer_;
    bool& jobOpen_;
    QPainter painter_;
};

PrintJob::PrintJob(QPrinter& printer, bool& jobOpen) : printer_(printer), jobOpen_(jobOpen) {
    if (!painter_.begin(&printer_)) {
        throw PrintError(kPrinterNotValidText);
    }
    jobOpen_ = true;
}

PrintJob::~PrintJob() {
    if (painter_.isActive()) {
        // Qt's CUPS engine cannot withdraw a begun job: ending it sends what was drawn.
        printer_.abort();
        painter_.end();
    }
    jobOpen_ = false;
}

void PrintJob::Finish() {
    painter_.end();
    jobOpen_ = false;
}

// The system's default printer, provided it is one of the installed printers; throws PrintError
// "There is no default printer currently selected" otherwise. Qt would silently fall back to
// writing a PDF file when there is no default, so the null case must be caught here.
QPrinterInfo SystemDefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty()) {
        throw PrintError(kNoDefaultPrinterText);
    }
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name.compare(info.printerName(), Qt::CaseInsensitive) == 0) {
            return info;
        }
    }
    throw PrintError(kNoDefaultPrinterText);
}

void DispatchPendingEvents() {
    QCoreApplication::processEvents();
}

}  // namespace

bool SetPortrait(QPrinter& printer) {
    if (!printer.setPageOrientation(QPageLayout::Portrait)) {
        return false;
    }
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        RequestPortraitJob(printer);
    }
    return printer.pageLayout().orientation() == QPageLayout::Portrait;
}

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
