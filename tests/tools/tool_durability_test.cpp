// The order of a batch's writes as the kernel sees them (strace): every chart flushed before it
// takes its name (by an fsync of its own, or by a syncfs of its file system after it was
// written), whether a rename gives it the name or a link gives it to a file that had none, the
// folder synced once per group of them and after the last one. On file systems of their own: a
// FUSE one (bindfs) without files that have no name, where a killed batch still leaves at most
// one temporary name, and a small ext4 one, where a row of twelve months stops at the month that
// fails, also when it fails only as the group takes its names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "tests/support/under_asan.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ToolRun;
using Durability = bio::test::ToolTest;

// A file system mounted for a test at FOLDER/mount (made by `mount`, a shell command run in
// FOLDER that mounts there), unmounted with `unmount` when the test ends; `problem` says why it
// could not be mounted.
class TestMount {
  public:
    TestMount(const QString& folder, const QString& mount, const QString& unmount)
        : folder_(folder), unmount_(unmount) {
        const ToolRun run = RunShell(QStringLiteral("mkdir -p mount && ") + mount, folder);
        mounted_ = run.exitCode == 0;
        if (!mounted_) {
            problem_ = QString::fromUtf8(run.err).trimmed();
        }
    }
    ~TestMount() {
        if (mounted_) {
            RunShell(unmount_ + QStringLiteral(" mount"), folder_);
        }
    }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    bool Mounted() const { return mounted_; }
    std::string Problem() const { return problem_.toStdString(); }

  private:
    QString folder_;
    QString unmount_;
    bool mounted_ = false;
    QString problem_;
};

QByteArray Rows(int rows, const QByteArray& row = "15,6,1980,Ab Cd,Ef,3,2000\n") {
    return "day,month,year,name,maiden,period_month,period_year\n" + row.repeated(rows);
}

// Without files that have no name (O_TMPFILE), a chart waits in memory and takes a temporary
// name only for its write, flush and rename, one at a time: a batch killed at any moment leaves
// at most that one. The charts are the single run's bytes, and a replaced file keeps its mode.
TEST_F(Durability, WithoutUnnamedFilesAKilledBatchLeavesAtMostOneTemporaryName) {
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty() ||
        !QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs for a FUSE file system";
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("source")));
    const TestMount fuse(dir_.path(), QStringLiteral("bindfs source mount"),
                         QStringLiteral("fusermount -u"));
    if (!fuse.Mounted()) {
        GTEST_SKIP() << "bindfs could not mount: " << fuse.Problem();
    }
    const ToolRun single = RunTool(Request() << "-o" << Path("single.png"));
    ASSERT_EQ(single.exitCode, 0) << single.err.constData();
    const QByteArray chart = Read("single.png");

    QFile small(Path("small.csv"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(Rows(12));
    small.close();
    const ToolRun whole =
        RunShell(QStringLiteral(
                     "echo old > mount/c03.png && chmod 640 mount/c03.png && \"$TOOL\" --batch "
                     "small.csv --today 2024-06-01 -o mount/c{n}.png && stat -c %a mount/c03.png"),
                 dir_.path());
    ASSERT_EQ(whole.exitCode, 0) << whole.err.constData();
    EXPECT_EQ(whole.out, "640\n");
    const QStringList written = QDir(Path("mount")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(written.size(), 12) << written.join(' ').toStdString();
    for (const QString& name : written) {
        EXPECT_EQ(Read("mount/" + name), chart) << name.toStdString();
    }

    QFile big(Path("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(Rows(3000));
    big.close();
    // Killed once a hundred charts have their names, while the others are in flight.
    const ToolRun killed = RunShell(
        QStringLiteral("\"$TOOL\" --batch big.csv --today 2024-06-01 -o mount/k{n}.png & pid=$!; "
                       "until [ -e mount/k0100.png ] || ! kill -0 $pid 2>/dev/null; do sleep 0.01; "
                       "done; kill -KILL $pid; wait $pid; echo $?; "
                       "ls -A mount | grep -c '^\\.bio-.*\\.tmp$'; ls mount | grep -c '^k'"),
        dir_.path());
    const QStringList counts = QString::fromUtf8(killed.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(counts.size(), 3) << killed.out.constData() << killed.err.constData();
    EXPECT_EQ(counts[0], "137") << "the batch ended before it was killed";
    EXPECT_LE(counts[1].toInt(), 1) << "temporary names left behind";
    EXPECT_GE(counts[2].toInt(), 100);
    EXPECT_LT(counts[2].toInt(), 3000);
    for (const QString& name : QDir(Path("mount")).entryList({"k*.png"}, QDir::Files)) {
        ASSERT_EQ(Read("mount/" + name), chart) << name.toStdString() << " is not whole";
    }
}

// A small ext4 file system of its own on a loop device, mounted at FOLDER/mount.
TestMount LoopExt4(const QString& folder) {
    return TestMount(folder,
                     QStringLiteral("truncate -s 16M disk.img && mkfs.ext4 -q -F disk.img && "
                                    "mount -o loop disk.img mount && mkdir mount/out"),
                     QStringLiteral("umount"));
}

// A row of twelve months in a batch on a disk stops at the month that fails, as a single run
// does: the months before it are whole, none after it is written, and the other rows go on. So
// when the month fails as it is staged (the disk is full), and when it fails only at the commit,
// where a folder has appeared under its name since it was staged.
TEST_F(Durability, ATwelveMonthRowStopsAtTheMonthThatFails) {
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4")).isEmpty()) {
        GTEST_SKIP() << "needs root and mkfs.ext4 for a loop-mounted ext4";
    }
#ifdef BIORHYTHM_UNDER_ASAN
    GTEST_SKIP() << "LeakSanitizer does not run under ptrace";
#endif
    const TestMount disk = LoopExt4(dir_.path());
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no loop-mounted ext4: " << disk.Problem();
    }
    const ToolRun months = RunTool(Request("99") << "-o" << Path("ref.png"));
    ASSERT_EQ(months.exitCode, 0) << months.err.constData();
    QFile csv(Path("in.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(Rows(1, "15,6,1980,Ab Cd,Ef,99,2000\n") + "15,6,1980,Ab Cd,Ef,3,2000\n");
    csv.close();
    const QString batch = QStringLiteral(
        "\"$TOOL\" --batch in.csv --today 2024-06-01 --jobs 1 -o mount/out/c{n}.png");
    // The months written, which must be the first ones, whole.
    const auto writtenMonths = [&] {
        int count = 0;
        while (
            count < 12 &&
            QFileInfo(
                Path(QStringLiteral("mount/out/c1-%1.png").arg(count + 1, 2, 10, QLatin1Char('0'))))
                .isFile()) {
            ++count;
            const QString month = QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(Read("mount/out/c1-" + month + ".png"), Read("ref-" + month + ".png"))
                << "month " << count;
        }
        return count;
    };

    // A folder made at the first month's name between the staging and the commit.
    if (!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
        const ToolRun run = RunShell(
            QStringLiteral("gdb -q -batch -ex 'set breakpoint pending on' -ex 'break "
                           "bio::CommitStagedFiles' -ex run -ex 'shell mkdir mount/out/c1-01.png' "
                           "-ex delete -ex continue --args ") +
                batch,
            dir_.path());
        EXPECT_TRUE(
            run.err.contains("biorhythm-render: row 1: Cannot create file "
                             "mount/out/c1-01.png: Is a directory\n"))
            << run.err.constData();
        EXPECT_EQ(QDir(Path("mount/out"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"c1-01.png", "c2.png"}));
        EXPECT_EQ(Read("mount/out/c2.png"), Read("ref-03.png"));
        ASSERT_EQ(RunShell(QStringLiteral("rm -r mount/out/*"), dir_.path()).exitCode, 0);
    }

    // A full disk: room for a few charts, left by a file removed once the rest is filled.
    const ToolRun full = RunShell(QStringLiteral("head -c 40000 /dev/zero > mount/room && "
                                                 "(dd if=/dev/zero of=mount/fill bs=4k 2>/dev/null "
                                                 "|| true) && rm mount/room && sync && ") +
                                      batch,
                                  dir_.path());
    EXPECT_EQ(full.exitCode, 1);
    const int written = writtenMonths();
    EXPECT_GE(written, 1) << full.err.constData();
    EXPECT_LT(written, 12) << full.err.constData();
    EXPECT_TRUE(full.err.startsWith(QStringLiteral("biorhythm-render: row 1: Cannot write file "
                                                   "mount/out/c1-%1.png: No space left on device\n")
                                        .arg(written + 1, 2, 10, QLatin1Char('0'))
                                        .toUtf8()))
        << full.err.constData();
    const QStringList left = QDir(Path("mount/out")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(QStringLiteral("c1-")).size(), written) << left.join(' ').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral(".bio-")).isEmpty()) << left.join(' ').toStdString();
}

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
