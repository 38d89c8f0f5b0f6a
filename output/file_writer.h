#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <vector>

namespace bio {

// A write that failed: what() is the message alone, as the window shows it; reason() is why, in
// the system's words ("No such file or directory"), for the command-line tool to add.
class FileWriteError : public std::runtime_error {
  public:
    FileWriteError(const QString& message, const QString& reason)
        : std::runtime_error(message.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

  private:
    QString reason_;
};

// The system's text for an errno value.
QString SystemReason(int error);

// Puts `bytes` into the file `path` so that no failure leaves it empty or half written: the data
// goes into a new file in the same folder, is flushed to disk, and then renamed over `path` (or,
// where `path` names no file yet, linked under it).
//
// - `path` is handed to the system as QFile::encodeName gives it, byte for byte.
// - A symbolic link is followed (also a chain of them, also one whose file does not exist yet):
//   the file it names is replaced and the link stays.
// - A name that stands for an open descriptor of this process (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N, also through a link) is refused: renaming over it would replace the file the
//   descriptor came from, or make "NAME (deleted)". WriteToDescriptor writes such names.
// - Only a regular file is replaced. A device, a fifo, a socket or a folder of that name, also
//   one reached through a link, is refused and left as it is.
// - An existing file keeps its mode and owner. Only root may give a file to another owner; for
//   anyone else the new file belongs to the writer, as with every replace by rename. A new file
//   gets 0666 less the umask, as an ordinary create would.
// - The temporary name is short and does not grow with the target's, so a target name of the
//   longest length the file system allows still works.
//
// Throws FileWriteError("Cannot create file PATH") when the file cannot be created or
// replaced (missing folder, no access, a read-only file, a target that is no regular file), and
// FileWriteError("Cannot write file PATH") when writing fails (a full disk, a file size
// limit); in both cases `path` is as it was and no temporary file is left behind. The caller
// ignores SIGXFSZ if a file size limit should fail the write rather than end the process.
void ReplaceFileContents(const QString& path, std::span<const unsigned char> bytes);

// Which file ReplaceFileContents(path) would replace, as a key: the folder's device and inode
// and the name in it, after the links the writer follows. Two paths with equal keys write the
// same file, whatever links, "..", or mounts lead there. Empty when the folder cannot be reached
// (the write would fail).
QByteArray ReplacedFileIdentity(const QString& path);

// Whether the file ReplaceFileContents(path) would write lives in memory only (tmpfs, ramfs),
// where a flush returns without waiting for any device. False when its folder cannot be reached.
bool WritesToMemory(const QString& path);

// Removes the temporary files of the writes under way and makes every later ReplaceFileContents
// fail with "Cannot create file"; for a process about to end on a signal. A final name then holds
// its old content or a whole new one. Safe from any thread.
void AbandonTemporaryFiles();

// ReplaceFileContents in its steps, for a writer that flushes many files as a group: stage
// each, flush each, place each, then sync each folder once.
//
// A staged file: its bytes written beside the target (its write-back started, unless
// FlushStagedFiles will flush it with syncfs), not yet flushed nor in place. A new name gets a
// file with no name yet (O_TMPFILE) where the file system has them, which placing links under
// the name in one step and which vanishes by itself if the process ends first; a file that is
// replaced, and any file elsewhere, gets a temporary name, which placing renames over the
// target. Destroying a staged file before it is placed removes what it wrote.
struct StagedFile {
    StagedFile() = default;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // The folder whose entry the placing changes.
    QByteArray Folder() const;

    QString path;              // as given, for messages
    QByteArray target;         // the file that is replaced, links followed
    QByteArray tempName;       // empty once placed, and for a file with no name
    int fd = -1;               // open until flushed, or until placed for a file with no name
    bool unnamed = false;      // fd is a file with no name, until it is placed
    std::uint64_t opened = 0;  // the order in which staged files were made, 1 first
};

// Checks and writes as ReplaceFileContents does, with its errors; `path` is not touched yet.
StagedFile StageFileContents(const QString& path, std::span<const unsigned char> bytes);
// Waits until the staged bytes are on the disk; throws "Cannot write file PATH".
void FlushStagedFile(StagedFile& file);
// FlushStagedFile for a group, element i null or what flushing files[i] threw. Where the system
// reports write-back errors to syncfs (Linux 5.8 on), one syncfs a file system flushes them all,
// with one write of each block of inodes instead of one a file; when it reports an error, each
// file is flushed on its own to learn which failed.
std::vector<std::exception_ptr> FlushStagedFiles(std::span<StagedFile> files);
// Puts a flushed file in place (renames it over its target, or links a file with no name under
// it); throws "Cannot create file PATH".
void PlaceStagedFile(StagedFile& file);
// Waits until the renames in `folder` are on the disk; a failure is not reported, as the files
// are complete either way.
void SyncFolder(const QByteArray& folder);

// Writes all of `bytes` to file descriptor 1, resuming after interrupted and partial writes and
// waiting while a non-blocking output is full. Throws FileWriteError("Cannot write standard
// output") when the output refuses the data (a closed pipe, a full disk, a file size limit).
//
// A closed pipe raises SIGPIPE, which by default ends the process before the error can be
// reported; a caller that wants the error ignores SIGPIPE first.
void WriteToStandardOutput(std::span<const unsigned char> bytes);

// Writes all of `bytes` to the open descriptor `fd`, the one the name `path` stands for, as
// WriteToStandardOutput does; throws FileWriteError("Cannot write file PATH").
void WriteToDescriptor(int fd, const QString& path, std::span<const unsigned char> bytes);

}  // namespace bio
