// The order of a batch's writes as the kernel sees them (strace): every chart flushed before it
// takes its name (by an fsync of its own, or by a syncfs of its file system after it was
// written), whether a rename gives it the name or a link gives it to a file that had none, the
// folder synced once per group of them and after the last one.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "tests/support/under_asan.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::RunShell;
using bio::test::ToolRun;
using Durability = bio::test::ToolTest;

TEST_F(Durability, EveryChartIsFlushedBeforeItTakesItsNameAndTheFolderSyncedAtTheEnd) {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        GTEST_SKIP() << "strace is not installed";
    }
#ifdef BIORHYTHM_UNDER_ASAN
    GTEST_SKIP() << "LeakSanitizer does not run under ptrace";
#endif
    QByteArray csv = "day,month,year,name,maiden,period_month,period_year\n";
    for (int row = 1; row <= 70; ++row) {
        csv += "15,6,1980,A,," + QByteArray::number(row % 12 + 1) + ",2000\n";
    }
    QFile file(Path("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    // -y names each descriptor's file; the threads share one table of descriptors. Few open
    // files make groups of about 40, so that 70 files take two.
    const ToolRun run = RunShell(
        "mkdir out && ulimit -n 200 && strace -f -y -qq -e "
        "trace=write,fsync,syncfs,rename,renameat,renameat2,linkat -o "
        "trace \"$TOOL\" "
        "--batch in.csv "
        "--today 2024-06-01 --jobs 2 -o out/c{n}.jpg",
        dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    const QString folder = Path("out");
    const QRegularExpression fsync(
        QString::fromLatin1(R"re(fsync\(\d+<([^>]*)>(?:\(deleted\))?\)\s+= 0)re"));
    const QRegularExpression syncfs(
        QString::fromLatin1(R"re(syncfs\(\d+<([^>]*)>(?:\(deleted\))?\)\s+= 0)re"));
    const QRegularExpression write(
        QString::fromLatin1(R"re(write\((\d+)<([^>]*)>(?:\(deleted\))?,.*\)\s+= \d+)re"));
    // rename("OLD", "NEW") or renameat(AT_FDCWD, "OLD", AT_FDCWD, "NEW"...).
    const QRegularExpression rename(
        QString::fromLatin1(R"re(rename\w*\([^"]*"([^"]*)", [^"]*"([^"]*)".*\)\s+= 0)re"));
    // linkat(AT_FDCWD, "/proc/self/fd/N", AT_FDCWD, "NEW", AT_SYMLINK_FOLLOW): a file with no
    // name, open as N, takes one.
    const QRegularExpression link(
        QString::fromLatin1(R"re(linkat\([^"]*"/proc/self/fd/(\d+)", [^"]*"([^"]*)".*\)\s+= 0)re"));
    // The trace names a descriptor's file by its whole path ("<.../#123>(deleted)" for one with
    // no name), a rename by the path it was given.
    const auto nameOf = [](const QString& path) { return path.mid(path.lastIndexOf('/') + 1); };
    QHash<QString, QString> fileOf;  // descriptor number: the file it was last written as
    QSet<QString> flushed;
    QSet<QString> written;  // since the last syncfs
    int renames = 0;
    int folderSyncs = 0;
    bool syncedSinceRename = false;
    // A call that another thread interrupts comes in two lines, "PID call(... <unfinished ...>"
    // and "PID <... call resumed>...) = 0"; joined, it counts when it ends.
    QHash<QString, QString> unfinished;
    for (const QByteArray& line : Read("trace").split('\n')) {
        QString text = QString::fromUtf8(line);
        const QString pid = text.section(QLatin1Char(' '), 0, 0);
        if (text.endsWith(QLatin1String(" <unfinished ...>"))) {
            unfinished[pid] = text.chopped(17);
            continue;
        }
        if (const qsizetype resumed = text.indexOf(QLatin1String(" resumed>")); resumed > 0) {
            text = unfinished.take(pid) + text.mid(resumed + 9);
        }
        if (const QRegularExpressionMatch w = write.match(text); w.hasMatch()) {
            written << nameOf(w.captured(2));
            fileOf[w.captured(1)] = nameOf(w.captured(2));
        } else if (syncfs.match(text).hasMatch()) {
            flushed += written;
            written.clear();
        } else if (const QRegularExpressionMatch m = fsync.match(text); m.hasMatch()) {
            if (m.captured(1) == folder) {
                ++folderSyncs;
                syncedSinceRename = true;
            } else {
                flushed << nameOf(m.captured(1));
            }
        } else if (const QRegularExpressionMatch r = rename.match(text); r.hasMatch()) {
            EXPECT_TRUE(flushed.contains(nameOf(r.captured(1))))
                << r.captured(2).toStdString() << " took its name before its data was flushed";
            ++renames;
            syncedSinceRename = false;
        } else if (const QRegularExpressionMatch l = link.match(text); l.hasMatch()) {
            EXPECT_TRUE(flushed.contains(fileOf.value(l.captured(1))))
                << l.captured(2).toStdString() << " took its name before its data was flushed";
            ++renames;
            syncedSinceRename = false;
        }
    }
    EXPECT_EQ(renames, 70);
    EXPECT_TRUE(syncedSinceRename) << "the folder was not synced after the last rename";
    EXPECT_GE(folderSyncs, 2);
    EXPECT_LE(folderSyncs, 4) << "once a group, not once a file";
}

}  // namespace
