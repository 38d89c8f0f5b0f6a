// The file writer beyond what every format shares: how links and odd names are followed, and
// writing standard output completely or not at all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "output/files/file_writer.h"
#include "output/files/name_target.h"
#include "output/files/staged_file.h"
#include "output/files/temporary_files.h"
#include "tests/output/file_conditions.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

const std::vector<unsigned char> kContent = {'n', 'e', 'w', 0, 0xff, '\n'};

std::string ErrorOfReplace(const QString& path) {
    try {
        ReplaceFileContents(path, kContent);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

std::string CannotCreate(const QString& path) {
    return "Cannot create file " + path.toStdString();
}

// The raw names in a folder, as the system stores them.
std::vector<std::string> RawEntries(const QString& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        ADD_FAILURE() << "cannot list " << folder.toStdString();
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileWriter, LinkWhoseFileDoesNotExistYetCreatesThatFile) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_EQ(symlink("later.png", QFile::encodeName(link).constData()), 0);
    ReplaceFileContents(link, kContent);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::ReadFileBytes(dir.filePath(QStringLiteral("later.png"))), kContent);
}

TEST(FileWriter, ChainOfRelativeLinksCountsEachFromItsOwnFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    test::WriteFileBytes(dir.filePath(QStringLiteral("a/b/real.pdf")), "old");
    // top.pdf -> a/hop.pdf -> b/real.pdf, which is a/b/real.pdf, not b/real.pdf from the top.
    ASSERT_EQ(symlink("b/real.pdf", QFile::encodeName(dir.filePath("a/hop.pdf")).constData()), 0);
    ASSERT_EQ(symlink("a/hop.pdf", QFile::encodeName(dir.filePath("top.pdf")).constData()), 0);
    ReplaceFileContents(dir.filePath(QStringLiteral("top.pdf")), kContent);
    EXPECT_EQ(test::ReadFileBytes(dir.filePath(QStringLiteral("a/b/real.pdf"))), kContent);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("top.pdf"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/hop.pdf"))).isSymLink());
    EXPECT_EQ(test::FolderEntries(dir.filePath(QStringLiteral("a/b"))),
              QStringList{QStringLiteral("real.pdf")});
}

TEST(FileWriter, LinkLoopCannotCreateAndKeepsTheLinks) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.png"));
    ASSERT_EQ(symlink("second.png", QFile::encodeName(first).constData()), 0);
    ASSERT_EQ(symlink("first.png", QFile::encodeName(dir.filePath("second.png")).constData()), 0);
    EXPECT_EQ(ErrorOfReplace(first), CannotCreate(first));
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (QStringList{QStringLiteral("first.png"), QStringLiteral("second.png")}));
}

TEST(FileWriter, NameReachesTheSystemByteForByte) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("graf \u017eivota 100%.png");
    ReplaceFileContents(dir.filePath(name), kContent);
    EXPECT_EQ(RawEntries(dir.path()),
              std::vector<std::string>{QFile::encodeName(name).toStdString()});
    EXPECT_EQ(test::ReadFileBytes(dir.filePath(name)), kContent);
}

TEST(FileWriter, EmptyNameAndNameWithANulCannotCreate) {
    QTemporaryDir dir;
    const QString withNul = dir.filePath(QStringLiteral("chart")) + QChar(0) + ".png";
    EXPECT_EQ(ErrorOfReplace(QString()), "Cannot create file ");
    // The message carries the name as given; as a C string it ends at the NUL.
    EXPECT_EQ(ErrorOfReplace(withNul), CannotCreate(withNul).c_str());
    EXPECT_TRUE(test::FolderEntries(dir.path()).isEmpty());
}

// /dev/fd/N and its spellings name a descriptor, not a file: renaming over the link's target
// would replace the file the descriptor came from (or make "NAME (deleted)"). The window refuses
// them; the command-line tool writes through the descriptor instead.
TEST(FileWriter, DescriptorNamesAreNeverReplaced) {
    QTemporaryDir dir;
    const QString opened = dir.filePath(QStringLiteral("opened.png"));
    test::WriteFileBytes(opened, "old content");
    const int fd = open(QFile::encodeName(opened).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QString number = QString::number(fd);
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/") + number, link));
    for (const QString& name :
         {QStringLiteral("/dev/fd/") + number, QStringLiteral("/proc/self/fd/") + number,
          QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(fd), link}) {
        try {
            ReplaceFileContents(name, kContent);
            ADD_FAILURE() << name.toStdString() << " was replaced";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.what(), CannotCreate(name));
            EXPECT_EQ(e.reason(),
                      QStringLiteral("it names the open descriptor %1, not a file").arg(fd));
        }
    }
    close(fd);
    const QByteArray old("old content");
    EXPECT_EQ(test::ReadFileBytes(opened), std::vector<unsigned char>(old.begin(), old.end()));
    EXPECT_EQ(test::FolderEntries(dir.path()),
              (QStringList{QStringLiteral("link.png"), QStringLiteral("opened.png")}));
}

// The reason the command-line tool adds; the message itself stays the window's.
TEST(FileWriter, TooManyOpenFilesIsTheReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.png"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Read only once the limit is lifted: the sanitizers' checks of the call need descriptors.
    std::exception_ptr error;
    try {
        ReplaceFileContents(path, kContent);
    } catch (...) {
        error = std::current_exception();
    }
    setrlimit(RLIMIT_NOFILE, &old);
    std::string what;
    QString reason;
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const FileWriteError& e) {
        what = e.what();
        reason = e.reason();
    }
    EXPECT_EQ(what, CannotCreate(path));
    EXPECT_EQ(reason, QStringLiteral("Too many open files"));
    EXPECT_TRUE(test::FolderEntries(dir.path()).isEmpty());
}

TEST(FileWriter, DescriptorThatRefusesTheBytesThrowsWithTheReason) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    try {
        WriteToDescriptor(full, QStringLiteral("/dev/fd/9"), kContent);
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_STREQ(e.what(), "Cannot write file /dev/fd/9");
        EXPECT_EQ(e.reason(), QStringLiteral("No space left on device"));
    }
    close(full);
}

TEST(FileWriter, NothingToWriteLeavesAnEmptyFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.png"));
    test::WriteFileBytes(path, "old content");
    ReplaceFileContents(path, {});
    EXPECT_TRUE(test::ReadFileBytes(path).empty());
}

// --- Standard output ------------------------------------------------------------------------

// Points file descriptor 1 at `fd` for the life of the object; the test's own printing is
// flushed before and after.
class ScopedStandardOutput {
  public:
    explicit ScopedStandardOutput(int fd) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        ok_ = saved_ >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
    }
    ~ScopedStandardOutput() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    ScopedStandardOutput(const ScopedStandardOutput&) = delete;
    ScopedStandardOutput& operator=(const ScopedStandardOutput&) = delete;
    bool ok() const { return ok_; }

  private:
    int saved_ = -1;
    bool ok_ = false;
};

class ScopedIgnoredSignal {
  public:
    explicit ScopedIgnoredSignal(int signal) : signal_(signal) {
        old_ = std::signal(signal, SIG_IGN);
    }
    ~ScopedIgnoredSignal() { std::signal(signal_, old_); }
    ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
    ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

  private:
    int signal_;
    void (*old_)(int) = nullptr;
};

// Many times a pipe's buffer, so the writer must wait for the reader again and again.
std::vector<unsigned char> LargeContent() {
    std::vector<unsigned char> bytes(4 << 20);
    std::mt19937 random(12345);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

std::string ErrorOfStandardOutput(std::span<const unsigned char> bytes) {
    try {
        WriteToStandardOutput(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

class StandardOutputToPipe : public testing::TestWithParam<bool> {};

TEST_P(StandardOutputToPipe, ReaderGetsEveryByteInOrder) {
    const bool nonBlocking = GetParam();
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    if (nonBlocking) {
        ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    }
    const int capacity = fcntl(ends[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::vector<unsigned char> received;
    std::thread reader([&] {
        // Reads only once the pipe is full, so the writer surely meets a full pipe: it blocks,
        // or, when non-blocking, is told to try again later. A writer that gave up before
        // closes its end, and the reader stops waiting.
        for (;;) {
            int queued = 0;
            pollfd entry{ends[0], POLLIN, 0};
            if (ioctl(ends[0], FIONREAD, &queued) != 0 || queued >= capacity ||
                (poll(&entry, 1, 0) > 0 && (entry.revents & POLLHUP) != 0)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        unsigned char chunk[4096];
        for (;;) {
            const ssize_t got = read(ends[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            received.insert(received.end(), chunk, chunk + got);
        }
    });
    const std::vector<unsigned char> content = LargeContent();
    std::string error;
    {
        const ScopedStandardOutput out(ends[1]);
        if (out.ok()) {
            error = ErrorOfStandardOutput(content);
        }
    }
    close(ends[1]);  // the last write end: the reader sees the end of the data
    reader.join();
    close(ends[0]);
    EXPECT_EQ(error, "(no error)");
    EXPECT_EQ(received.size(), content.size());
    EXPECT_TRUE(received == content) << "the bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Modes, StandardOutputToPipe, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "NonBlocking" : "Blocking";
                         });

TEST(StandardOutput, FullDiskThrows) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::string error;
    {
        const ScopedStandardOutput out(full);
        ASSERT_TRUE(out.ok());
        error = ErrorOfStandardOutput(kContent);
    }
    close(full);
    EXPECT_EQ(error, "Cannot write standard output");
}

TEST(StandardOutput, PipeWithoutReaderThrowsWhenSigpipeIsIgnored) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    std::string error;
    {
        const ScopedIgnoredSignal ignored(SIGPIPE);
        const ScopedStandardOutput out(ends[1]);
        ASSERT_TRUE(out.ok());
        error = ErrorOfStandardOutput(kContent);
    }
    close(ends[1]);
    EXPECT_EQ(error, "Cannot write standard output");
}

TEST(StandardOutput, WriteStoppedPartWayThrowsAfterWritingWhatFitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    const int file =
        open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const std::vector<unsigned char> content = LargeContent();
    std::string error;
    {
        const ScopedStandardOutput out(file);
        ASSERT_TRUE(out.ok());
        const test::FileSizeLimit limit(10000);
        ASSERT_TRUE(limit.ok());
        error = ErrorOfStandardOutput(content);
    }
    close(file);
    EXPECT_EQ(error, "Cannot write standard output");
    EXPECT_EQ(test::ReadFileBytes(path),
              std::vector<unsigned char>(content.begin(), content.begin() + 10000));
}

}  // namespace
}  // namespace bio
