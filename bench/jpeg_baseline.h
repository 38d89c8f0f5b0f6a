#pragma once

#include <QImage>
#include <vector>

namespace bio::bench {

// libjpeg-turbo at its fastest for the same quality: integer DCT, BGRX rows fed straight from
// the raster. The floor that our floating-point encode is compared with.
std::vector<unsigned char> EncodeIslowBaseline(const QImage& image);

}  // namespace bio::bench
