#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace bio {

// Everything the command-line renderer does to the world outside: its two streams, the chart
// files and the batch file. The program uses the real one; the fuzz target one that touches
// nothing.
class ToolIo {
  public:
    virtual ~ToolIo() = default;
    // Writes all of `bytes` to standard output or throws std::runtime_error.
    virtual void WriteOut(const QByteArray& bytes) = 0;
    // Standard error; nothing is left to do when that fails.
    virtual void WriteErr(const QByteArray& text) = 0;
    virtual bool ErrIsTerminal() const = 0;
    // Replaces the file `path` with `bytes`, whole or not at all, or throws std::runtime_error.
    // Called from several threads at once in a batch.
    virtual void SaveFile(const QString& path, const QByteArray& bytes) = 0;
    // Opens the batch file for reading ("-": standard input); null with errno set on failure.
    virtual std::FILE* OpenBatch(const QString& path) = 0;
};

// The real streams and files.
ToolIo& ProcessIo();

}  // namespace bio
