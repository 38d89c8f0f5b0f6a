#include "jpeg_export.h"

#include <stdexcept>

namespace bio {

// Placeholder until the encoder lands.
std::vector<unsigned char> EncodeChartJpeg(const QImage&) { return {}; }
QString ApplyJpegExtensionRule(const QString& path) { return path; }
void SaveChartJpeg(const QImage&, const QString&) {}

}  // namespace bio
