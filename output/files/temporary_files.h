#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace bio {

// The files a write makes beside its target before the target takes their content, and their
// removal when a signal ends the process.
//
// A file being written is in one of these states:
// - unnamed (O_TMPFILE): it exists only while its descriptor is open, so whatever ends the
//   process, even SIGKILL, leaves nothing behind. Files are written in this state wherever the
//   file system has it.
// - temporarily named ("FOLDER/.bio-XXXX.tmp"): it has a name that no one else chose, and that
//   name is listed here, so that AbandonTemporaryFiles removes it. A file comes to this state
//   only just before it is renamed over its target (or where the file system has no unnamed
//   files), so that the moment a name can be left behind is as short as one rename.
// - gone from this list: renamed over its target (ForgetTemporaryFile), or removed
//   (RemoveTemporaryFile).
// Once AbandonTemporaryFiles has run, no file of either kind is made again: a signal has come.

// Makes a temporary name beside `target` with `make(name)`, which returns false with errno set
// when it could not (EEXIST: the name was taken, and another is tried), and lists the name.
// The name does not grow with the target's, so the longest file name the folder allows still
// leaves room for it. Throws FileWriteError("Cannot create file PATH").
QByteArray MakeTemporaryName(const QByteArray& target, const QString& path,
                             const std::function<bool(const QByteArray&)>& make);

// A new empty file with a temporary name beside `target`, open for writing, with the mode an
// ordinary create gives (0666 less the umask); sets `fd`. Throws as MakeTemporaryName does.
QByteArray CreateTemporaryFile(const QByteArray& target, const QString& path, int& fd);

// A new unnamed file in `folder`, open for writing, or -1 with errno set: EOPNOTSUPP, EISDIR or
// EINVAL where the file system (or the system) has no such files, ECANCELED when a signal has
// come; for other reasons the named way says best why.
int CreateUnnamedFile(const QByteArray& folder);

// A new empty file in `folder`, open for reading and writing by this user alone, that no name
// leads to, for data the process keeps to itself: unnamed where the file system has such files,
// else made under a temporary name listed here and removed at once. -1 with errno set when
// neither can be made (ECANCELED once a signal has come); errno is then the named way's.
int CreateNamelessFile(const QByteArray& folder);

// Gives the unnamed file `fd` the name `name`; false with errno set (EEXIST when it is taken).
bool LinkUnnamedFile(int fd, const QByteArray& name);

// Takes a name off the list once its file has been renamed over its target.
void ForgetTemporaryFile(const QByteArray& name);

// Removes the file of a temporary name and takes the name off the list.
void RemoveTemporaryFile(const QByteArray& name);

// Removes the temporary files of the writes under way and makes every later one fail with
// "Cannot create file"; for a process about to end on a signal. A final name then holds its old
// content or a whole new one. Safe from any thread.
void AbandonTemporaryFiles();

}  // namespace bio
