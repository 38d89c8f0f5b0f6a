#include "jpeg_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <stdexcept>

namespace bio {

namespace {

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(path).toStdString());
}

[[noreturn]] void ThrowCannotWrite(const QString& path) {
    throw std::runtime_error(QStringLiteral("Cannot write file %1").arg(path).toStdString());
}

QByteArray FolderOf(const QByteArray& os_path) {
    const qsizetype slash = os_path.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return os_path.left(slash);
}

// A symbolic link is followed, so the file it names is replaced rather than the link.
QByteArray ResolveTarget(const QByteArray& os_path) {
    struct stat link_info;
    if (lstat(os_path.constData(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        char* resolved = realpath(os_path.constData(), nullptr);
        if (resolved != nullptr) {
            QByteArray target(resolved);
            free(resolved);
            return target;
        }
    }
    return os_path;
}

struct TempFile {
    QByteArray name;
    int fd = -1;
};

// O_EXCL on a fresh random name: never clobbers anything, and the kernel applies the umask to
// 0666 exactly as for an ordinary create.
TempFile CreateTempBeside(const QByteArray& target, const QString& path) {
    const QByteArray folder = FolderOf(target);
    // Part of the name only, so that a long file name still leaves room for the suffix.
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1).left(120);
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempFile temp;
        temp.name = folder + "/." + base + "." +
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

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void SyncFolder(const QByteArray& folder) {
    // Makes the rename itself durable; a failure here does not undo a complete file.
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

void ReplaceFileContents(const QString& path, const unsigned char* bytes, std::size_t size) {
    const QByteArray os_path = QFile::encodeName(path);
    if (os_path.isEmpty()) {
        ThrowCannotCreate(path);
    }
    const QByteArray target = ResolveTarget(os_path);

    struct stat existing;
    const bool exists = stat(target.constData(), &existing) == 0;
    if (exists) {
        // Rename would happily replace a file we may not write; an ordinary create would not.
        if (!S_ISREG(existing.st_mode) ||
            faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
            ThrowCannotCreate(path);
        }
    } else if (errno != ENOENT) {
        ThrowCannotCreate(path);
    }

    TempFile temp = CreateTempBeside(target, path);
    if (exists) {
        // Best effort: only root may give the file back to another owner.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            [[maybe_unused]] const int ignored = fchown(temp.fd, existing.st_uid, existing.st_gid);
        }
        if (fchmod(temp.fd, existing.st_mode & 07777) != 0) {
            close(temp.fd);
            unlink(temp.name.constData());
            ThrowCannotCreate(path);
        }
    }

    const bool written = WriteAll(temp.fd, bytes, size) && fsync(temp.fd) == 0;
    const bool closed = close(temp.fd) == 0;
    if (!written || !closed) {
        unlink(temp.name.constData());
        ThrowCannotWrite(path);
    }
    if (rename(temp.name.constData(), target.constData()) != 0) {
        unlink(temp.name.constData());
        ThrowCannotCreate(path);
    }
    SyncFolder(FolderOf(target));
}

}  // namespace bio
