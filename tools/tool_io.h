#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <span>

namespace bio {

inline std::span<const unsigned char> BytesOf(const QByteArray& text) {
    return {reinterpret_cast<const unsigned char*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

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
    // Makes the names of the files saved so far durable (SaveFile may sync their folders a group
    // at a time); called once the charts are written.
    virtual void SyncFiles() {}
    // Opens the batch file for reading ("-": standard input); null with errno set on failure.
    virtual std::FILE* OpenBatch(const QString& path) = 0;
};

// The real streams and files.
ToolIo& ProcessIo();

}  // namespace bio
