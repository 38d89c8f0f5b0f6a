#pragma once

#include <QPainter>

class QPrinter;

namespace bio {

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

}  // namespace bio
