#pragma once

#include <QString>
#include <span>
#include <stdexcept>

namespace bio {

// Writing bytes through a descriptor, and what a failed write of a file says.
//
// A write through a descriptor goes on until every byte is taken: an interrupted write is
// resumed, a partial one continued from where it stopped, and a non-blocking output that is full
// is waited for. It ends in one of two states: all bytes written, or a failure with errno set,
// after which how much of the data reached the output is unknown.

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

// FileWriteError("Cannot create file PATH") with `reason`, or the text of errno.
[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason);
[[noreturn]] void ThrowCannotCreate(const QString& path);
// FileWriteError("Cannot write file PATH") with the text of errno.
[[noreturn]] void ThrowCannotWrite(const QString& path);

// Writes all of `bytes` to `fd`; false with errno set when the descriptor refuses them.
bool WriteAll(int fd, std::span<const unsigned char> bytes);

// Writes all of `bytes` to file descriptor 1. Throws FileWriteError("Cannot write standard
// output") when the output refuses the data (a closed pipe, a full disk, a file size limit).
//
// A closed pipe raises SIGPIPE, which by default ends the process before the error can be
// reported; a caller that wants the error ignores SIGPIPE first.
void WriteToStandardOutput(std::span<const unsigned char> bytes);

// Writes all of `bytes` to the open descriptor `fd`, the one the name `path` stands for, as
// WriteToStandardOutput does; throws FileWriteError("Cannot write file PATH").
void WriteToDescriptor(int fd, const QString& path, std::span<const unsigned char> bytes);

}  // namespace bio
