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
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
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

// A staged file given to a function that does not take it in its state: a broken order of
// calls, which would write or remove the wrong file if it went on.
void RequireState(const StagedFile& file, std::initializer_list<StagedFile::State> states,
                  const char* function) {
    if (std::find(states.begin(), states.end(), file.state) == states.end()) {
        std::fprintf(stderr, "%s: a staged file in state %d\n", function,
                     static_cast<int>(file.state));
        std::abort();
    }
}

// Held while a file of the process has a temporary name, so that one at a time has: a SIGKILL
// leaves at most that one behind.
std::mutex& NamingLock() {
    static std::mutex lock;
    return lock;
}

// Removes what a file that will not be placed has made; its target stays as it was.
void Drop(StagedFile& file) {
    if (file.fd >= 0) {
        close(std::exchange(file.fd, -1));
    }
    if (!file.tempName.isEmpty()) {
        RemoveTemporaryFile(std::exchange(file.tempName, {}));
    }
    file.held = {};
    file.state = StagedFile::State::Removed;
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

bool IsUnnamed(const StagedFile& file) {
    return file.state == StagedFile::State::Unnamed;
}

// One syncfs for each file system the unnamed files are on, through the file opened first
// there, whose descriptor has seen every write-back of the others since. False when a file's
// file system is not known or a syncfs fails.
bool SyncFileSystems(std::span<StagedFile> files) {
    std::vector<std::pair<dev_t, std::size_t>> first;  // a file system, its earliest file
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!IsUnnamed(files[i])) {
            continue;
        }
        if (!files[i].device) {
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

// Throws unless whatever is at the target now may be replaced; true when a file is there, with
// its lstat in `existing`. A link made there since the staging is not followed.
bool ReplaceableNow(const StagedFile& file, struct stat& existing) {
    if (lstat(file.target.constData(), &existing) != 0) {
        if (errno != ENOENT) {
            ThrowCannotCreate(file.path);
        }
        return false;
    }
    if (S_ISLNK(existing.st_mode)) {
        ThrowCannotCreate(file.path, SystemReason(EEXIST));  // a link made meanwhile
    }
    RequireReplaceable(file.path, file.target, existing);
    return true;
}

// Gives a staged file with no name its target's name; or, when a file of that name was made
// since it was staged, makes it replace that file as one found when staging. False in that
// case, when the rename is still to come.
bool LinkUnderTarget(StagedFile& file) {
    if (LinkUnnamedFile(file.fd, file.target)) {
        close(std::exchange(file.fd, -1));
        return true;
    }
    if (errno != EEXIST) {
        ThrowCannotCreate(file.path);
    }
    struct stat existing;
    if (!ReplaceableNow(file, existing)) {
        errno = EEXIST;  // it came and went: the name is not known to be free
        ThrowCannotCreate(file.path);
    }
    // What it takes over is flushed with the file, as a file replaced from the start has it.
    if (!TakeOverAttributes(file.fd, file.target, existing)) {
        ThrowCannotCreate(file.path);
    }
    if (fsync(file.fd) != 0) {
        ThrowCannotWrite(file.path);
    }
    return false;
}

// Renames the file of `file.tempName` over the target; the naming lock is held.
void RenameOverTarget(StagedFile& file) {
    if (rename(file.tempName.constData(), file.target.constData()) != 0) {
        ThrowCannotCreate(file.path);
    }
    ForgetTemporaryFile(std::exchange(file.tempName, {}));
}

// A flushed unnamed file: a new name is linked at once; a replacement gets a temporary name only
// now, so that a process killed before its commit leaves no name behind.
void PlaceUnnamedFile(StagedFile& file) {
    if (!file.replaces && LinkUnderTarget(file)) {
        return;
    }
    const std::lock_guard naming(NamingLock());
    try {
        file.tempName = MakeTemporaryName(file.target, file.path, [&](const QByteArray& name) {
            return LinkUnnamedFile(file.fd, name);
        });
        // Its bytes are flushed, or live in memory: the close has nothing left to report.
        close(std::exchange(file.fd, -1));
        RenameOverTarget(file);
    } catch (...) {
        Drop(file);
        throw;
    }
}

// A held file: written under a temporary name with what the file now at the target has, flushed
// and renamed over it, in one step.
void PlaceHeldFile(StagedFile& file) {
    struct stat existing;
    const bool exists = ReplaceableNow(file, existing);
    const std::lock_guard naming(NamingLock());
    int fd = -1;
    try {
        file.tempName = CreateTemporaryFile(file.target, file.path, fd);
        if (exists && !TakeOverAttributes(fd, file.target, existing)) {
            ThrowCannotCreate(file.path);
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.held.constData());
        if (!WriteAll(fd, {bytes, static_cast<std::size_t>(file.held.size())}) || fsync(fd) != 0 ||
            close(std::exchange(fd, -1)) != 0) {
            ThrowCannotWrite(file.path);
        }
        RenameOverTarget(file);
    } catch (...) {
        if (fd >= 0) {
            close(fd);
        }
        Drop(file);
        throw;
    }
    file.held = {};
}

// Whether the failure to make an unnamed file says only that the file system has none.
bool NoUnnamedFiles(int reason) {
    return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& other) noexcept
    : state(std::exchange(other.state, State::Removed)),
      path(std::move(other.path)),
      target(std::move(other.target)),
      fd(std::exchange(other.fd, -1)),
      held(std::move(other.held)),
      tempName(std::exchange(other.tempName, {})),
      replaces(other.replaces),
      opened(other.opened),
      device(other.device),
      chain(other.chain) {}

// Keeps errno: a failure that ends a staging is reported after this has run.
StagedFile::~StagedFile() {
    const int reason = errno;
    Drop(*this);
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
    static std::atomic<std::uint64_t> staging{0};
    staged.opened = ++staging;

    // A file with no name until it is placed, where the file system has them.
    staged.fd = CreateUnnamedFile(FolderOf(target));
    if (staged.fd < 0) {
        if (!NoUnnamedFiles(errno)) {
            // Why no file can be made there, as a named one finds out; should one be made after
            // all, the bytes are held as where there are no unnamed files.
            const std::lock_guard naming(NamingLock());
            int probe = -1;
            const QByteArray name = CreateTemporaryFile(target, path, probe);
            close(probe);
            RemoveTemporaryFile(name);
        }
        staged.held = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
        staged.state = StagedFile::State::Held;
        return staged;
    }
    staged.state = StagedFile::State::Unnamed;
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
    RequireState(file, {StagedFile::State::Held, StagedFile::State::Unnamed}, __func__);
    if (file.state == StagedFile::State::Held) {
        return;  // flushed when it is written, as it is placed
    }
    if (fsync(file.fd) != 0) {
        ThrowCannotWrite(file.path);
    }
    // A file with no name lives only while it is open: it stays open until it has one.
    file.state = StagedFile::State::Flushed;
}

std::vector<std::optional<Failure>> FlushStagedFiles(std::span<StagedFile> files) {
    for (const StagedFile& file : files) {
        RequireState(file, {StagedFile::State::Held, StagedFile::State::Unnamed}, __func__);
    }
    std::vector<std::optional<Failure>> failures(files.size());
    // One file is flushed on its own: a syncfs would also wait for everyone else's writes.
    const auto unnamed = std::count_if(files.begin(), files.end(), IsUnnamed);
    if (unnamed > 1 && SyncfsReportsErrors() && SyncFileSystems(files)) {
        for (StagedFile& file : files) {
            if (IsUnnamed(file)) {
                file.state = StagedFile::State::Flushed;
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
    RequireState(file, {StagedFile::State::Held, StagedFile::State::Flushed}, __func__);
    if (file.state == StagedFile::State::Held) {
        PlaceHeldFile(file);
    } else {
        PlaceUnnamedFile(file);
    }
    file.state = StagedFile::State::Placed;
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
    std::map<std::uint64_t, Failure> stopped;  // chains, and why they stopped
    std::set<QByteArray> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        StagedFile& file = files[i];
        if (const auto found = file.chain != 0 ? stopped.find(file.chain) : stopped.end();
            found != stopped.end()) {
            failures[i] = found->second;
        } else if (!failures[i]) {
            try {
                PlaceStagedFile(file);
                folders.insert(file.Folder());
            } catch (...) {
                failures[i] = CaughtFailure();
            }
        }
        if (failures[i]) {
            Drop(file);
            if (file.chain != 0) {
                stopped.emplace(file.chain, *failures[i]);
            }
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
