#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <vector>

namespace bio::test {

// One marker segment as it stands in the file; `payload` is what follows the length field.
struct JpegSegment {
    unsigned char marker = 0;
    std::size_t offset = 0;
    std::vector<unsigned char> payload;
};

// The file taken apart by walking its markers byte by byte, independently of libjpeg.
struct JpegLayout {
    bool well_formed = false;           // SOI first, every length inside the file, EOI last
    std::vector<JpegSegment> segments;  // SOI and EOI included, without payload
    std::vector<unsigned char> markers_in_scan;  // RSTn or anything else inside the scan
    std::size_t scan_bytes = 0;                  // entropy-coded bytes after SOS
};

JpegLayout WalkJpegMarkers(const std::vector<unsigned char>& file);

// What libjpeg's decompressor makes of the file.
struct DecodedJpeg {
    bool ok = false;
    int msgCode = 0;
    unsigned width = 0;
    unsigned height = 0;
    int num_components = 0;
    int jpeg_color_space = 0;
    bool saw_jfif = false;
    int jfif_major = 0;
    int jfif_minor = 0;
    int density_unit = -1;
    int x_density = 0;
    int y_density = 0;
    bool saw_adobe = false;
    bool progressive = false;
    bool arithmetic = false;
    unsigned restart_interval = 0;
    struct Component {
        int id, h_samp, v_samp, quant_table, dc_table, ac_table;
    };
    std::vector<Component> components;
    std::array<bool, 4> quant_present{};
    std::array<std::array<unsigned, 64>, 4> quant_natural{};  // natural (row-major) order
    QImage pixels;                                            // decoded as RGB
};

DecodedJpeg DecodeJpeg(const std::vector<unsigned char>& file);

}  // namespace bio::test
