#pragma once

namespace bio {

// Makes every ChartView a graphic for screen readers, named and described by its text
// alternative. Safe to call any number of times; the first call must come before the first
// view is looked up by the accessibility framework.
void InstallChartViewAccessibility();

}  // namespace bio
