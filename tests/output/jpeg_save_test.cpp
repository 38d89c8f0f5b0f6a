// Saving to disk: creating, replacing, and every way it can fail without harming what was there.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/file_conditions.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

using test::FileSizeLimit;
using test::ModeOf;
using test::ScopedUmask;

std::string ErrorOfSave(const QString& path) {
    try {
        SaveChartFile(test::MakeChartLikeImage(), path, ChartFileFormat::Jpeg);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

std::string Cannot(const char* what, const QString& path) {
    return std::string("Cannot ") + what + " file " + path.toStdString();
}

std::string ContentOf(const QString& path) {
    const std::vector<unsigned char> bytes = test::ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(JpegSave, NewFileHoldsTheEncodedChartWithTheUsualMode) {
    QTemporaryDir dir;
    const ScopedUmask mask(027);
    const QString path = dir.filePath(QStringLiteral("chart.jpg"));
    SaveChartFile(test::MakeChartLikeImage(), path, ChartFileFormat::Jpeg);
    EXPECT_EQ(test::ReadFileBytes(path), EncodeChartJpeg(test::MakeChartLikeImage()));
    EXPECT_EQ(ModeOf(path), mode_t{0640});
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{QStringLiteral("chart.jpg")});
}

TEST(JpegSave, ReplacesAnExistingFileKeepingItsMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.jpg"));
    test::WriteFileBytes(path, QByteArray(200000, 'x'));  // longer than the new content
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0604), 0);
    SaveChartFile(test::MakeChartLikeImage(), path, ChartFileFormat::Jpeg);
    EXPECT_EQ(test::ReadFileBytes(path), EncodeChartJpeg(test::MakeChartLikeImage()));
    EXPECT_EQ(ModeOf(path), mode_t{0604});
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{QStringLiteral("chart.jpg")});
}

TEST(JpegSave, LongestFileNameStillSaves) {
    QTemporaryDir dir;
    const QString name = QString(251, QLatin1Char('a')) + QStringLiteral(".jpg");  // NAME_MAX
    SaveChartFile(test::MakeChartLikeImage(), dir.filePath(name), ChartFileFormat::Jpeg);
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{name});
}

TEST(JpegSave, ThroughASymbolicLinkReplacesTheFileItNames) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.jpg"));
    const QString link = dir.filePath(QStringLiteral("link.jpg"));
    test::WriteFileBytes(real, "old content");
    ASSERT_TRUE(QFile::link(real, link));
    SaveChartFile(test::MakeChartLikeImage(), link, ChartFileFormat::Jpeg);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::ReadFileBytes(real), EncodeChartJpeg(test::MakeChartLikeImage()));
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (QStringList{QStringLiteral("link.jpg"), QStringLiteral("real.jpg")}));
}

TEST(JpegSave, MissingFolderCannotCreateAndCreatesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/chart.jpg"));
    EXPECT_EQ(ErrorOfSave(path), Cannot("create", path));
    EXPECT_TRUE(test::FolderEntries(dir.path()).isEmpty());
}

// Cases that fail for root as well.
TEST(JpegSave, UnusableTargetsCannotCreateAndStayAsTheyWere) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    test::WriteFileBytes(dir.filePath(QStringLiteral("file.txt")), "plain text");
    for (const char* name : {"folder.jpg", "file.txt/x.jpg", "folder.jpg/../missing/x.jpg"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_EQ(ErrorOfSave(path), Cannot("create", path));
    }
    EXPECT_TRUE(test::FolderEntries(dir.filePath(QStringLiteral("folder.jpg"))).isEmpty());
    EXPECT_EQ(ContentOf(dir.filePath(QStringLiteral("file.txt"))), "plain text");
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (QStringList{QStringLiteral("file.txt"), QStringLiteral("folder.jpg")}));
}

TEST(JpegSave, ReadOnlyFileCannotCreateAndIsKept) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may replace a read-only file; the permission bits stop no one";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.jpg"));
    test::WriteFileBytes(path, "old content");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_EQ(ErrorOfSave(path), Cannot("create", path));
    EXPECT_EQ(ContentOf(path), "old content");
    EXPECT_EQ(ModeOf(path), mode_t{0444});
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{QStringLiteral("chart.jpg")});
}

TEST(JpegSave, FolderWithoutWriteAccessCannotCreate) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder; the permission bits stop no one";
    }
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    test::WriteFileBytes(locked + QStringLiteral("/chart.jpg"), "old content");
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const QString fresh = locked + QStringLiteral("/fresh.jpg");
    const QString existing = locked + QStringLiteral("/chart.jpg");
    EXPECT_EQ(ErrorOfSave(fresh), Cannot("create", fresh));
    EXPECT_EQ(ErrorOfSave(existing), Cannot("create", existing));
    EXPECT_EQ(ContentOf(existing), "old content");
    EXPECT_EQ(test::FolderEntries(locked), QStringList{QStringLiteral("chart.jpg")});
    chmod(QFile::encodeName(locked).constData(), 0755);
}

TEST(JpegSave, FailedWriteCannotWriteAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("chart.jpg"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.jpg"));
    test::WriteFileBytes(existing, "old content");
    std::string existing_error;
    std::string fresh_error;
    {
        const FileSizeLimit limit(4096);  // well below the size of an encoded chart
        ASSERT_TRUE(limit.ok());
        existing_error = ErrorOfSave(existing);
        fresh_error = ErrorOfSave(fresh);
    }
    EXPECT_EQ(existing_error, Cannot("write", existing));
    EXPECT_EQ(fresh_error, Cannot("write", fresh));
    EXPECT_EQ(ContentOf(existing), "old content");
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{QStringLiteral("chart.jpg")})
        << "no temporary file may stay behind";
}

}  // namespace
}  // namespace bio
