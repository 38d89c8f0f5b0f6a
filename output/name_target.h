#pragma once

#include <sys/stat.h>
#include <QByteArray>
#include <cerrno>
#include <optional>

namespace bio {

// Where a file name leads once its symbolic links are followed.
struct NameTarget {
    // The name of the file at the end of the links; it need not exist yet (an ordinary create
    // through a dangling link makes that file too).
    QByteArray path;
    // The open descriptor of this process that the name stands for (/dev/stdout,
    // /dev/fd/3, /proc/self/fd/3, or a link to one of them), else -1. The descriptor's link is
    // not followed: it may lead to a pipe, a deleted file or a file opened for appending, which
    // only the descriptor itself can write as the caller meant.
    int descriptor = -1;
    // What lstat said of `path` when no descriptor was named: 0 with `status` filled in, or the
    // errno (ENOENT when nothing has that name yet). Kept so that writers need not look again.
    int statError = ENOENT;
    struct stat status {};
};

// Follows the links of `osPath` (relative ones count from the folder holding the link), at most
// as many as the kernel would. Empty with errno set (ELOOP for too many links) when a link
// cannot be read or followed.
std::optional<NameTarget> ResolveName(const QByteArray& osPath);

// The folder part of a name: "." for a bare name, "/" for one in the root folder.
QByteArray FolderOf(const QByteArray& osPath);

}  // namespace bio
