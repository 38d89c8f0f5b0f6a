// Names that stand for an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a link to
// one) are written through it as "-o -" writes, and a batch on standard input is read from where
// the caller left it: each through a real shell, as scripts use them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;

struct DescriptorCase {
    const char* what;
    const char* script;  // $TOOL and $REQUEST are set; the chart must end up in "got"
    QByteArray before;   // what "got" holds before the chart, kept by the write
};

void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << c.what;
}

class DescriptorNames : public bio::test::ToolTest,
                        public testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorNames, AreWrittenThroughTheDescriptorAsStandardOutputIs) {
    const DescriptorCase& c = GetParam();
    const ToolRun reference = RunTool(Request() << "-o"
                                                << "-"
                                                << "--format"
                                                << "png");
    ASSERT_EQ(reference.exitCode, 0) << reference.err.constData();
    const ToolRun run = RunShell(QStringLiteral("set -e; REQUEST=(%1); %2")
                                     .arg(ShellRequest(), QString::fromLatin1(c.script)),
                                 dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    EXPECT_EQ(Read("got"), c.before + reference.out);
    for (const QString& name : Files()) {
        EXPECT_FALSE(name.startsWith(QLatin1String(".bio-"))) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1String("deleted"))) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shells, DescriptorNames,
    testing::Values(
        DescriptorCase{"stdout_appended_to_a_log",
                       "echo old >got; \"$TOOL\" \"${REQUEST[@]}\" -o /dev/stdout --format png "
                       ">>got",
                       "old\n"},
        DescriptorCase{"stdout_into_a_pipe",
                       "\"$TOOL\" \"${REQUEST[@]}\" -o /dev/stdout --format png | cat >got", ""},
        DescriptorCase{"stderr", "\"$TOOL\" \"${REQUEST[@]}\" -o /dev/stderr --format png 2>got",
                       ""},
        DescriptorCase{"dev_fd_3", "\"$TOOL\" \"${REQUEST[@]}\" -o /dev/fd/3 --format png 3>got",
                       ""},
        DescriptorCase{"proc_self_fd_appended",
                       "printf head >got; \"$TOOL\" \"${REQUEST[@]}\" -o /proc/self/fd/4 "
                       "--format png 4>>got",
                       "head"},
        DescriptorCase{"link_to_stdout_gives_the_format",
                       "ln -s /dev/stdout chart.png; echo old >got; "
                       "\"$TOOL\" \"${REQUEST[@]}\" -o chart.png >>got; test -L chart.png",
                       "old\n"},
        DescriptorCase{"deleted_file",
                       "exec 3>gone; rm gone; \"$TOOL\" \"${REQUEST[@]}\" -o /dev/fd/3 "
                       "--format png; cat /proc/$BASHPID/fd/3 >got",
                       ""}),
    [](const testing::TestParamInfo<DescriptorCase>& param) {
        return std::string(param.param.what);
    });

using StandardInput = bio::test::ToolTest;

constexpr char kCsv[] =
    "# exported by a spreadsheet\n"
    "day,month,year,name,maiden,period_month,period_year\n"
    "15,6,1980,Ab Cd,Ef,3,2000\n"
    "15,6,1980,Ab Cd,Ef,4,2000\n";

TEST_F(StandardInput, BatchIsReadFromWhereTheCallerLeftIt) {
    QFile csv(Path("in.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(kCsv);
    csv.close();
    const ToolRun single = RunTool(Request() << "-o" << Path("single.png"));
    ASSERT_EQ(single.exitCode, 0);
    // A seekable file (which the tool must not rewind to its start) and a pipe.
    for (const QString& feed : {QStringLiteral("<in.csv"), QStringLiteral("< <(cat in.csv)")}) {
        const ToolRun run =
            RunShell(QStringLiteral("{ read -r comment; \"$TOOL\" --batch - --today 2024-06-01 -o "
                                    "c{n}.png; echo \"after: $(cat)\"; } %1")
                         .arg(feed),
                     dir_.path());
        EXPECT_EQ(run.exitCode, 0) << feed.toStdString() << run.err.constData();
        EXPECT_EQ(run.out, "after: \n") << "the batch read to the end";
        EXPECT_EQ(Read("c1.png"), Read("single.png")) << feed.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Path("c2.png")));
        QFile::remove(Path("c1.png"));
        QFile::remove(Path("c2.png"));
    }
}

}  // namespace
