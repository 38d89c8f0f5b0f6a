#include "print_job.h"

#include <QPrinter>

#include "print_errors.h"

namespace bio {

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

}  // namespace bio
