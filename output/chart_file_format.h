#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace bio {

// The kinds of file a chart can be written as.
enum class ChartFileFormat { Png, Jpeg, Pdf };

// The format a word names: "png", "jpeg" or "jpg", "pdf", in any case; nothing for any other
// word.
std::optional<ChartFileFormat> ChartFormatFromName(QStringView name);

// The format a file name asks for by its extension, the part of its last path component after
// the last ".": .png, .jpg or .jpeg, .pdf, in any case; nothing for any other extension or
// none.
std::optional<ChartFileFormat> ChartFormatOfPath(const QString& path);

}  // namespace bio
