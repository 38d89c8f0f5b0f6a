#include "output/files/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "output/files/file_attributes.h"
#include "output/files/file_writer.h"
#include "output/files/name_target.h"
#include "output/files/temporary_files.h"

namespace bio {

namespace {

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

// A file the writer may write, in a folder it may not: "Permission denied" would blame the file,
// which `echo x > file` writes; what is missing is room for the new file beside it.
void RequireWritableFolder(const QString& path, const QByteArray& folder) {
    if (faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
        ThrowCannotCreate(path, QStringLiteral("the folder %1 is not writable, and the file is "
                                               "replaced by a whole new one made there")
                                    .arg(QFile::decodeName(folder)));
    }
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
// whose descriptor has seen every write-back of the others since. False when a file's file
// system is not known or a syncfs fails.
bool SyncFileSystems(std::span<StagedFile> files) {
    std::vector<std::pair<dev_t, std::size_t>> first;  // a file system, its earliest file
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].fd < 0 || !files[i].device) {
            return false;
        }
        const dev_t device = *files[i].device;
        const auto found = std::find_if(first.begin(), first.end(),
                                        [&](const auto& entry) { return entry.first == device; });
        if (found == first.end()) {
            first.emplace_back(device, i);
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

// Gives a flushed file with no name a temporary name beside its target, for the rename that
// follows at once, and closes it.
void NameUnnamedFile(StagedFile& file) {
    file.tempName = MakeTemporaryName(file.target, file.path, [&](const QByteArray& name) {
        return LinkUnnamedFile(file.fd, name);
    });
    // Its bytes are flushed, or live in memory: the close has nothing left to report.
    close(std::exchange(file.fd, -1));
    file.unnamed = false;
}

// Gives a staged file with no name its target's name; or, when a file of that name was made
// since it was staged, makes it replace that file as one found when staging. False in that
// case, when the rename is still to come.
bool LinkUnderTarget(StagedFile& file) {
    if (LinkUnnamedFile(file.fd, file.target)) {
        close(std::exchange(file.fd, -1));
        file.unnamed = false;
        return true;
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
    // What it takes over is flushed with the file, as a file replaced from the start has it.
    if (!TakeOverAttributes(file.fd, file.target, existing)) {
        ThrowCannotCreate(file.path);
    }
    if (fsync(file.fd) != 0) {
        ThrowCannotWrite(file.path);
    }
    return false;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path(std::move(other.path)),
      target(std::move(other.target)),
      tempName(std::move(other.tempName)),
      fd(std::exchange(other.fd, -1)),
      unnamed(std::exchange(other.unnamed, false)),
      replaces(other.replaces),
      opened(other.opened),
      device(other.device) {
    other.tempName.clear();
}

// Keeps errno: a failure that ends a staging is reported after this has run.
StagedFile::~StagedFile() {
    const int reason = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!tempName.isEmpty()) {
        RemoveTemporaryFile(tempName);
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

    staged.replaces = resolved.statError == 0;
    if (staged.replaces) {
        RequireReplaceable(path, target, resolved.status);
        RequireWritableFolder(path, FolderOf(target));
    } else if (resolved.statError != ENOENT) {
        errno = resolved.statError;
        ThrowCannotCreate(path);
    }

    // A file with no name until it is placed, where the file system has them; else a temporary
    // name beside the target, which a rename puts over it in one step.
    staged.fd = CreateUnnamedFile(FolderOf(target));
    staged.unnamed = staged.fd >= 0;
    if (!staged.unnamed) {
        staged.tempName = CreateTemporaryFile(target, path, staged.fd);
    }
    static std::atomic<std::uint64_t> staging{0};
    staged.opened = ++staging;
    if (struct stat status; fstat(staged.fd, &status) == 0) {
        staged.device = status.st_dev;
    }
    if (staged.replaces && !TakeOverAttributes(staged.fd, target, resolved.status)) {
        ThrowCannotCreate(path);  // the staged file removes what it made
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

std::vector<std::optional<Failure>> FlushStagedFiles(std::span<StagedFile> files) {
    std::vector<std::optional<Failure>> failures(files.size());
    // One file is flushed on its own: a syncfs would also wait for everyone else's writes.
    if (files.size() > 1 && SyncfsReportsErrors() && SyncFileSystems(files)) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!files[i].unnamed && close(std::exchange(files[i].fd, -1)) != 0) {
                try {
                    ThrowCannotWrite(files[i].path);
                } catch (...) {
                    failures[i] = CaughtFailure();
                }
            }
        }
        return failures;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            FlushStagedFile(files[i]);
        } catch (...) {
            failures[i] = CaughtFailure();
        }
    }
    return failures;
}

void PlaceStagedFile(StagedFile& file) {
    if (file.unnamed) {
        // A new file takes its name in one step; a replacement gets a temporary name only now,
        // so that a process killed before its commit leaves no name behind.
        if (!file.replaces && LinkUnderTarget(file)) {
            return;
        }
        NameUnnamedFile(file);
    }
    if (rename(file.tempName.constData(), file.target.constData()) != 0) {
        ThrowCannotCreate(file.path);
    }
    ForgetTemporaryFile(file.tempName);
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

std::vector<std::optional<Failure>> CommitStagedFiles(std::span<StagedFile> files) {
    // Every flush comes before the first rename, so that all of them wait on the same commit.
    std::vector<std::optional<Failure>> failures = FlushStagedFiles(files);
    std::set<QByteArray> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (failures[i]) {
            continue;
        }
        try {
            PlaceStagedFile(files[i]);
            folders.insert(files[i].Folder());
        } catch (...) {
            failures[i] = CaughtFailure();
        }
    }
    for (const QByteArray& folder : folders) {
        SyncFolder(folder);
    }
    return failures;
}

void ReplaceFileContents(const QString& path, std::span<const unsigned char> bytes) {
    // A group of one, with the writer's own errors for the window to show.
    StagedFile file = StageFileContents(path, bytes);
    FlushStagedFile(file);
    PlaceStagedFile(file);
    SyncFolder(file.Folder());
}

}  // namespace bio
