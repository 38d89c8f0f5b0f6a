// Saving a chart file, in every format, through the one file writer: creating, replacing, and
// every way it can fail without harming what was there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <tuple>

#include "output/chart_file.h"
#include "tests/output/file_conditions.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/pdf_bytes.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

using test::FolderEntries;
using test::LinkStatOf;
using test::ModeOf;
using test::StatOf;

struct FormatCase {
    const char* name;
    ChartFileFormat format;
    const char* extension;
};

// Well below the size of any encoded chart; checked by the short-write case.
constexpr rlim_t kSizeLimit = 4096;

// One folder and one format.
class Scene {
  public:
    explicit Scene(const FormatCase& format) : format_(format) {}

    bool Valid() const { return dir_.isValid(); }
    QString Folder() const { return dir_.path(); }
    QString Name(const char* stem) const {
        return QString::fromUtf8(stem) + QLatin1Char('.') + QLatin1String(format_.extension);
    }
    QString Path(const char* stem) const { return dir_.filePath(Name(stem)); }
    QString PathOfName(const QString& name) const { return dir_.filePath(name); }

    // The text of the error SaveChartFile throws, or "(no error)".
    std::string ErrorOfSave(const QString& path) const {
        try {
            SaveChartFile(chart_, path, format_.format);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }
    void Save(const QString& path) const { SaveChartFile(chart_, path, format_.format); }

    std::vector<unsigned char> Encoded() const { return EncodeChart(chart_, format_.format); }

    // Whether the file holds exactly what the encoder gives; a PDF's creation date may differ.
    void ExpectHoldsTheChart(const QString& path) const {
        EXPECT_EQ(test::WithoutCreationDate(test::ReadFileBytes(path)),
                  test::WithoutCreationDate(Encoded()))
            << path.toStdString();
    }

  private:
    FormatCase format_;
    QTemporaryDir dir_;
    QImage chart_ = test::MakeChartLikeImage();
};

std::string Cannot(const char* what, const QString& path) {
    return std::string("Cannot ") + what + " file " + path.toStdString();
}

std::string ContentOf(const QString& path) {
    const std::vector<unsigned char> bytes = test::ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

QByteArray OsPath(const QString& path) {
    return QFile::encodeName(path);
}

QString LinkText(const QString& link) {
    return QFileInfo(link).symLinkTarget();
}

void MakeNullDevice(const QString& path) {
    // The same device as /dev/null, without touching the real one.
    ASSERT_EQ(mknod(OsPath(path).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
}

void ExpectNullDevice(const QString& path) {
    const struct stat info = LinkStatOf(path);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << path.toStdString() << " is no device any more";
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
}

// --- The situations -------------------------------------------------------------------------

void CreatesANewFileHoldingTheChart(const Scene& s) {
    const test::ScopedUmask mask(027);
    const QString path = s.Path("chart");
    s.Save(path);
    s.ExpectHoldsTheChart(path);
    EXPECT_EQ(ModeOf(path), mode_t{0640});
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{s.Name("chart")});
}

void ReplacesAnExistingFileKeepingItsMode(const Scene& s) {
    const QString path = s.Path("chart");
    test::WriteFileBytes(path, QByteArray(300000, 'x'));  // longer than the new content
    ASSERT_EQ(chmod(OsPath(path).constData(), 0604), 0);
    s.Save(path);
    s.ExpectHoldsTheChart(path);
    EXPECT_EQ(ModeOf(path), mode_t{0604});
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{s.Name("chart")});
}

void KeepsTheOwnerOfAReplacedFile(const Scene& s) {
    const QString path = s.Path("chart");
    test::WriteFileBytes(path, "old content");
    ASSERT_EQ(chown(OsPath(path).constData(), 1234, 5678), 0);
    // Set after the change of owner, which clears the set-group-ID bit.
    ASSERT_EQ(chmod(OsPath(path).constData(), 02640), 0);
    s.Save(path);
    s.ExpectHoldsTheChart(path);
    const struct stat info = StatOf(path);
    EXPECT_EQ(info.st_uid, uid_t{1234});
    EXPECT_EQ(info.st_gid, gid_t{5678});
    EXPECT_EQ(info.st_mode & 07777, mode_t{02640});
}

void SavesUnderTheLongestFileName(const Scene& s) {
    const QString name = s.Name(std::string(251, 'a').c_str());
    ASSERT_EQ(OsPath(name).size(), 255);  // NAME_MAX
    s.Save(s.PathOfName(name));
    s.ExpectHoldsTheChart(s.PathOfName(name));
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{name});
}

void ReplacesTheFileALinkNames(const Scene& s) {
    const QString real = s.Path("real");
    const QString link = s.Path("link");
    test::WriteFileBytes(real, "old content");
    ASSERT_TRUE(QFile::link(real, link));
    s.Save(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(LinkText(link), real);
    s.ExpectHoldsTheChart(real);
    EXPECT_EQ(FolderEntries(s.Folder()), (QStringList{s.Name("link"), s.Name("real")}));
}

void FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile(const Scene& s) {
    ASSERT_GT(s.Encoded().size(), kSizeLimit) << "the limit would not stop this write";
    const QString existing = s.Path("chart");
    const QString fresh = s.Path("fresh");
    const QByteArray old = QByteArray("old content\0\xff", 13).repeated(100);
    test::WriteFileBytes(existing, old);
    std::string existing_error;
    std::string fresh_error;
    {
        const test::FileSizeLimit limit(kSizeLimit);
        ASSERT_TRUE(limit.ok());
        existing_error = s.ErrorOfSave(existing);
        fresh_error = s.ErrorOfSave(fresh);
    }
    EXPECT_EQ(existing_error, Cannot("write", existing));
    EXPECT_EQ(fresh_error, Cannot("write", fresh));
    EXPECT_EQ(test::ReadFileBytes(existing), std::vector<unsigned char>(old.begin(), old.end()));
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{s.Name("chart")})
        << "no temporary file may stay behind";
}

void RefusesADeviceAndKeepsIt(const Scene& s) {
    const QString device = s.Path("dev");
    MakeNullDevice(device);
    EXPECT_EQ(s.ErrorOfSave(device), Cannot("create", device));
    ExpectNullDevice(device);
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{s.Name("dev")});
}

void RefusesADeviceBehindALinkAndKeepsBoth(const Scene& s) {
    const QString device = s.PathOfName(QStringLiteral("null"));
    const QString link = s.Path("dev");
    MakeNullDevice(device);
    ASSERT_TRUE(QFile::link(device, link));
    EXPECT_EQ(s.ErrorOfSave(link), Cannot("create", link));
    ExpectNullDevice(device);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(LinkText(link), device);
    EXPECT_EQ(FolderEntries(s.Folder()), (QStringList{s.Name("dev"), QStringLiteral("null")}));
}

void RefusesAFifoAlsoBehindALink(const Scene& s) {
    const QString fifo = s.Path("pipe");
    const QString link = s.Path("link");
    ASSERT_EQ(mkfifo(OsPath(fifo).constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    EXPECT_EQ(s.ErrorOfSave(fifo), Cannot("create", fifo));
    EXPECT_EQ(s.ErrorOfSave(link), Cannot("create", link));
    EXPECT_TRUE(S_ISFIFO(LinkStatOf(fifo).st_mode));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FolderEntries(s.Folder()), (QStringList{s.Name("link"), s.Name("pipe")}));
}

void RefusesAFolderOfThatNameAlsoBehindALink(const Scene& s) {
    const QString folder = s.Path("folder");
    const QString link = s.Path("link");
    ASSERT_TRUE(QDir(s.Folder()).mkdir(s.Name("folder")));
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_EQ(s.ErrorOfSave(folder), Cannot("create", folder));
    EXPECT_EQ(s.ErrorOfSave(link), Cannot("create", link));
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FolderEntries(s.Folder()), (QStringList{s.Name("folder"), s.Name("link")}));
}

void MissingFolderCreatesNothing(const Scene& s) {
    const QString path = s.PathOfName(QStringLiteral("missing/") + s.Name("chart"));
    const QString underFile = s.PathOfName(QStringLiteral("file.txt/") + s.Name("chart"));
    // A folder that is there, then one that is not.
    const QString throughDots = s.PathOfName(QStringLiteral("real/../missing/") + s.Name("chart"));
    test::WriteFileBytes(s.PathOfName(QStringLiteral("file.txt")), "plain text");
    ASSERT_TRUE(QDir(s.Folder()).mkdir(QStringLiteral("real")));
    EXPECT_EQ(s.ErrorOfSave(path), Cannot("create", path));
    EXPECT_EQ(s.ErrorOfSave(underFile), Cannot("create", underFile));
    EXPECT_EQ(s.ErrorOfSave(throughDots), Cannot("create", throughDots));
    EXPECT_EQ(ContentOf(s.PathOfName(QStringLiteral("file.txt"))), "plain text");
    EXPECT_TRUE(FolderEntries(s.PathOfName(QStringLiteral("real"))).isEmpty());
    EXPECT_EQ(FolderEntries(s.Folder()),
              (QStringList{QStringLiteral("file.txt"), QStringLiteral("real")}));
}

void RefusesAReadOnlyFileAndKeepsIt(const Scene& s) {
    const QString path = s.Path("chart");
    test::WriteFileBytes(path, "old content");
    ASSERT_EQ(chmod(OsPath(path).constData(), 0444), 0);
    // Only the file's own mode stands in the way: anyone may write the folder.
    ASSERT_EQ(chmod(OsPath(s.Folder()).constData(), 0777), 0);
    std::string error;
    {
        const test::ScopedOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        error = s.ErrorOfSave(path);
    }
    EXPECT_EQ(error, Cannot("create", path));
    EXPECT_EQ(ContentOf(path), "old content");
    EXPECT_EQ(ModeOf(path), mode_t{0444});
    EXPECT_EQ(FolderEntries(s.Folder()), QStringList{s.Name("chart")});
}

void FolderWithoutWriteAccessCreatesNothing(const Scene& s) {
    const QString locked = s.PathOfName(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(s.Folder()).mkdir(QStringLiteral("locked")));
    const QString existing = locked + QLatin1Char('/') + s.Name("chart");
    const QString fresh = locked + QLatin1Char('/') + s.Name("fresh");
    test::WriteFileBytes(existing, "old content");
    ASSERT_EQ(chmod(OsPath(existing).constData(), 0666), 0);  // the file itself is writable
    ASSERT_EQ(chmod(OsPath(locked).constData(), 0555), 0);
    ASSERT_EQ(chmod(OsPath(s.Folder()).constData(), 0755), 0);
    std::string existing_error;
    std::string fresh_error;
    {
        const test::ScopedOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        existing_error = s.ErrorOfSave(existing);
        fresh_error = s.ErrorOfSave(fresh);
    }
    EXPECT_EQ(existing_error, Cannot("create", existing));
    EXPECT_EQ(fresh_error, Cannot("create", fresh));
    EXPECT_EQ(ContentOf(existing), "old content");
    EXPECT_EQ(FolderEntries(locked), QStringList{s.Name("chart")});
    chmod(OsPath(locked).constData(), 0755);  // so the folder can be removed
}

// --- The table ------------------------------------------------------------------------------

enum class Needs { Anyone, Root };

struct Situation {
    const char* name;
    Needs needs;
    void (*check)(const Scene&);
};

const Situation kSituations[] = {
    {"NewFile", Needs::Anyone, CreatesANewFileHoldingTheChart},
    {"ExistingFile", Needs::Anyone, ReplacesAnExistingFileKeepingItsMode},
    {"OtherOwner", Needs::Root, KeepsTheOwnerOfAReplacedFile},
    {"LongestName", Needs::Anyone, SavesUnderTheLongestFileName},
    {"LinkToFile", Needs::Anyone, ReplacesTheFileALinkNames},
    {"ShortWrite", Needs::Anyone, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile},
    {"Device", Needs::Root, RefusesADeviceAndKeepsIt},
    {"LinkToDevice", Needs::Root, RefusesADeviceBehindALinkAndKeepsBoth},
    {"Fifo", Needs::Anyone, RefusesAFifoAlsoBehindALink},
    {"Folder", Needs::Anyone, RefusesAFolderOfThatNameAlsoBehindALink},
    {"MissingFolder", Needs::Anyone, MissingFolderCreatesNothing},
    {"ReadOnlyFile", Needs::Anyone, RefusesAReadOnlyFileAndKeepsIt},
    {"LockedFolder", Needs::Anyone, FolderWithoutWriteAccessCreatesNothing},
};

const FormatCase kFormats[] = {
    {"Png", ChartFileFormat::Png, "png"},
    {"Jpeg", ChartFileFormat::Jpeg, "jpg"},
    {"Pdf", ChartFileFormat::Pdf, "pdf"},
};

void PrintTo(const Situation& situation, std::ostream* os) {
    *os << situation.name;
}

void PrintTo(const FormatCase& format, std::ostream* os) {
    *os << format.name;
}

class ChartFileSave : public testing::TestWithParam<std::tuple<Situation, FormatCase>> {};

TEST_P(ChartFileSave, LeavesTheTargetWholeOrAsItWas) {
    const auto& [situation, format] = GetParam();
    if (situation.needs == Needs::Root && geteuid() != 0) {
        GTEST_SKIP() << "only root may make devices and give files away";
    }
    const Scene scene(format);
    ASSERT_TRUE(scene.Valid());
    situation.check(scene);
}

INSTANTIATE_TEST_SUITE_P(
    SituationsAndFormats, ChartFileSave,
    testing::Combine(testing::ValuesIn(kSituations), testing::ValuesIn(kFormats)),
    [](const testing::TestParamInfo<std::tuple<Situation, FormatCase>>& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

}  // namespace
}  // namespace bio
