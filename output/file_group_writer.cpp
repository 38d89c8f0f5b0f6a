#include "file_group_writer.h"

#include <exception>
#include <set>

#include "file_writer.h"

namespace bio {

struct FileGroupWriter::Entry {
    StagedFile file;
    std::exception_ptr error;
    bool done = false;
};

void FileGroupWriter::Replace(const QString& path, std::span<const unsigned char> bytes) {
    Entry entry{StageFileContents(path, bytes), nullptr, false};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&entry);
    while (!entry.done) {
        if (flushing_) {
            flushed_.wait(lock);
            continue;
        }
        // No flush is running: this writer flushes everything waiting, its own file included.
        flushing_ = true;
        std::vector<Entry*> group;
        group.swap(waiting_);
        lock.unlock();
        FlushGroup(group);
        lock.lock();
        flushing_ = false;
        for (Entry* done : group) {
            done->done = true;
        }
        flushed_.notify_all();
    }
    lock.unlock();
    if (entry.error) {
        std::rethrow_exception(entry.error);
    }
}

void FileGroupWriter::FlushGroup(const std::vector<Entry*>& group) {
    // The first flush waits for the disk; the write-back of the others has started at staging,
    // so their flushes mostly find their data there.
    for (Entry* entry : group) {
        try {
            FlushStagedFile(entry->file);
        } catch (...) {
            entry->error = std::current_exception();
        }
    }
    std::set<QByteArray> folders;
    for (Entry* entry : group) {
        if (entry->error) {
            continue;
        }
        try {
            PlaceStagedFile(entry->file);
            folders.insert(entry->file.Folder());
        } catch (...) {
            entry->error = std::current_exception();
        }
    }
    for (const QByteArray& folder : folders) {
        SyncFolder(folder);
    }
}

}  // namespace bio
