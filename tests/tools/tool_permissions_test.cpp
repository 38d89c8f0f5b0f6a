// biorhythm-render replacing files that carry more than their mode, through the real process: an
// ACL, extended attributes, a second hard link, and a writable file in a folder that is not.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;

class ToolPermissions : public bio::test::ToolTest {
  protected:
    void SetUp() override {
        const ToolRun run = RunTool(Request() + QStringList{"-o", Path("reference.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        chart_ = Read("reference.png");
        ASSERT_TRUE(QFile::remove(Path("reference.png")));
    }
    static bool HasAclTools() {
        return !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("setfattr")).isEmpty();
    }
    // The shell's output, which must succeed.
    QByteArray Shell(const QString& script, const QString& folder) {
        const ToolRun run = RunShell(script, folder);
        EXPECT_EQ(run.exitCode, 0) << script.toStdString() << "\n" << run.err.constData();
        return run.out;
    }
    QByteArray chart_;
};

// What a user may rely on besides the bytes: the ACL, every extended attribute (the ACL's too),
// the mode as ls shows it, the owner and the number of links.
constexpr char kFacts[] =
    "getfacl -p c.png; getfattr -d -m - --absolute-names c.png; stat -c '%A %U %G %h' c.png";

struct Carried {
    const char* name;
    const char* setup;  // in a fresh folder holding c.png with its old content
};

constexpr Carried kCarried[] = {
    // The mask narrower than the named user's entry: -rw-r-----+, which the mode alone would
    // widen to the group's rw.
    {"AclWithANarrowMask", "chmod 640 c.png && setfacl -m u:nobody:rw,m::r c.png"},
    {"AclOfUsersAndGroups", "chmod 600 c.png && setfacl -m u:nobody:rw,g:daemon:r,u:bin:r c.png"},
    {"ExtendedAttributes",
     "setfattr -n user.origin -v camera c.png && setfattr -n user.empty c.png && "
     "setfattr -n user.binary -v 0x00ff00 c.png"},
    {"AclAndAttributesWithSetGroupId",
     "chown bin:daemon c.png && chmod 2664 c.png && setfacl -m g:nogroup:rw c.png && "
     "setfattr -n user.note -v kept c.png"},
    // A folder whose new files get an ACL by default: the replacement must not gain one the
    // file did not have.
    {"NoAclInAFolderWithADefaultAcl", "setfacl -d -m u:nobody:rwx . && setfacl -b c.png"},
};

// As a single run and as a batch row (staged, then committed with its group), each replaced
// file keeps all of it, and holds the whole new chart.
TEST_F(ToolPermissions, ReplacedFilesKeepTheirAclAndExtendedAttributes) {
    if (!HasAclTools()) {
        GTEST_SKIP() << "needs setfacl and setfattr (packages acl, attr)";
    }
    for (const bool batch : {false, true}) {
        for (const Carried& c : kCarried) {
            const QString folder = Path(QStringLiteral("%1-%2").arg(c.name).arg(batch));
            ASSERT_TRUE(QDir().mkpath(folder));
            // A batch of one row names its file c1.png.
            const QString facts = QString::fromLatin1(kFacts).replace(
                QLatin1String("c.png"), batch ? QLatin1String("c1.png") : QLatin1String("c.png"));
            const QString setup = QString::fromLatin1(c.setup).replace(
                QLatin1String("c.png"), batch ? QLatin1String("c1.png") : QLatin1String("c.png"));
            const QByteArray before = Shell(
                QStringLiteral("set -e; echo old > %1; %2; %3")
                    .arg(batch ? QLatin1String("c1.png") : QLatin1String("c.png"), setup, facts),
                folder);
            const ToolRun run = RunShell(
                batch ? QStringLiteral("printf 'day,month,year,name,maiden,period_month,"
                                       "period_year\\n15,6,1980,Ab Cd,Ef,3,2000\\n' >in.csv && "
                                       "\"$TOOL\" --batch in.csv --today 2024-06-01 -o 'c{n}.png'")
                      : QStringLiteral("\"$TOOL\" %1 -o c.png").arg(ShellRequest()),
                folder);
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err.constData();
            EXPECT_EQ(Shell(facts, folder), before) << c.name << (batch ? ", batch" : "");
            QFile file(folder + (batch ? QStringLiteral("/c1.png") : QStringLiteral("/c.png")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), chart_) << c.name;
        }
    }
}

// The file is replaced by a new one, as the manual page says: another hard link to the old file
// keeps the old content, and the name given gets the chart.
TEST_F(ToolPermissions, AHardLinkKeepsTheOldContent) {
    Shell(QStringLiteral("echo old > c.png && ln c.png other.png"), dir_.path());
    const ToolRun run = RunTool(Request() + QStringList{"-o", Path("c.png")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Read("c.png"), chart_);
    EXPECT_EQ(Read("other.png"), "old\n");
    EXPECT_EQ(Shell(QStringLiteral("stat -c %h c.png other.png"), dir_.path()), "1\n1\n");
}

// An unprivileged user's own writable file in a folder the user may not write: a plain write
// would work, but a whole new file cannot be made beside it, and the message says that it is the
// folder. A new file there is refused as any create is.
TEST_F(ToolPermissions, AWritableFileInAFolderThatIsNotIsRefusedNamingTheFolder) {
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    Shell(QStringLiteral("chmod 755 . && mkdir locked && echo old > locked/c.png && "
                         "chown nobody locked/c.png"),
          dir_.path());
    const QString asNobody =
        QStringLiteral("exec setpriv --reuid=65534 --regid=65534 --clear-groups ");
    // What the user could do without the tool.
    Shell(asNobody + QStringLiteral("bash -c 'echo new > locked/c.png && echo old > "
                                    "locked/c.png'"),
          dir_.path());

    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case c : {Case{"locked/c.png",
                              "the folder locked is not writable, and the file is replaced by a "
                              "whole new one made there"},
                         Case{"locked/new.png", "Permission denied"}}) {
        const ToolRun run =
            RunShell(asNobody + QStringLiteral("\"$TOOL\" %1 -o %2").arg(ShellRequest(), c.file),
                     dir_.path());
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_EQ(run.err, QStringLiteral("biorhythm-render: Cannot create file %1: %2\n")
                               .arg(c.file, c.reason)
                               .toUtf8());
    }
    EXPECT_EQ(Read("locked/c.png"), "old\n");
    EXPECT_EQ(QDir(Path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.png"});
}

}  // namespace
