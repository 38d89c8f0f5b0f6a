// The PDF page: the page a printer gets, one A4 portrait page with the chart in its upper half.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "output/chart_file.h"
#include "output/pages/pdf_creation_date.h"
#include "output/pages/pdf_export.h"
#include "tests/output/pdf_bytes.h"
#include "tests/output/print_page_raster.h"
#include "tests/output/print_placement_check.h"
#include "tests/output/print_test_image.h"
#include "tests/output/test_files.h"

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

// With a creation date given, two encodes are the same file, dated to the second in UTC.
TEST(PdfPageBytes, GivenCreationDateMakesTheSameBytes) {
    const QImage chart = test::PlacementImage(QImage::Format_Indexed8);
    const QDateTime created(QDate(2024, 6, 1), QTime(13, 14, 15), QTimeZone::utc());
    const std::vector<unsigned char> first = EncodeChartPdfPage(chart, created);
    const std::vector<unsigned char> second = EncodeChartPdfPage(chart, created);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(Occurrences(first, "/CreationDate (D:20240601131415Z)"), 1u);
    // Dated in UTC whatever the zone: 6 bytes shorter than the clock's date with an offset.
    const std::vector<unsigned char> clock = EncodeChartPdfPage(chart);
    const bool clockInUtc = Occurrences(clock, "Z)\n") == 1;
    EXPECT_EQ(first.size() + (clockInUtc ? 0 : 6), clock.size());
}

struct DateCase {
    const char* what;
    const char* before;  // the Info dictionary as Qt wrote it
    QDateTime when;
    const char* after;  // empty: refused
    bool table = true;  // in a file with a cross-reference table
};

// A file of Qt's shape around the Info dictionary `info`: two objects, the table of their
// offsets and where it starts, counted from the text.
std::string SmallPdf(std::string_view info, bool table) {
    std::string pdf = "%PDF-1.4\n";
    const std::size_t first = pdf.size();
    pdf += "1 0 obj\n" + std::string(info) + "\nendobj\n";
    const std::size_t second = pdf.size();
    pdf += "2 0 obj\n<<\n/Type /Catalog\n>>\nendobj\n";
    if (!table) {
        return pdf;
    }
    const std::size_t xref = pdf.size();
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", first, second);
    pdf += "xref\n0 3\n0000000000 65535 f \n" + std::string(entries) +
           "trailer\n<<\n/Size 3\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" +
           std::to_string(xref) + " \n%%EOF\n";
    return pdf;
}

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.what;
}

class PdfCreationDates : public testing::TestWithParam<DateCase> {};

TEST_P(PdfCreationDates, AreReplacedInUtcOrRefused) {
    const DateCase& c = GetParam();
    const std::string before = SmallPdf(c.before, c.table);
    std::vector<unsigned char> pdf(before.begin(), before.end());
    if (std::string_view(c.after).empty()) {
        EXPECT_THROW(SetPdfCreationDate(pdf, c.when), std::runtime_error);
        EXPECT_TRUE(std::equal(pdf.begin(), pdf.end(), before.begin(), before.end()))
            << "a refused file is left as it was";
        return;
    }
    SetPdfCreationDate(pdf, c.when);
    EXPECT_EQ(std::string(pdf.begin(), pdf.end()), SmallPdf(c.after, c.table));
}

const QDateTime kNoon(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());

INSTANTIATE_TEST_SUITE_P(
    Forms, PdfCreationDates,
    testing::Values(
        DateCase{"utc", "<< /CreationDate (D:20261216141323Z)\n>>", kNoon,
                 "<< /CreationDate (D:20240601120000Z)\n>>"},
        DateCase{"utc_without_table", "<< /CreationDate (D:20261216141323Z)\n>>", kNoon,
                 "<< /CreationDate (D:20240601120000Z)\n>>", false},
        DateCase{"offset", "<< /CreationDate (D:20261216152659+01'00')\n>>", kNoon,
                 "<< /CreationDate (D:20240601120000Z)\n>>"},
        DateCase{"negative_offset_and_zone", "<< /CreationDate (D:20261216152659-05'00')\n>>",
                 QDateTime(QDate(2024, 6, 1), QTime(14, 0), QTimeZone(2 * 3600)),
                 "<< /CreationDate (D:20240601120000Z)\n>>"},
        DateCase{"offset_without_table", "<< /CreationDate (D:20261216152659+01'00')\n>>", kNoon,
                 "", false},
        DateCase{"too_short", "<< /CreationDate (D:2026121614)\n>>", kNoon, ""},
        DateCase{"no_date", "<< /Title () >>", kNoon, ""},
        DateCase{"two_dates",
                 "<< /CreationDate (D:20261216141323Z) /CreationDate (D:20261216141323Z) >>", kNoon,
                 ""},
        DateCase{"unterminated", "<< /CreationDate (D:20261216141323Z", kNoon, ""},
        DateCase{"year_10000", "<< /CreationDate (D:20261216141323Z)\n>>",
                 QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()), ""}),
    [](const testing::TestParamInfo<DateCase>& param) { return std::string(param.param.what); });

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
