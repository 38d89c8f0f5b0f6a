#pragma once

// Placeholder until the output library provides the format enum.
namespace bio {
enum class ChartFileFormat { Png, Jpeg, Pdf };
}
