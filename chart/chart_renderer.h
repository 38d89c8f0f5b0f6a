#pragma once

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QString>

#include "calc_state.h"

namespace bio {

// Where the renderer gets today's date from: the system clock in the window, a fixed date in
// tests and in the command-line renderer's --today.
class ChartClock {
public:
    virtual ~ChartClock() = default;
    virtual QDate Today() const = 0;
};

class SystemClock final : public ChartClock {
public:
    QDate Today() const override;
};

class FixedClock final : public ChartClock {
public:
    explicit FixedClock(QDate date) : date_(date) {}
    QDate Today() const override { return date_; }

private:
    QDate date_;
};

// Everything the renderer reads from outside CalcState.
struct RenderInputs {
    QString meno;   // text of I_Meno, as it stands
    QString rodne;  // text of I_Rodne, as it stands
    const ChartClock* clock = nullptr;
    QLocale locale;  // its short date format writes the date of processing
};

// Draws the chart of state.PeriodMonth onto `image`, which must be a fresh copy of the template.
void RenderChart(CalcState& state, QImage& image, const RenderInputs& inputs);

}  // namespace bio
