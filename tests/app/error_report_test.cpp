// The text and the title of the error report.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/error_report.h"
#include "output/files/file_writer.h"
#include "output/pages/chart_printer.h"
#include "tests/app/recording_boxes.h"

namespace {

using bio::testing::RecordingBoxes;

struct TextCase {
    const char* message;
    const char* shown;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) {
    return os << c.message;
}

class ReportText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReportText, EndsWithAFullStopWhenTheLastCharacterSortsAfterOne) {
    EXPECT_EQ(bio::ErrorReportText(GetParam().message), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ReportText,
    ::testing::Values(TextCase{"'ab' is not a valid integer value",
                               "'ab' is not a valid integer value."},
                      TextCase{"JPEG error #42", "JPEG error #42."},
                      TextCase{"Cannot create file /tmp/a/", "Cannot create file /tmp/a/."},
                      TextCase{"Already a sentence.", "Already a sentence."},
                      TextCase{"Ends in a dash -", "Ends in a dash -"},
                      TextCase{"Ends in a bracket)", "Ends in a bracket)"},
                      TextCase{"Ends in a blank ", "Ends in a blank "}, TextCase{"", ""},
                      TextCase{"Soubor \xc5\xbe", "Soubor \xc5\xbe."},
                      TextCase{"'\xe9' is not a valid integer value",
                               "'\xc3\xa9' is not a valid integer value."}));

struct TitleCase {
    const char* path;
    const char* title;
};

std::ostream& operator<<(std::ostream& os, const TitleCase& c) {
    return os << c.path;
}

class ReportTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ReportTitle, IsTheExecutableNameCutAtItsFirstDotInLowerCaseAfterTheFirstLetter) {
    EXPECT_EQ(bio::ApplicationTitle(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Paths, ReportTitle,
                         ::testing::Values(TitleCase{"/usr/bin/biorhythm", "biorhythm"},
                                           TitleCase{"/opt/BIO.EXE", "Bio"},
                                           TitleCase{"/x.y/Chart.tool.bin", "Chart"},
                                           TitleCase{"MyApp", "Myapp"},
                                           TitleCase{"/a/\xc3\x84\xc3\x96Z", "\xc3\x84\xc3\xb6z"},
                                           TitleCase{"/a/.hidden", ""}, TitleCase{"/a/b", "b"}));

struct ThrownCase {
    const char* what;
    std::function<void()> handler;
    const char* shown;
};

std::ostream& operator<<(std::ostream& os, const ThrownCase& c) {
    return os << c.what;
}

class ReportedError : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(ReportedError, IsShownInAStopBoxAndEndsTheHandler) {
    RecordingBoxes boxes;
    const bio::ErrorReport report(boxes);
    bool reachedEnd = false;
    EXPECT_FALSE(report.Run([&] {
        GetParam().handler();
        reachedEnd = true;
    }));
    EXPECT_FALSE(reachedEnd);
    const RecordingBoxes::Box expected{
        true, bio::ApplicationTitle(QCoreApplication::applicationFilePath()),
        QLatin1String(GetParam().shown)};
    EXPECT_EQ(boxes.shown, std::vector<RecordingBoxes::Box>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReportedError,
    ::testing::Values(ThrownCase{"runtime_error", [] { throw std::runtime_error("Printer busy"); },
                                 "Printer busy."},
                      ThrownCase{"bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory."}));

TEST(ErrorReport, HandlerThatEndsNormallyShowsNothing) {
    RecordingBoxes boxes;
    EXPECT_TRUE(bio::ErrorReport(boxes).Run([] {}));
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace

namespace {

struct ExplainedCase {
    const char* what;
    std::function<void()> fail;
    const char* shown;
    std::vector<const char*> told;  // parts of what screen readers hear with the box
};

std::ostream& operator<<(std::ostream& os, const ExplainedCase& c) {
    return os << c.what;
}

class ExplainedError : public ::testing::TestWithParam<ExplainedCase> {};

// The box shows the error's text as ever; screen readers hear with it why and what to do.
TEST_P(ExplainedError, TellsScreenReadersWhyAndWhatToDo) {
    const ExplainedCase& c = GetParam();
    RecordingBoxes boxes;
    bio::ErrorReport(boxes).Run(c.fail);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].stop);
    EXPECT_EQ(boxes.shown[0].text, QLatin1String(c.shown));
    ASSERT_EQ(boxes.details.size(), 1u);
    for (const char* part : c.told) {
        EXPECT_TRUE(boxes.details[0].contains(QLatin1String(part)))
            << boxes.details[0].toStdString();
    }
    EXPECT_FALSE(boxes.details[0].contains(QLatin1Char(':'))) << boxes.details[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ExplainedError,
    ::testing::Values(ExplainedCase{"a missing folder",
                                    [] {
                                        bio::ThrowCannotCreate(
                                            QStringLiteral("/x/graf2.jpg"),
                                            QStringLiteral("No such file or directory"));
                                    },
                                    "Cannot create file /x/graf2.jpg.",
                                    {"Subor sa nepodarilo vytvorit.",
                                     "Dovod, No such file or directory.", "do ineho priecinka"}},
                      ExplainedCase{
                          "no default printer",
                          [] { throw bio::PrintError(bio::kNoDefaultPrinterText); },
                          "There is no default printer currently selected.",
                          {"System nema predvolenu tlaciaren.", "lpoptions", "Tlac znova"}}));

TEST(ErrorReport, AnErrorWithNothingToAddTellsNothingMore) {
    RecordingBoxes boxes;
    bio::ErrorReport(boxes).Run([] { throw std::runtime_error("JPEG error #42"); });
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.details.empty());
}

}  // namespace
