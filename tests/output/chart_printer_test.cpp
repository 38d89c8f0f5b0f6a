// Real print jobs through the private CUPS scheduler of this test process.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <ostream>
#include <stdexcept>
#include <string>

#include "output/pages/chart_printer.h"
#include "tests/output/print_cups.h"
#include "tests/output/print_page_raster.h"
#include "tests/output/print_placement_check.h"
#include "tests/output/print_test_image.h"

namespace {

using bio::ChartPrinter;
using bio::test::CapturedJob;
using bio::test::PlacementImage;
using bio::test::TestCups;

class PrintTest : public testing::Test {
  protected:
    void SetUp() override { TestCups().Reset(); }

    // The jobs captured for a queue once the scheduler has finished all of them.
    static std::vector<CapturedJob> PrintedOn(const QString& queue) {
        EXPECT_TRUE(TestCups().WaitUntilIdle()) << "jobs still pending";
        return TestCups().Captured(queue);
    }

    // The text of the PrintError that print() throws, or "" if it throws none.
    template <typename Print>
    static std::string ErrorOf(Print print) {
        try {
            print();
        } catch (const bio::PrintError& e) {
            return e.what();
        }
        return {};
    }

    const QImage chart_ = PlacementImage(QImage::Format_Indexed8);
};

void ExpectPortraitA4(const CapturedJob& job) {
    const bio::test::PdfSummary pdf = bio::test::ReadPdfSummary(job.pdfPath);
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_EQ(pdf.pageSizePt, QSizeF(595, 842));
    EXPECT_EQ(pdf.rotation, 0);
}

// --- One page on the default queue, whatever orientation the queue defaults to -------------

class PortraitPageTest : public PrintTest, public testing::WithParamInterface<const char*> {};

TEST_P(PortraitPageTest, OneCallPrintsOneJobOfOnePortraitPageWithTheChartInTheUpperHalf) {
    TestCups().AddQueue("PDF", GetParam());
    TestCups().SetDefault("PDF");

    ChartPrinter printer;
    printer.Print(chart_);

    const auto jobs = PrintedOn("PDF");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(TestCups().CompletedJobs().size(), 1);
    ExpectPortraitA4(jobs[0]);
    bio::test::ExpectChartOnPage(jobs[0].pdfPath);
    EXPECT_EQ(jobs[0].title, "") << "the job has a name";
    EXPECT_FALSE(printer.JobOpen());
}

// Queue defaults of orientation-requested: none, portrait, landscape, reverse landscape.
INSTANTIATE_TEST_SUITE_P(QueueOrientation, PortraitPageTest, testing::Values("", "3", "4", "5"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             const std::string value = param.param;
                             return value.empty() ? std::string("Unset") : "Default" + value;
                         });

TEST_F(PrintTest, PrintableAreaOfTheCupsPdfDriverIsThePlacementChecksOne) {
    TestCups().AddQueue("PDF", "4");
    QPrinter printer(QPrinterInfo::printerInfo("PDF"), QPrinter::HighResolution);
    ASSERT_TRUE(bio::SetPortrait(printer));
    EXPECT_EQ(printer.resolution(), bio::test::DeviceDpi);
    EXPECT_EQ(printer.pageRect(QPrinter::DevicePixel).toRect(), bio::test::A4PrintableArea);
}

TEST_F(PrintTest, TwoCallsGiveTwoJobsOfTheSameChart) {
    TestCups().AddQueue("PDF");
    TestCups().SetDefault("PDF");

    ChartPrinter printer;
    const QImage chart = PlacementImage(QImage::Format_RGB32);
    printer.Print(chart);
    printer.Print(chart);

    const auto jobs = PrintedOn("PDF");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0].id, jobs[1].id);
    for (const CapturedJob& job : jobs) {
        ExpectPortraitA4(job);
        bio::test::ExpectChartOnPage(job.pdfPath);
    }
}

// --- No default printer -----------------------------------------------------------------------

struct NoDefaultCase {
    const char* name;
    void (*arrange)();
    void (*makeDefault)();
};

void PrintTo(const NoDefaultCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDefaultPrinterTest : public PrintTest, public testing::WithParamInterface<NoDefaultCase> {};

TEST_P(NoDefaultPrinterTest, FailsPrintsNothingAndALaterCallPrintsOnceADefaultAppears) {
    GetParam().arrange();

    ChartPrinter printer;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ErrorOf([&] { printer.Print(chart_); }),
                  "There is no default printer currently selected");
        EXPECT_EQ(printer.SelectedPrinterName(), "");
        EXPECT_FALSE(printer.JobOpen());
    }
    // Qt hands a job to the scheduler before its print call returns: none may exist.
    EXPECT_TRUE(TestCups().AllJobs().isEmpty());

    GetParam().makeDefault();
    printer.Print(chart_);
    const auto jobs = PrintedOn("Later");
    ASSERT_EQ(jobs.size(), 1u);
    bio::test::ExpectChartOnPage(jobs[0].pdfPath);
    EXPECT_EQ(printer.SelectedPrinterName().toLower(), "later");
}

void MakeLaterTheDefault() {
    TestCups().AddQueue("Later");
    TestCups().SetDefault("Later");
}

INSTANTIATE_TEST_SUITE_P(
    Situations, NoDefaultPrinterTest,
    testing::Values(NoDefaultCase{"NoQueueAtAll", [] {}, MakeLaterTheDefault},
                    NoDefaultCase{"QueuesButNoDefault", [] { TestCups().AddQueue("Other"); },
                                  MakeLaterTheDefault},
                    // The user's own default names a queue that is not installed, until it is; the
                    // name is spelt in another case than the queue's.
                    NoDefaultCase{"UserDefaultNotInstalled",
                                  [] {
                                      TestCups().AddQueue("Other");
                                      TestCups().SetDefault("Other");
                                      TestCups().SetUserDefault("LATER");
                                  },
                                  [] { TestCups().AddQueue("Later"); }}),
    [](const testing::TestParamInfo<NoDefaultCase>& param) { return param.param.name; });

// --- The printer chosen first is kept -----------------------------------------------------------

TEST_F(PrintTest, PrinterChosenFirstIsKeptWhenTheDefaultChanges) {
    TestCups().AddQueue("First");
    TestCups().AddQueue("Second");
    TestCups().SetDefault("First");

    ChartPrinter printer;
    printer.Print(chart_);
    TestCups().SetDefault("Second");
    printer.Print(chart_);

    EXPECT_EQ(PrintedOn("First").size(), 2u);
    EXPECT_EQ(PrintedOn("Second").size(), 0u);
    EXPECT_EQ(printer.SelectedPrinterName(), "First");

    // The new default is real: a printer object of its own picks it.
    ChartPrinter restarted;
    restarted.Print(chart_);
    EXPECT_EQ(PrintedOn("Second").size(), 1u);
}

TEST_F(PrintTest, QueueGoneAfterSelectionIsNotValidAndStaysSelected) {
    TestCups().AddQueue("First");
    TestCups().SetDefault("First");
    ChartPrinter printer;
    printer.Print(chart_);
    ASSERT_EQ(PrintedOn("First").size(), 1u);

    TestCups().RemoveQueue("First");
    TestCups().AddQueue("Second");
    TestCups().SetDefault("Second");
    EXPECT_EQ(ErrorOf([&] { printer.Print(chart_); }), "Printer selected is not valid");
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_TRUE(TestCups().AllJobs().isEmpty());

    TestCups().AddQueue("First");
    printer.Print(chart_);
    EXPECT_EQ(PrintedOn("First").size(), 2u);
    EXPECT_EQ(PrintedOn("Second").size(), 0u);
}

// --- One job at a time ----------------------------------------------------------------------

TEST_F(PrintTest, ClickDispatchedWhileTheJobIsOpenFailsWithPrintingInProgress) {
    TestCups().AddQueue("PDF");
    TestCups().SetDefault("PDF");
    ChartPrinter printer;  // dispatches pending events while the job is open
    std::string secondClick = "not dispatched";
    QTimer::singleShot(0, [&] { secondClick = ErrorOf([&] { printer.Print(chart_); }); });

    printer.Print(chart_);

    EXPECT_EQ(secondClick, "Printing in progress");
    EXPECT_FALSE(printer.JobOpen());
    const auto jobs = PrintedOn("PDF");
    ASSERT_EQ(jobs.size(), 1u);
    bio::test::ExpectChartOnPage(jobs[0].pdfPath);

    printer.Print(chart_);
    EXPECT_EQ(PrintedOn("PDF").size(), 2u);
}

TEST_F(PrintTest, FailureWhileTheJobIsOpenDoesNotLeaveItOpen) {
    TestCups().AddQueue("PDF");
    TestCups().SetDefault("PDF");
    int calls = 0;
    ChartPrinter printer([&] {
        if (calls++ == 0) {
            throw std::runtime_error("spooling failed");
        }
    });

    EXPECT_THROW(
        {
            try {
                printer.Print(chart_);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "spooling failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(printer.JobOpen());
    ASSERT_TRUE(TestCups().WaitUntilIdle());
    const std::size_t before = TestCups().Captured("PDF").size();

    printer.Print(chart_);
    const auto jobs = PrintedOn("PDF");
    ASSERT_EQ(jobs.size(), before + 1);
    bio::test::ExpectChartOnPage(jobs.back().pdfPath);
}

// --- The program's printer object -------------------------------------------------------------

TEST_F(PrintTest, PrintChartUsesOneProgramWidePrinterObject) {
    TestCups().AddQueue("PDF");
    TestCups().SetDefault("PDF");
    ChartPrinter& program = bio::ProgramChartPrinter();
    EXPECT_EQ(&program, &bio::ProgramChartPrinter());

    bio::PrintChart(chart_);

    EXPECT_EQ(program.SelectedPrinterName(), "PDF");
    const auto jobs = PrintedOn("PDF");
    ASSERT_EQ(jobs.size(), 1u);
    bio::test::ExpectChartOnPage(jobs[0].pdfPath);
}

}  // namespace
