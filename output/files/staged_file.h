#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "output/files/failure.h"

namespace bio {

// Replacing a file's content so that no failure and no signal leaves it empty or half written:
// the new content is staged beside the file, flushed to the disk, and then placed over it in one
// step. A staged file goes through the states of StagedFile::State, and in each the target is as
// it was until it is placed:
// - held or unnamed (staged): the new content is complete. Where the file system has files with
//   no name (O_TMPFILE), it is written into one in the target's folder, which already has the
//   target's owner, mode, ACL and extended attributes; nothing is left if the process ends.
//   Elsewhere (FUSE, network file systems) its bytes are held in memory, and the file is written
//   only when it is placed, so that a process killed before leaves no name behind there either.
// - flushed: its bytes are on the disk (fsync, or one syncfs for a group on one file system).
// - placed: linked under the target's name, where none existed, or given a temporary name and
//   at once renamed over the target, which then holds the whole new content. A held file is
//   written under its temporary name, flushed and renamed in one step. One file at a time has a
//   temporary name, in the whole process.
// - synced: its folder's change is on the disk too.
// Destroying a staged file before it is placed removes what it wrote.
//
// ReplaceFileContents takes one file through all of these; CommitStagedFiles takes a group
// through the last three together, with one wait for the disk for all of them.

// Puts `bytes` into the file `path`, whole or not at all, and waits until both are on the disk.
//
// - `path` is handed to the system as QFile::encodeName gives it, byte for byte.
// - A symbolic link is followed (also a chain of them, also one whose file does not exist yet):
//   the file it names is replaced and the link stays.
// - A name that stands for an open descriptor of this process (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N, also through a link) is refused: renaming over it would replace the file the
//   descriptor came from, or make "NAME (deleted)". WriteToDescriptor writes such names.
// - Only a regular file is replaced. A device, a fifo, a socket or a folder of that name, also
//   one reached through a link, is refused and left as it is.
// - An existing file keeps its mode, owner, ACL and extended attributes
// (output/files/file_attributes.h).
//   A new file gets 0666 less the umask, as an ordinary create would.
// - The file is replaced by a new one: another hard link to the old file keeps the old content.
// - A file in a folder the writer may not write is refused, as no new file can be made there.
// - The temporary name is short and does not grow with the target's, so a target name of the
//   longest length the file system allows still works.
//
// Throws FileWriteError("Cannot create file PATH") when the file cannot be created or
// replaced (missing folder, no access, a read-only file, a target that is no regular file), and
// FileWriteError("Cannot write file PATH") when writing fails (a full disk, a file size
// limit); in both cases `path` is as it was and no temporary file is left behind. The caller
// ignores SIGXFSZ if a file size limit should fail the write rather than end the process.
void ReplaceFileContents(const QString& path, std::span<const unsigned char> bytes);

struct StagedFile {
    // Where the file is on its way to its name; each function below checks that the files it is
    // given are in a state it takes, as a broken order of calls would otherwise write or remove
    // the wrong file.
    enum class State {
        // The content is in `held`; no file exists yet (`fd` is -1, `tempName` empty).
        Held,
        // An unnamed file open at `fd` holds the content, not yet flushed.
        Unnamed,
        // The unnamed file at `fd` is flushed; it still has no name.
        Flushed,
        // The file is under the target's name: `fd` is -1, `tempName` and `held` empty.
        Placed,
        // Nothing of it is left, and the target is as it was: `fd` is -1, `tempName` empty.
        Removed,
    };

    StagedFile() = default;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    // The folder whose entry the placing changes.
    QByteArray Folder() const;

    State state = State::Removed;
    QString path;       // as given, for messages
    QByteArray target;  // the file that is replaced, links followed
    int fd = -1;        // the unnamed file, while Unnamed or Flushed
    QByteArray held;    // the content, while Held
    // Only while being placed: the name the file has beside its target until its rename, which a
    // signal's ending removes.
    QByteArray tempName;
    bool replaces = false;     // a file was at the target when it was staged
    std::uint64_t opened = 0;  // the order in which staged files were made, 1 first
    // Its file system, looked up when staged so that the flush of a group need not; none when
    // it could not be, and for a held file.
    std::optional<dev_t> device;
    // Files of one chain (a batch row's months; 0 is none) are placed in the order given, and
    // none after one that fails, as the row stops at the month it cannot write.
    std::uint64_t chain = 0;
};

// Checks and writes as ReplaceFileContents does, with its errors; `path` is not touched yet.
// Its write-back is started, unless FlushStagedFiles will flush it with syncfs.
StagedFile StageFileContents(const QString& path, std::span<const unsigned char> bytes);
// Waits until the staged bytes are on the disk; throws "Cannot write file PATH". A held file has
// nothing on the disk yet and stays held.
void FlushStagedFile(StagedFile& file);
// FlushStagedFile for a group, element i none or why flushing files[i] failed. Where the system
// reports write-back errors to syncfs (Linux 5.8 on), one syncfs a file system flushes them all,
// with one write of each block of inodes instead of one a file; when it reports an error, each
// file is flushed on its own to learn which failed.
std::vector<std::optional<Failure>> FlushStagedFiles(std::span<StagedFile> files);
// Puts a flushed or held file in place; throws "Cannot create file PATH", or for a held file also
// "Cannot write file PATH".
void PlaceStagedFile(StagedFile& file);
// Waits until the renames in `folder` are on the disk; a failure is not reported, as the files
// are complete either way.
void SyncFolder(const QByteArray& folder);

// Puts staged files in place as one commit, the way databases commit a group of transactions:
// the files are flushed together (FlushStagedFiles), each flushed file is placed, and then each
// folder is synced once. Element i is none when files[i] took its name, else the failure of what
// ReplaceFileContents would have thrown (for a file after a failed one of its chain, that one's
// failure); a file that failed leaves its target as it was and no temporary file behind.
std::vector<std::optional<Failure>> CommitStagedFiles(std::span<StagedFile> files);

}  // namespace bio
