#pragma once

#include <QPrinterInfo>

namespace bio {

// The system's default printer, provided it is one of the installed printers; throws PrintError
// "There is no default printer currently selected" otherwise. Qt would silently fall back to
// writing a PDF file when there is no default, so the null case must be caught here.
QPrinterInfo SystemDefaultPrinter();

}  // namespace bio
