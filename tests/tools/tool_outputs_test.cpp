// Where biorhythm-render's charts go: files of each format, standard output, and every way a
// write can fail without losing a file or claiming success.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "render_helpers.h"
#include "tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;
using ToolOutputs = bio::test::ToolTest;

// A PDF carries the moment it was made (Qt's writer takes /CreationDate from the clock); the
// rest of its bytes must match.
QByteArray WithoutCreationDate(QByteArray bytes) {
    const qsizetype at = bytes.indexOf("/CreationDate (");
    const qsizetype end = at < 0 ? -1 : bytes.indexOf(')', at);
    if (end > at) {
        for (qsizetype i = at + 15; i < end; ++i) {
            bytes[i] = 'x';
        }
    }
    return bytes;
}

struct FormatCase {
    const char* extension;
    const char* format;
    QByteArray magic;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.format;
}

const FormatCase kFormats[] = {
    {"png", "png", "\x89PNG\r\n"}, {"jpg", "jpeg", "\xff\xd8\xff"}, {"pdf", "pdf", "%PDF-"}};

class EveryFormat : public bio::test::ToolTest, public testing::WithParamInterface<FormatCase> {
  protected:
    QString File(const char* base) const {
        return QString::fromLatin1(base) + QLatin1Char('.') + GetParam().extension;
    }
};

TEST_P(EveryFormat, FileAndStandardOutputGetTheSameBytes) {
    const FormatCase& c = GetParam();
    const ToolRun toFile = RunTool(Request() << "-o" << Path(File("c")));
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    const QByteArray written = Read(File("c"));
    EXPECT_TRUE(written.startsWith(c.magic));
    const ToolRun toStdout = RunTool(Request() << "-o"
                                               << "-"
                                               << "--format" << c.format);
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.constData();
    EXPECT_EQ(WithoutCreationDate(toStdout.out), WithoutCreationDate(written));
    EXPECT_EQ(Files(), QStringList{File("c")});
}

TEST_P(EveryFormat, FormatOptionOverridesTheExtension) {
    const ToolRun run =
        RunTool(Request() << "-o" << Path("chart.dat") << "--format" << GetParam().format);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Read("chart.dat").startsWith(GetParam().magic));
}

TEST_P(EveryFormat, ShortWriteKeepsTheOldFileAndFails) {
    QFile old(Path(File("keep")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old chart");
    old.close();
    // Every write past 1 KiB fails as on a full disk.
    const ToolRun run = RunShell(QStringLiteral("ulimit -f 1; trap '' XFSZ; \"$TOOL\" %1 -o %2")
                                     .arg(ShellRequest(), File("keep")),
                                 dir_.path());
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Cannot write file")) << run.err.constData();
    EXPECT_EQ(Read(File("keep")), "the old chart");
    EXPECT_EQ(Files(), QStringList{File("keep")}) << "no temporary file is left";
}

TEST_P(EveryFormat, DeviceNodesAreNeverReplaced) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mknod needs root";
    }
    const QByteArray device = QFile::encodeName(Path(File("dev")));
    ASSERT_EQ(mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_TRUE(QFile::link(Path(File("dev")), Path(File("link"))));
    for (const char* target : {"dev", "link"}) {
        const ToolRun run = RunTool(Request() << "-o" << Path(File(target)));
        EXPECT_EQ(run.exitCode, 1) << target;
        EXPECT_TRUE(run.err.contains("Cannot create file")) << run.err.constData();
        struct stat info;
        ASSERT_EQ(stat(device.constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << target;
        EXPECT_TRUE(QFileInfo(Path(File("link"))).isSymLink());
    }
}

TEST_P(EveryFormat, ReplacedFileKeepsItsModeAndOwner) {
    const QByteArray path = QFile::encodeName(Path(File("owned")));
    QFile old(Path(File("owned")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(chmod(path.constData(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.constData(), 65534, 65534), 0);
    }
    const ToolRun run = RunTool(Request() << "-o" << Path(File("owned")));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    struct stat info;
    ASSERT_EQ(stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_TRUE(Read(File("owned")).startsWith(GetParam().magic));
}

TEST_P(EveryFormat, LongestFileNameWorks) {
    const QString name = QString(251, QLatin1Char('n')) + QLatin1Char('.') + GetParam().extension;
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const ToolRun run = RunTool(Request() << "-o" << Path(name));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Files(), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                             return std::string(param.param.format);
                         });

TEST_F(ToolOutputs, ExtensionsInAnyCaseChooseTheFormat) {
    for (const auto& [name, magic] :
         {std::pair{"a.PNG", QByteArray("\x89PNG")}, std::pair{"b.Jpeg", QByteArray("\xff\xd8")},
          std::pair{"c.JPG", QByteArray("\xff\xd8")}, std::pair{"d.PdF", QByteArray("%PDF")}}) {
        const ToolRun run = RunTool(Request() << "-o" << Path(name));
        ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
        EXPECT_TRUE(Read(name).startsWith(magic)) << name;
    }
}

TEST_F(ToolOutputs, PngOnStandardOutputIsTheChart) {
    const ToolRun run = RunTool(Request() << "-o"
                                          << "-"
                                          << "--format"
                                          << "png");
    ASSERT_EQ(run.exitCode, 0);
    const auto expected = bio::test::Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    EXPECT_EQ(QImage::fromData(run.out).convertToFormat(QImage::Format_RGB32), expected.image);
}

TEST_F(ToolOutputs, StandardOutputThatCannotBeWrittenFails) {
    for (const QString& tail : {QStringLiteral("--json >/dev/full"), QStringLiteral("--json >&-"),
                                QStringLiteral("-o - --format png >/dev/full"),
                                QStringLiteral("-o - --format pdf >&-")}) {
        const ToolRun run =
            RunShell(QStringLiteral("\"$TOOL\" %1 %2").arg(ShellRequest(), tail), dir_.path());
        EXPECT_EQ(run.exitCode, 1) << tail.toStdString();
        EXPECT_EQ(run.err, "biorhythm-render: Cannot write standard output\n")
            << tail.toStdString();
    }
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ToolOutputs, FileNamesTheLocaleCannotCarryAreRefused) {
    const ToolRun run = RunShell(
        QStringLiteral("\"$TOOL\" %1 -o $'\\xff\\xfe.png'").arg(ShellRequest()), dir_.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("'\\xff\\xfe.png' is not text in the locale's encoding"))
        << run.err.constData();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

TEST_F(ToolOutputs, FailingMonthKeepsTheMonthsBeforeItAndNamesItsFile) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("y-05.png")));
    const ToolRun run = RunTool(Request(QStringLiteral("99")) << "-o" << Path("y.png"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              ("biorhythm-render: Cannot create file " + Path("y-05.png") + "\n").toUtf8());
    EXPECT_EQ(Files(), (QStringList{"y-01.png", "y-02.png", "y-03.png", "y-04.png"}));
}

TEST_F(ToolOutputs, MissingChartFontIsReported) {
    QFile config(Path("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig></fontconfig>\n");
    config.close();
    const ToolRun run =
        RunTool(Request() << "-o" << Path("c.png"), {{"FONTCONFIG_FILE", Path("fonts.conf")}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("biorhythm-render: warning: the font \"Courier New\" resolves to"))
        << run.err.constData();
    EXPECT_TRUE(run.err.contains("install the package fonts-liberation2"));
    // With the fonts in place, not a word.
    const ToolRun fine = RunTool(Request() << "-o" << Path("d.png"));
    EXPECT_TRUE(fine.err.isEmpty()) << fine.err.constData();
}

}  // namespace
