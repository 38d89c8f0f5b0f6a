#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

namespace bio {

// ReplaceFileContents for many threads at once, paid for as databases pay for a commit: the
// files that arrive while one group is being flushed form the next group, which is flushed by
// one of its writers for all of them (each file flushed, all renamed, each folder synced once),
// instead of two waits for the disk per file. Groups grow with the writers waiting and need no
// timer; a lone writer pays what ReplaceFileContents pays.
//
// Replace keeps ReplaceFileContents' promise and errors: when it returns, the file is on disk
// under its name; when it throws, `path` is as it was and no temporary file is left behind. A
// crash never leaves a half-written file under a final name.
class FileGroupWriter {
  public:
    void Replace(const QString& path, std::span<const unsigned char> bytes);

  private:
    struct Entry;
    void FlushGroup(const std::vector<Entry*>& group);

    std::mutex mutex_;
    std::condition_variable flushed_;
    std::vector<Entry*> waiting_;
    bool flushing_ = false;
};

}  // namespace bio
