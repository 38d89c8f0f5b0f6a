#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "output/file_writer.h"

namespace bio {

// ReplaceFileContents for many files from many threads, with one wait for the disk a file
// instead of two. Each file is flushed before it is renamed over its target, as there, so that
// no crash leaves a half-written file under a final name. The renames are made durable as
// databases make commits durable, a group at a time: each folder is synced once for every group
// of renames in it, and once more when the writer is destroyed (or by SyncFolders), instead of
// once a file. A crash before that may leave the last group's names as they were (the old file,
// or none), never a partial file.
//
// Replace throws what ReplaceFileContents throws, with the same promise: on failure `path` is
// as it was and no temporary file is left behind.
class FileGroupWriter {
  public:
    static constexpr int kGroup = 64;  // renames a folder sync makes durable at most

    FileGroupWriter() = default;
    FileGroupWriter(const FileGroupWriter&) = delete;
    FileGroupWriter& operator=(const FileGroupWriter&) = delete;
    ~FileGroupWriter();

    void Replace(const QString& path, std::span<const unsigned char> bytes);
    // Makes every rename so far durable.
    void SyncFolders();

  private:
    std::mutex mutex_;
    std::set<QByteArray> unsynced_;  // folders with renames not yet synced
    int renames_ = 0;                // since the last sync
};

// Puts staged files in place as one commit, the way databases commit a group of transactions:
// the files are flushed together (FlushStagedFiles), each flushed file is renamed over its
// target, and then each folder is synced once. Element i is null when
// files[i] took its name, else what ReplaceFileContents would have thrown; a file that failed
// leaves its target as it was and no temporary file behind.
std::vector<std::exception_ptr> CommitStagedFiles(std::span<StagedFile> files);

}  // namespace bio
