#include "print_default_printer.h"

#include "print_errors.h"

namespace bio {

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

}  // namespace bio
