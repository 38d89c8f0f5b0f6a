// The layout of a saved chart, read back both by walking the markers and through libjpeg's
// decompressor.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/jpeg_annex_k.h"
#include "tests/output/jpeg_inspect.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

using test::JpegSegment;

constexpr unsigned char kSOI = 0xD8, kAPP0 = 0xE0, kDQT = 0xDB, kSOF0 = 0xC0, kDHT = 0xC4,
                        kSOS = 0xDA, kEOI = 0xD9;

// One chart saved once and taken apart; every test reads the same file.
struct SavedChart {
    std::vector<unsigned char> file;
    test::JpegLayout layout;
    test::DecodedJpeg decoded;
};

SavedChart SaveAndInspect() {
    SavedChart saved;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return saved;
    }
    const QString path = dir.filePath(QStringLiteral("chart.jpg"));
    SaveChartFile(test::MakeChartLikeImage(), path, ChartFileFormat::Jpeg);
    saved.file = test::ReadFileBytes(path);
    saved.layout = test::WalkJpegMarkers(saved.file);
    saved.decoded = test::DecodeJpeg(saved.file);
    return saved;
}

class SavedChartLayout : public testing::Test {
  protected:
    void SetUp() override {
        static const SavedChart saved = SaveAndInspect();
        file_ = &saved.file;
        layout_ = &saved.layout;
        decoded_ = &saved.decoded;
    }

    std::vector<const JpegSegment*> SegmentsOf(unsigned char marker) const {
        std::vector<const JpegSegment*> found;
        for (const JpegSegment& segment : layout_->segments) {
            if (segment.marker == marker) {
                found.push_back(&segment);
            }
        }
        return found;
    }

    const std::vector<unsigned char>* file_ = nullptr;
    const test::JpegLayout* layout_ = nullptr;
    const test::DecodedJpeg* decoded_ = nullptr;
};

TEST_F(SavedChartLayout, DecodesAs640x480ThreeComponentBaselineJfif) {
    ASSERT_TRUE(decoded_->ok) << "libjpeg error " << decoded_->msgCode;
    EXPECT_EQ(decoded_->width, 640u);
    EXPECT_EQ(decoded_->height, 480u);
    EXPECT_EQ(decoded_->num_components, 3);
    EXPECT_EQ(decoded_->jpeg_color_space, JCS_YCbCr);
    EXPECT_TRUE(decoded_->saw_jfif);
    EXPECT_EQ(decoded_->jfif_major, 1);
    EXPECT_EQ(decoded_->jfif_minor, 1);
    EXPECT_EQ(decoded_->density_unit, 0);
    EXPECT_EQ(decoded_->x_density, 1);
    EXPECT_EQ(decoded_->y_density, 1);
    EXPECT_FALSE(decoded_->saw_adobe);
    EXPECT_FALSE(decoded_->progressive);
    EXPECT_FALSE(decoded_->arithmetic);
    EXPECT_EQ(decoded_->restart_interval, 0u);
    ASSERT_EQ(decoded_->components.size(), 3u);
    const int expected[3][6] = {{1, 2, 2, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    for (std::size_t c = 0; c < 3; ++c) {
        const auto& got = decoded_->components[c];
        SCOPED_TRACE(testing::Message() << "component " << c);
        EXPECT_EQ(got.id, expected[c][0]);
        EXPECT_EQ(got.h_samp, expected[c][1]);
        EXPECT_EQ(got.v_samp, expected[c][2]);
        EXPECT_EQ(got.quant_table, expected[c][3]);
        EXPECT_EQ(got.dc_table, expected[c][4]);
        EXPECT_EQ(got.ac_table, expected[c][5]);
    }
}

TEST_F(SavedChartLayout, SegmentsComeInTheRequiredOrderAndNoOthers) {
    ASSERT_TRUE(layout_->well_formed);
    std::vector<unsigned char> markers;
    for (const JpegSegment& segment : layout_->segments) {
        markers.push_back(segment.marker);
    }
    const std::vector<unsigned char> expected = {kSOI, kAPP0, kDQT, kDQT, kSOF0, kDHT,
                                                 kDHT, kDHT,  kDHT, kSOS, kEOI};
    EXPECT_EQ(markers, expected);
    EXPECT_TRUE(layout_->markers_in_scan.empty()) << "restart markers in the scan";
    EXPECT_GT(layout_->scan_bytes, 1000u);
    EXPECT_EQ(layout_->segments.back().offset + 2, file_->size());
}

TEST_F(SavedChartLayout, App0IsJfif101WithoutUnitsOrThumbnail) {
    const auto app0 = SegmentsOf(kAPP0);
    ASSERT_EQ(app0.size(), 1u);
    const std::vector<unsigned char> expected = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(app0[0]->payload, expected);
}

TEST_F(SavedChartLayout, QuantisationTablesAreAnnexKScaledForQuality90) {
    const auto dqt = SegmentsOf(kDQT);
    ASSERT_EQ(dqt.size(), 2u);
    const std::array<std::array<unsigned, 64>, 2> natural = {
        test::ScaledForQuality(test::kAnnexK1Luminance, 90),
        test::ScaledForQuality(test::kAnnexK2Chrominance, 90)};
    // Spot values worked out by hand: (16*20+50)/100 = 3, (99*20+50)/100 = 20.
    EXPECT_EQ(natural[0][0], 3u);
    EXPECT_EQ(natural[1][63], 20u);
    const auto zigzag = test::ZigzagToNatural();
    for (std::size_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(testing::Message() << "table " << t);
        const std::vector<unsigned char>& payload = dqt[t]->payload;
        ASSERT_EQ(payload.size(), 65u);         // one 8-bit table per segment
        EXPECT_EQ(payload[0], t);               // precision 0 (8-bit), table id t
        for (std::size_t k = 0; k < 64; ++k) {  // the file holds the entries in zigzag order
            EXPECT_EQ(payload[1 + k], natural[t][zigzag[k]]) << "zigzag position " << k;
        }
        ASSERT_TRUE(decoded_->quant_present[t]);
        for (std::size_t i = 0; i < 64; ++i) {
            EXPECT_EQ(decoded_->quant_natural[t][i], natural[t][i]) << "natural index " << i;
        }
    }
    EXPECT_FALSE(decoded_->quant_present[2]);
    EXPECT_FALSE(decoded_->quant_present[3]);
}

TEST_F(SavedChartLayout, FrameIsBaseline640x480WithLumaSampled2x2) {
    const auto sof = SegmentsOf(kSOF0);
    ASSERT_EQ(sof.size(), 1u);
    const std::vector<unsigned char> expected = {
        8, 480 >> 8, 480 & 0xff, 640 >> 8, 640 & 0xff, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(sof[0]->payload, expected);
}

TEST_F(SavedChartLayout, HuffmanTablesAreTheTypicalAnnexKTablesOnePerSegment) {
    const auto dht = SegmentsOf(kDHT);
    ASSERT_EQ(dht.size(), 4u);
    struct Case {
        unsigned char class_and_id;
        const test::HuffmanTable* table;
        const char* name;
    };
    const Case cases[] = {{0x00, &test::kAnnexK3LuminanceDc, "K.3 luminance DC"},
                          {0x10, &test::kAnnexK5LuminanceAc, "K.5 luminance AC"},
                          {0x01, &test::kAnnexK4ChrominanceDc, "K.4 chrominance DC"},
                          {0x11, &test::kAnnexK6ChrominanceAc, "K.6 chrominance AC"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<unsigned char> expected = {cases[i].class_and_id};
        expected.insert(expected.end(), cases[i].table->bits.begin(), cases[i].table->bits.end());
        expected.insert(expected.end(), cases[i].table->values.begin(),
                        cases[i].table->values.end());
        EXPECT_EQ(dht[i]->payload, expected);
    }
}

TEST_F(SavedChartLayout, OneInterleavedScanOfYCbCr) {
    const auto sos = SegmentsOf(kSOS);
    ASSERT_EQ(sos.size(), 1u);
    const std::vector<unsigned char> expected = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(sos[0]->payload, expected);
}

}  // namespace
}  // namespace bio
