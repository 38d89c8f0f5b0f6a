// Which format a word or a file name asks for.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "output/chart_file_format.h"

namespace bio {
namespace {

struct FormatCase {
    const char* text;
    std::optional<ChartFileFormat> format;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ChartFormatName : public testing::TestWithParam<FormatCase> {};

TEST_P(ChartFormatName, NamesItsFormat) {
    EXPECT_EQ(ChartFormatFromName(QString::fromUtf8(GetParam().text)), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ChartFormatName,
    testing::Values(
        FormatCase{"png", ChartFileFormat::Png}, FormatCase{"PNG", ChartFileFormat::Png},
        FormatCase{"jpeg", ChartFileFormat::Jpeg}, FormatCase{"jpg", ChartFileFormat::Jpeg},
        FormatCase{"Jpeg", ChartFileFormat::Jpeg}, FormatCase{"pdf", ChartFileFormat::Pdf},
        FormatCase{"", std::nullopt}, FormatCase{"gif", std::nullopt},
        FormatCase{" png", std::nullopt}, FormatCase{"png ", std::nullopt},
        FormatCase{".png", std::nullopt}, FormatCase{"pn", std::nullopt},
        FormatCase{"jpe", std::nullopt}, FormatCase{"pdfx", std::nullopt}));

class ChartFormatPath : public testing::TestWithParam<FormatCase> {};

TEST_P(ChartFormatPath, ExtensionNamesItsFormat) {
    EXPECT_EQ(ChartFormatOfPath(QString::fromUtf8(GetParam().text)), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChartFormatPath,
    testing::Values(FormatCase{"chart.png", ChartFileFormat::Png},
                    FormatCase{"/tmp/out/Chart.PNG", ChartFileFormat::Png},
                    FormatCase{"chart.jpg", ChartFileFormat::Jpeg},
                    FormatCase{"chart.JPEG", ChartFileFormat::Jpeg},
                    FormatCase{"page.pdf", ChartFileFormat::Pdf},
                    FormatCase{"page.PdF", ChartFileFormat::Pdf},
                    // Only the last extension counts.
                    FormatCase{"chart.pdf.png", ChartFileFormat::Png},
                    FormatCase{"chart.png.bak", std::nullopt},
                    // The dot must be in the file's own name, not in a folder's.
                    FormatCase{"out.png/chart", std::nullopt}, FormatCase{"out.pdf/", std::nullopt},
                    FormatCase{"chart", std::nullopt}, FormatCase{"chart.", std::nullopt},
                    FormatCase{"chart.gif", std::nullopt}, FormatCase{"chart.jpe", std::nullopt},
                    FormatCase{"", std::nullopt}));

}  // namespace
}  // namespace bio
