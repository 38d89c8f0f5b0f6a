// Staging, flushing and placing files: many threads replacing files at once, each file whole
// under its name or not at all, staged files that are dropped or meet a changed folder, and
// group commits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "output/files/file_writer.h"
#include "output/files/staged_file.h"
#include "tests/output/file_conditions.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

std::vector<unsigned char> ContentOf(int thread, int file, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(thread * 31 + file * 7 + static_cast<int>(i));
    }
    return bytes;
}

TEST(ReplaceFileContents, ThreadsWritingAtOnceEachGetTheirFilesWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    constexpr int kThreads = 12;
    constexpr int kFiles = 15;
    const auto pathOf = [&](int thread, int file) {
        return dir.filePath(
            QStringLiteral("%1/t%2-f%3.jpg").arg(file % 2 ? "a" : "b").arg(thread).arg(file));
    };
    // Some files exist already and are replaced.
    for (int thread = 0; thread < kThreads; thread += 3) {
        test::WriteFileBytes(pathOf(thread, 0), "old contents");
    }
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int file = 0; file < kFiles; ++file) {
                try {
                    ReplaceFileContents(pathOf(thread, file),
                                        ContentOf(thread, file, 1000 + 4000 * std::size_t(file)));
                } catch (const std::exception& e) {
                    failures[thread] = e.what();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int thread = 0; thread < kThreads; ++thread) {
        EXPECT_EQ(failures[thread], "") << "thread " << thread;
        for (int file = 0; file < kFiles; ++file) {
            EXPECT_EQ(test::ReadFileBytes(pathOf(thread, file)),
                      ContentOf(thread, file, 1000 + 4000 * std::size_t(file)))
                << pathOf(thread, file).toStdString();
        }
    }
    // Nothing but the files themselves: no temporary file is left.
    EXPECT_EQ(test::FolderEntries(dir.filePath("a")).size() +
                  test::FolderEntries(dir.filePath("b")).size(),
              std::size_t(kThreads * kFiles));
}

// Failures of some writers at once are theirs alone: the others' files land, the failed
// targets stay as they were, and no temporary file is left.
TEST(ReplaceFileContents, FailuresStayWithTheirWriters) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.png"));
    test::WriteFileBytes(kept, "old contents");
    const QString missing = dir.filePath(QStringLiteral("no/such/folder.png"));
    test::FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.ok());
    constexpr int kThreads = 8;
    std::vector<std::string> messages(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 10; ++round) {
                const QString good =
                    dir.filePath(QStringLiteral("good-%1-%2.png").arg(thread).arg(round));
                try {
                    switch (thread % 4) {
                        case 0:
                            ReplaceFileContents(kept, ContentOf(thread, round, 20000));
                            break;
                        case 1:
                            ReplaceFileContents(missing, ContentOf(thread, round, 10));
                            break;
                        default:
                            ReplaceFileContents(good, ContentOf(thread, round, 4000));
                            break;
                    }
                } catch (const std::exception& e) {
                    messages[thread] = e.what();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int thread = 0; thread < kThreads; ++thread) {
        const std::string expected = thread % 4 == 0 ? "Cannot write file " + kept.toStdString()
                                     : thread % 4 == 1
                                         ? "Cannot create file " + missing.toStdString()
                                         : "";
        EXPECT_EQ(messages[thread], expected) << "thread " << thread;
    }
    EXPECT_EQ(
        test::ReadFileBytes(kept),
        std::vector<unsigned char>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(test::FolderEntries(dir.path()).size(), 1u + 4 * 10) << "kept.png and the good ones";
}

TEST(StagedFile, DroppedBeforeItIsPlacedLeavesTheTargetAsItWas) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("chart.jpg"));
    test::WriteFileBytes(target, "old");
    {
        const std::vector<unsigned char> bytes = {'n', 'e', 'w'};
        StagedFile staged = StageFileContents(target, bytes);
        // A replacement has no name until it is placed: a file with no name, or where the file
        // system has no such files, bytes held until then.
        EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{"chart.jpg"});
        FlushStagedFile(staged);
    }
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{"chart.jpg"});
    EXPECT_EQ(test::ReadFileBytes(target), std::vector<unsigned char>({'o', 'l', 'd'}));
}

// A new name is staged as a file with no name where the file system has them: until it is placed
// the folder shows nothing, so a process that dies meanwhile leaves nothing behind.
TEST(StagedFile, ANewNameShowsNothingInTheFolderUntilItIsPlaced) {
    QTemporaryDir disk;
    QTemporaryDir memory(QStringLiteral("/dev/shm/staged-XXXXXX"));
    for (const QTemporaryDir* dir : {&disk, &memory}) {
        if (!dir->isValid()) {
            continue;
        }
        const QString target = dir->filePath(QStringLiteral("chart.jpg"));
        const std::vector<unsigned char> bytes = ContentOf(2, 3, 5000);
        StagedFile staged = StageFileContents(target, bytes);
        if (staged.state != StagedFile::State::Unnamed) {
            GTEST_SKIP() << "no files without a name in " << dir->path().toStdString();
        }
        EXPECT_TRUE(test::FolderEntries(dir->path()).isEmpty()) << dir->path().toStdString();
        FlushStagedFile(staged);
        PlaceStagedFile(staged);
        EXPECT_EQ(test::FolderEntries(dir->path()), QStringList{"chart.jpg"});
        EXPECT_EQ(test::ReadFileBytes(target), bytes);
    }
}

// A name that something else makes between the staging and the placing is treated as a file
// found at the staging would be: a file is replaced and keeps its mode, a folder is refused and
// kept; no temporary file is left either way.
TEST(StagedFile, ANameMadeMeanwhileIsReplacedOrRefusedAsAtTheStaging) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file.jpg"));
    const QString folder = dir.filePath(QStringLiteral("folder.jpg"));
    const std::vector<unsigned char> bytes = ContentOf(4, 5, 3000);
    StagedFile toFile = StageFileContents(file, bytes);
    StagedFile toFolder = StageFileContents(folder, bytes);
    test::WriteFileBytes(file, "made meanwhile");
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));

    FlushStagedFile(toFile);
    PlaceStagedFile(toFile);
    EXPECT_EQ(test::ReadFileBytes(file), bytes);
    struct stat status;
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    FlushStagedFile(toFolder);
    try {
        PlaceStagedFile(toFolder);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + folder.toStdString());
        EXPECT_EQ(e.reason(), QStringLiteral("Is a directory"));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(test::FolderEntries(dir.path()), (QStringList{"file.jpg", "folder.jpg"}));
}

// A group commit over two file systems (a disk and, where there is one, a folder in memory): each
// file takes its name whole, a file whose folder went away meanwhile fails alone with its
// message, and no temporary file is left anywhere.
TEST(CommitStagedFiles, EachFileOfAGroupLandsOrFailsAlone) {
    QTemporaryDir disk;
    QTemporaryDir memory(QStringLiteral("/dev/shm/commit-XXXXXX"));
    QStringList folders{disk.path()};
    if (memory.isValid()) {
        folders << memory.path();
    }
    ASSERT_TRUE(QDir(disk.path()).mkpath(QStringLiteral("gone")));
    const QString lost = disk.filePath(QStringLiteral("gone/lost.jpg"));
    std::vector<StagedFile> files;
    std::vector<QString> paths;
    for (int i = 0; i < 20; ++i) {
        const QString path =
            QDir(folders[i % folders.size()]).filePath(QStringLiteral("f%1.jpg").arg(i));
        if (i == 3) {
            test::WriteFileBytes(path, "old contents");  // replaced
        }
        files.push_back(StageFileContents(path, ContentOf(0, i, 3000 + 500 * std::size_t(i))));
        paths.push_back(path);
    }
    files.push_back(StageFileContents(lost, ContentOf(1, 1, 100)));
    // The folder goes, with the staged file in it, before the group is committed.
    ASSERT_TRUE(QDir(disk.filePath(QStringLiteral("gone"))).removeRecursively());

    const std::vector<std::optional<bio::Failure>> failures = CommitStagedFiles(files);
    ASSERT_EQ(failures.size(), files.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_FALSE(failures[i]) << paths[i].toStdString();
        EXPECT_EQ(test::ReadFileBytes(paths[i]), ContentOf(0, int(i), 3000 + 500 * i))
            << paths[i].toStdString();
    }
    ASSERT_TRUE(failures.back());
    // The message with the system's reason, as the tools report it.
    EXPECT_TRUE(failures.back()->text.startsWith(QStringLiteral("Cannot create file ") + lost +
                                                 QStringLiteral(": ")))
        << failures.back()->text.toStdString();
    files.clear();
    std::size_t entries = 0;
    for (const QString& folder : folders) {
        entries += test::FolderEntries(folder).size();
    }
    EXPECT_EQ(entries, paths.size()) << "the files themselves, no temporary one";
}

}  // namespace
// A broken order of calls stops the process rather than go on: a file placed before it was
// flushed could show a partial chart after a crash, and one placed twice would rename whatever
// now has its temporary name.
TEST(StagedFileDeathTest, CallsOutOfOrderStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("chart.jpg"));
    const std::vector<unsigned char> bytes = ContentOf(1, 2, 100);
    const auto stagedOnDisk = [&] {
        StagedFile staged = StageFileContents(target, bytes);
        if (staged.state != StagedFile::State::Unnamed) {
            std::abort();  // held in memory: placing it unflushed is its order
        }
        return staged;
    };
    EXPECT_DEATH(
        {
            StagedFile staged = stagedOnDisk();
            PlaceStagedFile(staged);
        },
        "PlaceStagedFile: a staged file in state 1");
    EXPECT_DEATH(
        {
            StagedFile staged = stagedOnDisk();
            FlushStagedFile(staged);
            PlaceStagedFile(staged);
            PlaceStagedFile(staged);
        },
        "PlaceStagedFile: a staged file in state 3");
    EXPECT_DEATH(
        {
            StagedFile staged = stagedOnDisk();
            FlushStagedFile(staged);
            FlushStagedFile(staged);
        },
        "FlushStagedFile: a staged file in state 2");
}

}  // namespace bio
