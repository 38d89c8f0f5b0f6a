#pragma once

#include <sys/stat.h>
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <optional>

namespace bio {

// What a file name given to the writer stands for, and which file it is.
//
// A name is resolved in one of three ways, and is then in one of these states:
// - a descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N, also through a
//   link): the descriptor itself is the target and is written through, never replaced;
// - a file that exists: `path` names it with every symbolic link followed, `status` is its lstat;
// - no file yet: `path` names where an ordinary create would make it (also through a dangling
//   link), and `statError` is ENOENT, or why the name could not be looked at.
// A file's identity is its folder (device and inode) and its name in that folder: two names with
// equal identities lead to one file, whatever links, ".." or mounts lie between.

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
// as many as the kernel would, and only those the kernel would when it protects links: in a
// sticky folder that everyone may write (/tmp), a link is followed only when it belongs to this
// process's user or to the folder's owner. Empty with errno set (ELOOP for too many links,
// EACCES for a link that is not followed) when a link cannot be read or followed.
std::optional<NameTarget> ResolveName(const QByteArray& osPath);

// ResolveName for the writer, where `path` is `osPath` as the user gave it: throws
// FileWriteError("Cannot create file PATH") when a link cannot be followed or the name stands for
// a descriptor (renaming over /proc/self/fd/N would replace whatever file the descriptor came
// from, or make "NAME (deleted)"; WriteToDescriptor writes such a name).
NameTarget ResolveTarget(const QByteArray& osPath, const QString& path);

// Which file ReplaceFileContents(path) would replace, as a key: the folder's device and inode
// and the name in it, after the links the writer follows. Two paths with equal keys write the
// same file, whatever links, "..", or mounts lead there. Empty when the folder cannot be reached
// (the write would fail).
QByteArray ReplacedFileIdentity(const QString& path);

// Whether the file ReplaceFileContents(path) would write lives in memory only (tmpfs, ramfs),
// where a flush returns without waiting for any device. False when its folder cannot be reached.
bool WritesToMemory(const QString& path);

// The folder part of a name: "." for a bare name, "/" for one in the root folder.
QByteArray FolderOf(const QByteArray& osPath);

}  // namespace bio
