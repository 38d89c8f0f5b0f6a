#pragma once

#include <QRgb>
#include <array>

#include "core/cycle_table.h"

namespace bio {

// Every colour of the chart. Each is an entry of the chart's 256-colour palette, so the chart can
// be held as 32-bit RGB with the same pixels.
inline constexpr QRgb kBlack = 0xff000000;
inline constexpr QRgb kWhite = 0xffffffff;
inline constexpr QRgb kMaroon = 0xff800000;
inline constexpr QRgb kCurveBlue = 0xff0000ff;
inline constexpr QRgb kCurveGreen = 0xff008000;
inline constexpr QRgb kCurveRed = 0xffff0000;
// The curve and the table row of each cycle, in the order of kCycles.
inline constexpr std::array<QRgb, kCycleCount> kCycleColors = {kCurveBlue, kCurveGreen, kCurveRed};
// The template's labels of the physical and intellectual cycles are lighter than their curves.
inline constexpr QRgb kLightBlue = 0xff4040ff;
inline constexpr QRgb kLightRed = 0xffff4040;

}  // namespace bio
