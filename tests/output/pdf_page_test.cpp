// The PDF page: the page a printer gets, one A4 portrait page with the chart in its upper half.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "chart_file.h"
#include "pdf_bytes.h"
#include "pdf_export.h"
#include "print_page_raster.h"
#include "print_placement_check.h"
#include "print_test_image.h"
#include "test_files.h"

namespace bio {
namespace {

class PdfPage : public testing::TestWithParam<QImage::Format> {};

// The palette chart and its 32-bit form.
TEST_P(PdfPage, IsOneA4PortraitPageWithTheChartStretchedIntoTheUpperHalf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    SaveChartFile(test::PlacementImage(GetParam()), path, ChartFileFormat::Pdf);

    const test::PdfSummary summary = test::ReadPdfSummary(path);
    EXPECT_EQ(summary.pages, 1);
    // Qt writes the page size in whole points, as the print queue's driver does.
    EXPECT_EQ(summary.pageSizePt, QSizeF(595, 842));
    EXPECT_EQ(summary.paperName, "A4");
    EXPECT_EQ(summary.rotation, 0);
    // The printable area Qt's PDF printer and the A4 print queue have: 167 device pixels in.
    test::ExpectChartOnPage(path, test::A4PrintableArea);
}

INSTANTIATE_TEST_SUITE_P(Formats, PdfPage,
                         testing::Values(QImage::Format_Indexed8, QImage::Format_RGB32));

std::size_t Occurrences(const std::vector<unsigned char>& bytes, std::string_view text) {
    std::size_t count = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), text.begin(), text.end())) != bytes.end(); ++at) {
        ++count;
    }
    return count;
}

TEST(PdfPageBytes, TwoEncodesDifferAtMostInTheCreationDate) {
    const QImage chart = test::PlacementImage(QImage::Format_Indexed8);
    const std::vector<unsigned char> first = EncodeChartPdfPage(chart);
    const std::vector<unsigned char> second = EncodeChartPdfPage(chart);
    EXPECT_EQ(Occurrences(first, "/CreationDate (D:"), 1u);
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(test::WithoutCreationDate(first) == test::WithoutCreationDate(second));
}

TEST(PdfPageBytes, CarryNoTitleAndNoCreator) {
    const std::vector<unsigned char> pdf =
        EncodeChartPdfPage(test::PlacementImage(QImage::Format_Indexed8));
    EXPECT_EQ(Occurrences(pdf, "/Title ()"), 1u);
    EXPECT_EQ(Occurrences(pdf, "/Creator ()"), 1u);
}

TEST(PdfPageBytes, NullImageCannotBeEncoded) {
    EXPECT_THROW(
        {
            try {
                EncodeChartPdfPage(QImage());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Cannot encode PDF page");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace bio
