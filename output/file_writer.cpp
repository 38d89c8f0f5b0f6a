#include "file_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace bio {

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(path).toStdString());
}

[[noreturn]] void ThrowCannotWrite(const QString& path) {
    throw std::runtime_error(QStringLiteral("Cannot write file %1").arg(path).toStdString());
}

QByteArray FolderOf(const QByteArray& osPath) {
    const qsizetype slash = osPath.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return osPath.left(slash);
}

// The text of the link `link`, which may be longer than any buffer guessed from its stat.
bool ReadLink(const QByteArray& link, QByteArray& text) {
    for (qsizetype size = 256; size <= 65536; size *= 2) {
        text.resize(size);
        const ssize_t length = readlink(link.constData(), text.data(), size_t(size));
        if (length < 0) {
            return false;
        }
        if (length < size) {
            text.truncate(length);
            return true;
        }
    }
    return false;
}

// Follows symbolic links to the name of the file they lead to, which need not exist yet (an
// ordinary create through a dangling link makes that file too). Relative links count from the
// folder holding the link.
QByteArray ResolveTarget(const QByteArray& osPath, const QString& path) {
    QByteArray target = osPath;
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (lstat(target.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target;
        }
        QByteArray text;
        if (hops == kMaxLinkHops || !ReadLink(target, text) || text.isEmpty()) {
            ThrowCannotCreate(path);
        }
        target = text.startsWith('/') ? text : FolderOf(target) + '/' + text;
    }
}

struct TempFile {
    QByteArray name;
    int fd = -1;
};

// O_EXCL on a fresh random name: never clobbers anything, and the kernel applies the umask to
// 0666 exactly as for an ordinary create. The name does not grow with the target's, so the
// longest file name the folder allows still leaves room for it.
TempFile CreateTempBeside(const QByteArray& target, const QString& path) {
    const QByteArray folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempFile temp;
        temp.name = folder + "/.bio-" +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        temp.fd = open(temp.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd >= 0) {
            return temp;
        }
        if (errno != EEXIST && errno != EINTR) {
            break;
        }
    }
    ThrowCannotCreate(path);
}

// Gives the temporary file the owner and mode of the file it replaces; false if that fails.
bool TakeOverOwnerAndMode(int fd, const struct stat& existing) {
    struct stat temp;
    if (fstat(fd, &temp) != 0) {
        return false;
    }
    if (temp.st_uid != existing.st_uid || temp.st_gid != existing.st_gid) {
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            if (geteuid() == 0) {
                return false;
            }
            // Only root may hand a file to another user; the group is still worth keeping when
            // the writer belongs to it.
            [[maybe_unused]] const int ignored = fchown(fd, uid_t(-1), existing.st_gid);
        }
    }
    // After the change of owner, which clears the set-user-ID and set-group-ID bits.
    return fchmod(fd, existing.st_mode & 07777) == 0;
}

bool WaitUntilWritable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        const int ready = poll(&entry, 1, -1);
        if (ready > 0) {
            return (entry.revents & (POLLERR | POLLNVAL)) == 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool WriteAll(int fd, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path(std::move(other.path)),
      target(std::move(other.target)),
      tempName(std::move(other.tempName)),
      fd(std::exchange(other.fd, -1)) {
    other.tempName.clear();
}

StagedFile::~StagedFile() {
    if (fd >= 0) {
        close(fd);
    }
    if (!tempName.isEmpty()) {
        unlink(tempName.constData());
    }
}

QByteArray StagedFile::Folder() const {
    return FolderOf(target);
}

StagedFile StageFileContents(const QString& path, std::span<const unsigned char> bytes) {
    const QByteArray osPath = QFile::encodeName(path);
    // A NUL would silently cut the name the system sees.
    if (osPath.isEmpty() || osPath.contains('\0')) {
        ThrowCannotCreate(path);
    }
    StagedFile staged;
    staged.path = path;
    staged.target = ResolveTarget(osPath, path);
    const QByteArray& target = staged.target;

    struct stat existing;
    const bool exists = lstat(target.constData(), &existing) == 0;
    if (exists) {
        // Rename would happily replace a device or a file we may not write; an ordinary create
        // would write into the device or fail.
        if (!S_ISREG(existing.st_mode) ||
            faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
            ThrowCannotCreate(path);
        }
    } else if (errno != ENOENT) {
        ThrowCannotCreate(path);
    }

    TempFile temp = CreateTempBeside(target, path);
    staged.tempName = temp.name;
    staged.fd = temp.fd;
    if (exists && !TakeOverOwnerAndMode(temp.fd, existing)) {
        ThrowCannotCreate(path);
    }
    if (!WriteAll(temp.fd, bytes)) {
        ThrowCannotWrite(path);
    }
    // Starts the write-back now without waiting for it, so that the flush of a group finds
    // most of its files on their way to the disk already.
    sync_file_range(temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return staged;
}

void FlushStagedFile(StagedFile& file) {
    const bool flushed = fsync(file.fd) == 0;
    const bool closed = close(std::exchange(file.fd, -1)) == 0;
    if (!flushed || !closed) {
        ThrowCannotWrite(file.path);
    }
}

void PlaceStagedFile(StagedFile& file) {
    if (rename(file.tempName.constData(), file.target.constData()) != 0) {
        ThrowCannotCreate(file.path);
    }
    file.tempName.clear();
}

void SyncFolder(const QByteArray& folder) {
    // Makes the renames themselves durable; a failure here does not undo a complete file.
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void ReplaceFileContents(const QString& path, std::span<const unsigned char> bytes) {
    StagedFile file = StageFileContents(path, bytes);
    FlushStagedFile(file);
    PlaceStagedFile(file);
    SyncFolder(file.Folder());
}

void WriteToStandardOutput(std::span<const unsigned char> bytes) {
    if (!WriteAll(STDOUT_FILENO, bytes)) {
        throw std::runtime_error("Cannot write standard output");
    }
}

}  // namespace bio
