#include "output/files/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "output/files/file_writer.h"
#include "output/files/name_target.h"

namespace bio {

namespace {

// The temporary files this process has at this moment, so that a signal that ends it can take
// them along; once abandoned, no new one is made. Files are created under the gate shared, so
// that many threads create at once, and abandoned under it alone, so that no file is made
// between the last removal and the end.
struct TempRegistry {
    std::shared_mutex gate;
    std::mutex mutex;  // for `names`
    std::set<QByteArray> names;
    bool abandoned = false;  // written under the gate alone
    // Set before the gate is taken alone, so that no new creator keeps it shared meanwhile.
    std::atomic<bool> abandoning{false};
};

TempRegistry& Temps() {
    // Never destroyed: a signal may still come while the process runs its exit handlers.
    static TempRegistry* const registry = new TempRegistry;
    return *registry;
}

// The name under which the system links an open file, for linkat: /proc/self/fd/N.
QByteArray DescriptorLink(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Whether a file without a name (O_TMPFILE) can be given one later: that takes /proc.
bool UnnamedFilesCanBeLinked() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

QByteArray MakeTemporaryName(const QByteArray& target, const QString& path,
                             const std::function<bool(const QByteArray&)>& make) {
    const QByteArray folder = FolderOf(target);
    if (Temps().abandoning) {
        errno = ECANCELED;
        ThrowCannotCreate(path);
    }
    const std::shared_lock gate(Temps().gate);
    for (int attempt = 0; attempt < 100 && !Temps().abandoned; ++attempt) {
        const QByteArray name = folder + "/.bio-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                ".tmp";
        if (make(name)) {
            try {
                const std::lock_guard lock(Temps().mutex);
                Temps().names.insert(name);
            } catch (...) {
                unlink(name.constData());
                throw;
            }
            return name;
        }
        if (errno != EEXIST && errno != EINTR) {
            break;
        }
    }
    ThrowCannotCreate(path);
}

// O_EXCL on a fresh random name: never clobbers anything, and the kernel applies the umask to
// 0666 exactly as for an ordinary create.
QByteArray CreateTemporaryFile(const QByteArray& target, const QString& path, int& fd) {
    fd = -1;
    try {
        return MakeTemporaryName(target, path, [&](const QByteArray& name) {
            fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0;
        });
    } catch (...) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
        throw;
    }
}

// It takes the folder's lock once, when it is linked, not when it is made.
int CreateUnnamedFile(const QByteArray& folder) {
    if (!UnnamedFilesCanBeLinked()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (Temps().abandoning) {
        errno = ECANCELED;
        return -1;
    }
    return open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int CreateNamelessFile(const QByteArray& folder) {
    if (Temps().abandoning) {
        errno = ECANCELED;
        return -1;
    }
    if (const int fd = open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0) {
        return fd;
    }
    // Whatever kept the file system from an unnamed file, the named way says what is wrong.
    const std::shared_lock gate(Temps().gate);
    for (int attempt = 0; attempt < 100 && !Temps().abandoned; ++attempt) {
        const QByteArray name = folder + "/.bio-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                ".tmp";
        const int fd = open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            try {
                const std::lock_guard lock(Temps().mutex);
                Temps().names.insert(name);
            } catch (...) {
                // Unlisted, but the gate keeps the removal of listed names until it is gone.
            }
            RemoveTemporaryFile(name);
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) {
            return -1;
        }
    }
    errno = Temps().abandoned ? ECANCELED : EEXIST;
    return -1;
}

bool LinkUnnamedFile(int fd, const QByteArray& name) {
    const QByteArray link = DescriptorLink(fd);
    return linkat(AT_FDCWD, link.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

void ForgetTemporaryFile(const QByteArray& name) {
    const std::lock_guard lock(Temps().mutex);
    Temps().names.erase(name);
}

void RemoveTemporaryFile(const QByteArray& name) {
    unlink(name.constData());
    ForgetTemporaryFile(name);
}

void AbandonTemporaryFiles() {
    Temps().abandoning = true;
    const std::unique_lock gate(Temps().gate);
    const std::lock_guard lock(Temps().mutex);
    for (const QByteArray& name : Temps().names) {
        unlink(name.constData());
    }
    Temps().names.clear();
    Temps().abandoned = true;
}

}  // namespace bio
