#pragma once

// A folder for batches of the usual request, and the chart each of their rows draws.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "tests/tools/tool_run.h"

namespace bio::test {

inline constexpr char kHeader[] = "day,month,year,name,maiden,period_month,period_year\n";
inline constexpr char kRow[] = "15,6,1980,Ab Cd,Ef,3,2000\n";

class ChartBatchTest : public ToolTest {
  protected:
    void SetUp() override {
        // The usual request's chart, the one every row of these batches draws.
        const ToolRun run = RunTool(Request() + QStringList{"-o", Path("reference.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        reference_ = Read("reference.png");
        QFile::remove(Path("reference.png"));
    }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void WriteRows(int rows) {
        QByteArray csv = kHeader;
        for (int i = 0; i < rows; ++i) {
            csv += kRow;
        }
        WriteFile("in.csv", csv);
    }
    QStringList TempFiles() const {
        return QDir(dir_.path()).entryList({".bio-*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    void RemoveCharts() const {
        for (const QString& name : QDir(dir_.path()).entryList({"c*.png"}, QDir::Files)) {
            QFile::remove(Path(name));
        }
    }
    // Every chart file holds the whole chart, or `old` where the run left the old content.
    void ExpectWholeCharts(const QByteArray& old = {}) const {
        for (const QString& name : QDir(dir_.path()).entryList({"c*.png"}, QDir::Files)) {
            const QByteArray bytes = Read(name);
            EXPECT_TRUE(bytes == reference_ || (!old.isEmpty() && bytes == old))
                << name.toStdString();
        }
    }
    QByteArray reference_;
};

}  // namespace bio::test
