#include "output/file_group_writer.h"

#include <utility>

#include "output/file_writer.h"

namespace bio {

FileGroupWriter::~FileGroupWriter() {
    SyncFolders();
}

void FileGroupWriter::Replace(const QString& path, std::span<const unsigned char> bytes) {
    StagedFile file = StageFileContents(path, bytes);
    // Flushes from many threads at once are the ones the file system joins into one commit.
    FlushStagedFile(file);
    PlaceStagedFile(file);
    std::unique_lock lock(mutex_);
    unsynced_.insert(file.Folder());
    if (++renames_ >= kGroup) {
        lock.unlock();
        SyncFolders();
    }
}

void FileGroupWriter::SyncFolders() {
    std::set<QByteArray> folders;
    {
        const std::lock_guard lock(mutex_);
        folders.swap(unsynced_);
        renames_ = 0;
    }
    for (const QByteArray& folder : folders) {
        SyncFolder(folder);
    }
}

std::vector<std::exception_ptr> CommitStagedFiles(std::span<StagedFile> files) {
    // Every flush comes before the first rename, so that all of them wait on the same commit.
    std::vector<std::exception_ptr> failures = FlushStagedFiles(files);
    std::set<QByteArray> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (failures[i]) {
            continue;
        }
        try {
            PlaceStagedFile(files[i]);
            folders.insert(files[i].Folder());
        } catch (...) {
            failures[i] = std::current_exception();
        }
    }
    for (const QByteArray& folder : folders) {
        SyncFolder(folder);
    }
    return failures;
}

}  // namespace bio
