// The two modes, the requests that switch between them and the month steps.
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "chart/assets/chart_template.h"
#include "tests/app/window_fixture.h"

namespace {

using bio::testing::RecordingBoxes;
using bio::testing::WindowTest;

std::vector<std::string> ChartTabCycle(int steps) {
    std::vector<std::string> visited;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return visited;
}

TEST_F(WindowTest, RefusedRequestOnlyShowsTheRejection) {
    Submit({"32", "6", "1980", "Ab", "", "3", "2000"});
    EXPECT_EQ(
        boxes.shown,
        (std::vector<RecordingBoxes::Box>{{false, "Chyba", "Zadane vstupne udaje su chybne!"}}));
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Spust);
    EXPECT_EQ(form->Input1->text(), "32");
    EXPECT_EQ(form->I_Meno->text(), "Ab");
    EXPECT_EQ(form->I_Rodne->text(), "");
}

TEST_F(WindowTest, OneMonthRequestShowsTheChartAndNovyVypocetReturns) {
    Submit(bio::testing::kOneMonth);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(ChartMode(false));
    EXPECT_EQ(Focused(), form->Novy);
    EXPECT_EQ(form->State().PeriodMonth, 3);
    EXPECT_NE(form->Image->Picture(), bio::FreshChartImage());
    EXPECT_EQ(ChartTabCycle(3), (std::vector<std::string>{"Uloz", "Tlac", "Novy"}));

    Key(Qt::Key_Return);
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Input1);
    EXPECT_EQ(form->Input1->selectedText(), "15");
    EXPECT_EQ(form->Input2->text(), "6");
    EXPECT_EQ(form->Input3->text(), "1980");
    EXPECT_EQ(form->I_Meno->text(), "Ab Cd");
    EXPECT_EQ(form->I_Rodne->text(), "Ef");
    EXPECT_EQ(form->Obdobie1->text(), "3");
    EXPECT_EQ(form->Obdobie2->text(), "2000");
}

TEST_F(WindowTest, SpaceBarPressesAButtonAndEnterOnlyWithoutShiftCtrlOrAlt) {
    Submit(bio::testing::kOneMonth);
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        Key(Qt::Key_Return, held);
        EXPECT_TRUE(ChartMode(false)) << held;
    }
    Key(Qt::Key_Space);
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Input1);
}

TEST_F(WindowTest, SameRequestTwiceDrawsTheSameChart) {
    Submit(bio::testing::kOneMonth);
    const QImage first = form->Image->Picture();
    Key(Qt::Key_Return);
    form->Spust->setFocus();
    Key(Qt::Key_Return);
    EXPECT_TRUE(ChartMode(false));
    EXPECT_EQ(form->Image->Picture(), first);
}

TEST_F(WindowTest, AllMonthsStartInJanuaryAndStepWithinTheYear) {
    Submit(bio::testing::kAllMonths);
    EXPECT_TRUE(ChartMode(true));
    EXPECT_EQ(form->State().PeriodMonth, 1);
    EXPECT_EQ(Focused(), form->Novy);
    EXPECT_EQ(ChartTabCycle(5), (std::vector<std::string>{"Next", "Uloz", "Tlac", "Prev", "Novy"}));

    const qint64 january = form->Image->Picture().cacheKey();
    Click(form->Prev);
    EXPECT_EQ(form->State().PeriodMonth, 1);
    EXPECT_EQ(form->Image->Picture().cacheKey(), january) << "no redraw at January";

    for (int month = 2; month <= 12; ++month) {
        Click(form->Next);
        EXPECT_EQ(form->State().PeriodMonth, month);
    }
    const qint64 december = form->Image->Picture().cacheKey();
    Click(form->Next);
    EXPECT_EQ(form->State().PeriodMonth, 12);
    EXPECT_EQ(form->Image->Picture().cacheKey(), december) << "no redraw at December";

    Click(form->Prev);
    EXPECT_EQ(form->State().PeriodMonth, 11);
    EXPECT_TRUE(ChartMode(true));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, NewRequestAfterSteppingStartsAgainInJanuary) {
    Submit(bio::testing::kAllMonths);
    Click(form->Next);
    Click(form->Next);
    ASSERT_EQ(form->State().PeriodMonth, 3);
    Click(form->Novy);
    EXPECT_TRUE(InputMode());
    Click(form->Spust);
    EXPECT_TRUE(ChartMode(true));
    EXPECT_EQ(form->State().PeriodMonth, 1);
}

TEST_F(WindowTest, OneMonthAfterAllMonthsHidesTheSteps) {
    Submit(bio::testing::kAllMonths);
    Key(Qt::Key_Return);  // "Novy vypocet"
    form->Obdobie1->setFocus();
    Type("7");
    Click(form->Spust);
    EXPECT_TRUE(ChartMode(false));
    EXPECT_EQ(form->State().PeriodMonth, 7);
}

TEST_F(WindowTest, UnconvertiblePeriodMonthEndsTheRequestWithTheErrorReport) {
    // The period-month field never had the focus, so it is still empty.
    for (auto [field, text] : {std::pair{form->Input1, "15"},
                               {form->Input2, "6"},
                               {form->Input3, "1980"},
                               {form->Obdobie2, "2000"}}) {
        Click(field);
        Type(text);
    }
    Click(form->Spust);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].stop);
    EXPECT_EQ(boxes.shown[0].text, "'' is not a valid integer value.");
    EXPECT_EQ(form->Obdobie1->text(), "");
    EXPECT_TRUE(InputMode());
    EXPECT_EQ(Focused(), form->Spust);
}

TEST_F(WindowTest, MouseClickOnPrepocitajNormalisesTheFieldFirst) {
    Fill(bio::testing::kOneMonth);
    form->Obdobie1->setFocus();
    Type("05");
    Click(form->Spust);
    EXPECT_EQ(form->Obdobie1->text(), "5");
    EXPECT_TRUE(ChartMode(false));
    EXPECT_EQ(form->State().PeriodMonth, 5);
}

TEST_F(WindowTest, ClickThatLeavesAFailingFieldDoesNotPressTheButton) {
    Fill(bio::testing::kOneMonth);
    form->Input1->setFocus();
    Paste("ab");
    Click(form->Spust);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "'ab' is not a valid integer value.");
    EXPECT_EQ(form->Input1->text(), "ab");
    EXPECT_EQ(Focused(), form->Spust);
    EXPECT_TRUE(InputMode());

    Click(form->Spust);  // the next click is an ordinary one
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(boxes.shown[1].stop);
}

// Answers the save dialog from inside its own event loop.
void AnswerSaveDialog(QFileDialog* dialog, QStringList* offered, const QString& choose) {
    QTimer::singleShot(0, dialog, [=] {
        *offered = dialog->selectedFiles();
        if (choose.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(choose);
            static_cast<QDialog*>(dialog)->accept();  // the save button's own check
        }
    });
}

TEST_F(WindowTest, UlozSavesUnderTheRuleAndOffersTheChosenPathAgain) {
    QFileDialog* dialog = form->SavePictureDialog1;
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG Image File (*.jpg)"});
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog->isSizeGripEnabled());

    Submit(bio::testing::kOneMonth);
    QTemporaryDir dir;
    const QString chosen = dir.filePath("chart");
    QStringList offered;
    AnswerSaveDialog(dialog, &offered, chosen);
    Click(form->Uloz);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(chosen + ".jpg"));
    EXPECT_FALSE(QFileInfo::exists(chosen));

    AnswerSaveDialog(dialog, &offered, QString());
    Click(form->Uloz);
    EXPECT_EQ(offered, QStringList{chosen});
    EXPECT_TRUE(ChartMode(false));
}

TEST_F(WindowTest, SaveErrorIsReportedAndTheChartStays) {
    Submit(bio::testing::kOneMonth);
    // The rule makes the target "chart.jpg", a folder: no file can be created there, not even by
    // root.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("chart.jpg"));
    const QString chosen = dir.filePath("chart");
    QStringList offered;
    AnswerSaveDialog(form->SavePictureDialog1, &offered, chosen);
    Click(form->Uloz);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].stop);
    EXPECT_EQ(boxes.shown[0].text, "Cannot create file " + chosen + ".jpg.");
    EXPECT_TRUE(ChartMode(false));
}

}  // namespace
