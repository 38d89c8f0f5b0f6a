#include "chart_printer.h"

namespace bio {

// Margins are fixed in device pixels, so the chart grows with the printer's resolution. H / 2
// drops the odd row, as the page's lower half is simply left blank.
QRect ChartPrintRect(int pageWidth, int pageHeight) {
    constexpr int margin = 150;
    return QRect(margin, margin, pageWidth - 2 * margin, pageHeight / 2 - 2 * margin);
}

}  // namespace bio
