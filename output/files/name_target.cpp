#include "output/files/name_target.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include "output/files/file_writer.h"

namespace bio {

namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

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
    errno = ENAMETOOLONG;
    return false;
}

QByteArray RealFolder(const QByteArray& folder) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

bool AllDigits(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The descriptor a name such as /proc/self/fd/3 names, else -1: the folder is this process's
// (or this thread's) descriptor folder, however it is spelt (/dev/fd, /proc/self/fd,
// /proc/PID/fd, /proc/thread-self/fd), and the last part is a number.
int DescriptorNamed(const QByteArray& name) {
    const QByteArray last = name.mid(name.lastIndexOf('/') + 1);
    if (!AllDigits(last)) {
        return -1;
    }
    const QByteArray folder = RealFolder(FolderOf(name));
    const QByteArray process = "/proc/" + QByteArray::number(getpid());
    const QByteArray thread = process + "/task/" + QByteArray::number(gettid());
    if (folder != process + "/fd" && folder != thread + "/fd") {
        return -1;
    }
    return last.toInt();
}

// Whether the kernel would follow `link` (whose lstat is `status`) for this process when its
// links are protected (fs.protected_symlinks, on in Debian): in a sticky folder that everyone
// may write, such as /tmp, only a link of the one who follows it or of the folder's owner. The
// writer follows links itself, so the kernel never gets to ask; else anyone could plant a link
// there that makes root replace a file of its choosing.
bool MayFollowLink(const QByteArray& link, const struct stat& status) {
    if (status.st_uid == geteuid()) {
        return true;
    }
    struct stat folder;
    if (stat(FolderOf(link).constData(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || status.st_uid == folder.st_uid;
}

}  // namespace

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

std::optional<NameTarget> ResolveName(const QByteArray& osPath) {
    NameTarget result{osPath, -1};
    for (int hops = 0;; ++hops) {
        result.descriptor = DescriptorNamed(result.path);
        if (result.descriptor >= 0) {
            return result;
        }
        if (lstat(result.path.constData(), &result.status) != 0) {
            result.statError = errno;
            return result;
        }
        result.statError = 0;
        if (!S_ISLNK(result.status.st_mode)) {
            return result;
        }
        if (!MayFollowLink(result.path, result.status)) {
            errno = EACCES;
            return std::nullopt;
        }
        QByteArray text;
        if (hops == kMaxLinkHops) {
            errno = ELOOP;
            return std::nullopt;
        }
        if (!ReadLink(result.path, text)) {
            return std::nullopt;
        }
        if (text.isEmpty()) {
            errno = ENOENT;
            return std::nullopt;
        }
        result.path = text.startsWith('/') ? text : FolderOf(result.path) + '/' + text;
    }
}

NameTarget ResolveTarget(const QByteArray& osPath, const QString& path) {
    std::optional<NameTarget> target = ResolveName(osPath);
    if (!target) {
        ThrowCannotCreate(path);
    }
    if (target->descriptor >= 0) {
        ThrowCannotCreate(
            path,
            QStringLiteral("it names the open descriptor %1, not a file").arg(target->descriptor));
    }
    return std::move(*target);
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

}  // namespace bio
