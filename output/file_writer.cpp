#include "output/file_writer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <utility>

#include "output/name_target.h"

namespace bio {

namespace {

[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason) {
    throw FileWriteError(QStringLiteral("Cannot create file %1").arg(path), reason);
}

[[noreturn]] void ThrowCannotCreate(const QString& path) {
    ThrowCannotCreate(path, SystemReason(errno));
}

[[noreturn]] void ThrowCannotWrite(const QString& path) {
    throw FileWriteError(QStringLiteral("Cannot write file %1").arg(path), SystemReason(errno));
}

// Why a name that exists is no file to replace.
QString NotARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return SystemReason(EISDIR);
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("it is a fifo, not a regular file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("it is a socket, not a regular file");
    }
    return QStringLiteral("it is a device, not a regular file");
}

NameTarget ResolveTarget(const QByteArray& osPath, const QString& path) {
    std::optional<NameTarget> target = ResolveName(osPath);
    if (!target) {
        ThrowCannotCreate(path);
    }
    if (target->descriptor >= 0) {
        // Renaming over /proc/self/fd/N would replace whatever file the descriptor came from,
        // or make "NAME (deleted)"; the caller writes such a name through the descriptor.
        ThrowCannotCreate(
            path,
            QStringLiteral("it names the open descriptor %1, not a file").arg(target->descriptor));
    }
    return std::move(*target);
}

struct TempFile {
    QByteArray name;
    int fd = -1;
};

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

void ForgetTemp(const QByteArray& name) {
    const std::lock_guard lock(Temps().mutex);
    Temps().names.erase(name);
}

// Makes a temporary name beside `target` with `make(name)`, which returns false with errno set
// when it could not (EEXIST: the name was taken; another name is tried). The name does not grow
// with the target's, so the longest file name the folder allows still leaves room for it.
template <typename Make>
QByteArray MakeTempBeside(const QByteArray& target, const QString& path, Make make) {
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
TempFile CreateTempBeside(const QByteArray& target, const QString& path) {
    TempFile temp;
    try {
        temp.name = MakeTempBeside(target, path, [&](const QByteArray& name) {
            temp.fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return temp.fd >= 0;
        });
    } catch (...) {
        if (temp.fd >= 0) {
            close(temp.fd);
        }
        throw;
    }
    return temp;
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

// A new file without a name in `folder`, which exists only while it is open: nothing is left
// behind whatever ends the process, and it takes the folder's lock once, when it is linked, not
// when it is made. -1 where the file system cannot make one; the named way then says why.
int CreateUnnamedIn(const QByteArray& folder) {
    if (!UnnamedFilesCanBeLinked() || Temps().abandoning) {
        return -1;
    }
    return open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Throws unless `existing`, the file at `target`, is one this writer may replace: rename would
// happily replace a device or a file we may not write; an ordinary create would write into the
// device or fail.
void RequireReplaceable(const QString& path, const QByteArray& target,
                        const struct stat& existing) {
    if (!S_ISREG(existing.st_mode)) {
        ThrowCannotCreate(path, NotARegularFile(existing.st_mode));
    }
    if (faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        ThrowCannotCreate(path);
    }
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
            errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Whether syncfs returns the write-back errors of the file system since the descriptor was
// opened: Linux does from 5.8; before, it always returned 0.
bool SyncfsReportsErrors() {
    static const bool reports = [] {
        struct utsname system;
        int major = 0;
        int minor = 0;
        return uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
}

// One syncfs for each file system the open files are on, through the file opened first there,
// whose descriptor has seen every write-back of the others since. False when a file cannot be
// looked at or a syncfs fails.
bool SyncFileSystems(std::span<StagedFile> files) {
    std::vector<std::pair<dev_t, std::size_t>> first;  // a file system, its earliest file
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat status;
        if (files[i].fd < 0 || fstat(files[i].fd, &status) != 0) {
            return false;
        }
        const auto found = std::find_if(first.begin(), first.end(), [&](const auto& entry) {
            return entry.first == status.st_dev;
        });
        if (found == first.end()) {
            first.emplace_back(status.st_dev, i);
        } else if (files[i].opened < files[found->second].opened) {
            found->second = i;
        }
    }
    for (const auto& [device, index] : first) {
        if (syncfs(files[index].fd) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path(std::move(other.path)),
      target(std::move(other.target)),
      tempName(std::move(other.tempName)),
      fd(std::exchange(other.fd, -1)),
      unnamed(std::exchange(other.unnamed, false)),
      opened(other.opened) {
    other.tempName.clear();
}

// Keeps errno: a failure that ends a staging is reported after this has run.
StagedFile::~StagedFile() {
    const int reason = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!tempName.isEmpty()) {
        unlink(tempName.constData());
        ForgetTemp(tempName);
    }
    errno = reason;
}

QByteArray StagedFile::Folder() const {
    return FolderOf(target);
}

StagedFile StageFileContents(const QString& path, std::span<const unsigned char> bytes) {
    const QByteArray osPath = QFile::encodeName(path);
    // A NUL would silently cut the name the system sees.
    if (osPath.isEmpty() || osPath.contains('\0')) {
        ThrowCannotCreate(path, SystemReason(osPath.isEmpty() ? ENOENT : EINVAL));
    }
    StagedFile staged;
    staged.path = path;
    const NameTarget resolved = ResolveTarget(osPath, path);
    staged.target = resolved.path;
    const QByteArray& target = staged.target;

    const bool exists = resolved.statError == 0;
    if (exists) {
        RequireReplaceable(path, target, resolved.status);
    } else if (resolved.statError != ENOENT) {
        errno = resolved.statError;
        ThrowCannotCreate(path);
    }

    // A new name gets a file with no name until it is placed; a file that is replaced, a
    // temporary name beside it, which a rename puts over it in one step.
    if (!exists) {
        staged.fd = CreateUnnamedIn(FolderOf(target));
        staged.unnamed = staged.fd >= 0;
    }
    if (!staged.unnamed) {
        TempFile temp = CreateTempBeside(target, path);
        staged.tempName = temp.name;
        staged.fd = temp.fd;
    }
    static std::atomic<std::uint64_t> staging{0};
    staged.opened = ++staging;
    if (exists && !TakeOverOwnerAndMode(staged.fd, resolved.status)) {
        ThrowCannotCreate(path);  // the staged file removes its temporary file
    }
    if (!WriteAll(staged.fd, bytes)) {
        ThrowCannotWrite(path);
    }
    // Where a group is flushed file by file, the write-back starts now without waiting, so that
    // the flush finds most of its files on their way to the disk already. Where one syncfs
    // flushes the group, it writes them back together, with fewer requests to the device than
    // one a file.
    if (!SyncfsReportsErrors()) {
        sync_file_range(staged.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return staged;
}

void FlushStagedFile(StagedFile& file) {
    const bool flushed = fsync(file.fd) == 0;
    const int reason = errno;
    // A file with no name lives only while it is open: it is closed once it has one.
    const bool closed = file.unnamed || close(std::exchange(file.fd, -1)) == 0;
    if (!flushed || !closed) {
        if (!flushed) {
            errno = reason;
        }
        ThrowCannotWrite(file.path);
    }
}

std::vector<std::exception_ptr> FlushStagedFiles(std::span<StagedFile> files) {
    std::vector<std::exception_ptr> failures(files.size());
    if (SyncfsReportsErrors() && SyncFileSystems(files)) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!files[i].unnamed && close(std::exchange(files[i].fd, -1)) != 0) {
                try {
                    ThrowCannotWrite(files[i].path);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            }
        }
        return failures;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            FlushStagedFile(files[i]);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    return failures;
}

namespace {

// Gives a staged file with no name its target's name, or, when a file of that name was made
// since it was staged, a temporary name beside it that PlaceStagedFile then renames over it,
// as it would a file found when staging. Closes the file either way.
void LinkUnnamedFile(StagedFile& file) {
    const QByteArray link = DescriptorLink(file.fd);
    if (linkat(AT_FDCWD, link.constData(), AT_FDCWD, file.target.constData(), AT_SYMLINK_FOLLOW) ==
        0) {
        // Its bytes are flushed, or live in memory: the close has nothing left to report.
        close(std::exchange(file.fd, -1));
        file.unnamed = false;
        return;
    }
    if (errno != EEXIST) {
        ThrowCannotCreate(file.path);
    }
    struct stat existing;
    if (lstat(file.target.constData(), &existing) != 0) {
        ThrowCannotCreate(file.path);
    }
    if (S_ISLNK(existing.st_mode)) {
        ThrowCannotCreate(file.path, SystemReason(EEXIST));  // a link made meanwhile
    }
    RequireReplaceable(file.path, file.target, existing);
    // The owner and mode taken over are flushed with the file, as a file replaced from the
    // start has them.
    if (!TakeOverOwnerAndMode(file.fd, existing)) {
        ThrowCannotCreate(file.path);
    }
    if (fsync(file.fd) != 0) {
        ThrowCannotWrite(file.path);
    }
    file.tempName = MakeTempBeside(file.target, file.path, [&](const QByteArray& name) {
        return linkat(AT_FDCWD, link.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
               0;
    });
    close(std::exchange(file.fd, -1));
    file.unnamed = false;
}

}  // namespace

void PlaceStagedFile(StagedFile& file) {
    if (file.unnamed) {
        LinkUnnamedFile(file);
        if (file.tempName.isEmpty()) {
            return;
        }
    }
    if (rename(file.tempName.constData(), file.target.constData()) != 0) {
        ThrowCannotCreate(file.path);
    }
    ForgetTemp(file.tempName);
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

QByteArray ReplacedFileIdentity(const QString& path) {
    const QByteArray osPath = QFile::encodeName(path);
    if (osPath.isEmpty() || osPath.contains('\0')) {
        return {};
    }
    try {
        const QByteArray target = ResolveTarget(osPath, path).path;
        struct stat folder;
        if (stat(FolderOf(target).constData(), &folder) != 0) {
            return {};
        }
        const qsizetype slash = target.lastIndexOf('/');
        return QByteArray::number(quint64(folder.st_dev)) + ':' +
               QByteArray::number(quint64(folder.st_ino)) + '/' + target.mid(slash + 1);
    } catch (const std::runtime_error&) {
        return {};  // a loop of links: the write fails on its own
    }
}

bool WritesToMemory(const QString& path) {
    const QByteArray osPath = QFile::encodeName(path);
    if (osPath.isEmpty() || osPath.contains('\0')) {
        return false;
    }
    try {
        const QByteArray target = ResolveTarget(osPath, path).path;
        struct statfs system;
        if (statfs(FolderOf(target).constData(), &system) != 0) {
            return false;
        }
        return system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC;
    } catch (const std::runtime_error&) {
        return false;
    }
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

void WriteToStandardOutput(std::span<const unsigned char> bytes) {
    if (!WriteAll(STDOUT_FILENO, bytes)) {
        throw FileWriteError(QStringLiteral("Cannot write standard output"), SystemReason(errno));
    }
}

void WriteToDescriptor(int fd, const QString& path, std::span<const unsigned char> bytes) {
    if (!WriteAll(fd, bytes)) {
        ThrowCannotWrite(path);
    }
}

QString SystemReason(int error) {
    // strerrordesc_np, unlike strerror, is safe from several threads at once.
    const char* text = strerrordesc_np(error);
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("system error %1").arg(error);
}

}  // namespace bio
