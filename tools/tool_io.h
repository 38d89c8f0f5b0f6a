#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "request/failure.h"

namespace bio {

inline std::span<const unsigned char> BytesOf(const QByteArray& text) {
    return {reinterpret_cast<const unsigned char*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

// A file whose saving was begun by ToolIo::BeginSave and waits for its group's commit. Dropped
// uncommitted, it is as if it had never been saved.
class PendingSave {
  public:
    virtual ~PendingSave() = default;
    // The saves of one row (its number here; 0 for none) are put in place in the order given to
    // CommitSaves, and none after one that fails: a row stops at the month it cannot write.
    int row = 0;
};

// Everything the command-line renderer does to the world outside: its two streams, the chart
// files and the batch file. The program uses the real one; the fuzz target one that touches
// nothing.
class ToolIo {
  public:
    virtual ~ToolIo() = default;
    // Writes all of `bytes` to standard output or throws std::runtime_error.
    virtual void WriteOut(std::span<const unsigned char> bytes) = 0;
    void WriteOut(const QByteArray& text) { WriteOut(BytesOf(text)); }
    // Standard error; nothing is left to do when that fails.
    virtual void WriteErr(const QByteArray& text) = 0;
    virtual bool ErrIsTerminal() const = 0;
    // Replaces the file `path` with `bytes`, whole or not at all, or throws std::runtime_error.
    // Called from several threads at once in a batch.
    virtual void SaveFile(const QString& path, std::span<const unsigned char> bytes) = 0;
    // Writes all of `bytes` through the open descriptor `fd`, which the name `path` stands for,
    // as WriteOut does, or throws std::runtime_error.
    virtual void WriteTo(int fd, const QString& path, std::span<const unsigned char> bytes) = 0;
    // SaveFile in two steps, for a batch on a disk that commits its files a group at a time:
    // BeginSave writes the bytes beside `path` (throwing what SaveFile throws) and CommitSaves
    // puts a group of begun saves in place, returning for each one null or why it failed. A null
    // save was saved at once, which is what these do unless a ToolIo has a cheaper way for groups.
    virtual std::unique_ptr<PendingSave> BeginSave(const QString& path,
                                                   std::span<const unsigned char> bytes) {
        SaveFile(path, bytes);
        return nullptr;
    }
    virtual std::vector<std::optional<Failure>> CommitSaves(
        std::span<const std::unique_ptr<PendingSave>> saves) {
        return std::vector<std::optional<Failure>>(saves.size());
    }
    // Opens the batch file for reading ("-": standard input); null with errno set on failure.
    virtual std::FILE* OpenBatch(const QString& path) = 0;
};

// The real streams and files.
ToolIo& ProcessIo();

}  // namespace bio
