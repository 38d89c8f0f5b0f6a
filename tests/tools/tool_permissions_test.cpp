// biorhythm-render replacing files that carry more than their mode, through the real process: an
// ACL, extended attributes, a second hard link, and a writable file in a folder that is not.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // The tool is copied where nobody may run it, whatever the folders above the build tree let
    // them do; the environment's XDG_RUNTIME_DIR (in the build tree) may be out of their reach
    // too, which the tool must not mention.
    Shell(QStringLiteral("chmod 755 . && cp \"$TOOL\" tool && chmod 755 tool && mkdir locked && "
                         "echo old > locked/c.png && chown nobody locked/c.png"),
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
        const ToolRun run = RunShell(
            asNobody + QStringLiteral("./tool %1 -o %2").arg(ShellRequest(), c.file), dir_.path());
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_EQ(run.err, QStringLiteral("biorhythm-render: Cannot create file %1: %2\n")
                               .arg(c.file, c.reason)
                               .toUtf8());
    }
    EXPECT_EQ(Read("locked/c.png"), "old\n");
    EXPECT_EQ(QDir(Path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.png"});
}

// Links in a sticky folder that everyone may write (as /tmp) are followed as the kernel follows
// them when it protects links: only a link of the writer's own or of the folder's owner. Another
// user's link there would otherwise make the writer replace, or create, a file of that user's
// choosing. A link elsewhere is followed whoever made it.
TEST_F(ToolPermissions, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    // shared: root's, sticky, everyone's to write; private: root's alone; mine: nobody's. The
    // tool is copied into the scratch folder, which nobody may enter whatever the folder above
    // the build tree lets them do.
    Shell(QStringLiteral(
              "set -e; chmod 755 .; cp \"$TOOL\" ./tool; chmod 755 tool; mkdir -m 1777 shared; "
              "mkdir -m 0777 open; mkdir -m 700 private; echo secret > private/victim; "
              "chmod 600 private/victim; mkdir mine; chown nobody mine; echo old > mine/own.png; "
              "chown nobody mine/own.png; "
              // nobody's links; one of root's; one of daemon's, which is neither
              "for l in victim:private/victim new:private/new.png; do ln -s \"$PWD/${l#*:}\" "
              "shared/${l%%:*}.png; chown -h nobody shared/${l%%:*}.png; done; "
              "ln -s \"$PWD/private/open.png\" open/new.png; chown -h nobody open/new.png; "
              "ln -s \"$PWD/private/mine.png\" shared/root.png; "
              "ln -s \"$PWD/mine/own.png\" shared/nobodys.png; chown -h nobody shared/nobodys.png; "
              "ln -s \"$PWD/mine/own.png\" shared/folder-owners.png; "
              "ln -s \"$PWD/mine/own.png\" shared/daemons.png; chown -h daemon shared/daemons.png; "
              "printf 'day,month,year,name,maiden,period_month,period_year\\n"
              "15,6,1980,Ab Cd,Ef,3,2000\\n' > in.csv"),
          dir_.path());
    const QString asNobody = QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");

    struct Case {
        bool asRoot;
        const char* output;  // -o, or the batch's pattern when it holds {n}
        bool followed;
    };
    for (const Case c :
         {Case{true, "shared/victim.png", false},  // an existing file
          Case{true, "shared/new.png", false},     // a new one in root's folder
          Case{true, "shared/victim{n}.png", false},
          Case{true, "shared/root.png", true},  // root's own link
          Case{true, "open/new.png", true},     // not sticky: the kernel follows
          Case{false, "shared/daemons.png", false}, Case{false, "shared/nobodys.png", true},
          Case{false, "shared/folder-owners.png", true}}) {
        const QString output = QString::fromLatin1(c.output);
        const bool batch = output.contains(QLatin1String("{n}"));
        if (batch) {
            Shell(QStringLiteral("ln -s \"$PWD/private/victim\" shared/victim1.png && chown -h "
                                 "nobody shared/victim1.png"),
                  dir_.path());
        }
        const QString command =
            batch ? QStringLiteral("./tool --batch in.csv --today 2024-06-01 -o '%1'").arg(output)
                  : QStringLiteral("./tool %1 -o '%2'").arg(ShellRequest(), output);
        const ToolRun run = RunShell((c.asRoot ? QString() : asNobody) + command, dir_.path());
        const QString written = batch ? QString(output).replace(QLatin1String("{n}"), "1") : output;
        if (c.followed) {
            EXPECT_EQ(run.exitCode, 0) << c.output << ": " << run.err.constData();
            EXPECT_TRUE(QFileInfo(Path(written)).isSymLink()) << c.output;
            QFile file(QFileInfo(Path(written)).symLinkTarget());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.output;
            EXPECT_EQ(file.readAll(), chart_) << c.output;
            Shell(QStringLiteral("echo old > mine/own.png"), dir_.path());
        } else {
            EXPECT_EQ(run.exitCode, 1) << c.output;
            EXPECT_EQ(run.err, QStringLiteral(
                                   "biorhythm-render: %1Cannot create file %2: Permission denied\n")
                                   .arg(batch ? QStringLiteral("row 1: ") : QString(), written)
                                   .toUtf8())
                << c.output;
        }
    }
    EXPECT_EQ(Read("private/victim"), "secret\n");
    EXPECT_EQ(QDir(Path("private")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"mine.png", "open.png", "victim"}));
}

}  // namespace
