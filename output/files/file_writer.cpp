/*
 * Writes a span of bytes through a descriptor until all of it is taken, and turns a failed create
 * or write into a FileWriteError whose reason is the system's text for errno. WriteAll does the
 * looping, and the throwing helpers read errno when they are called.
 */
#include "output/files/file_writer.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace bio {

namespace {

// Waits with no timeout until fd takes output. An interrupted poll is retried, and an error or
// invalid descriptor gives false, so the write fails instead of looping.
bool WaitUntilWritable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        const int ready = poll(&entry, 1, -1);
        if (ready > 0) {
            return (entry.revents & (POLLERR | POLLNVAL)) == 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

QString SystemReason(int error) {
    // strerrordesc_np, unlike strerror, is safe from several threads at once.
    const char* text = strerrordesc_np(error);
    // An errno with no description gives text such as "system error 4242".
    return text != nullptr ? QString::fromUtf8(text) : QStringLiteral("system error %1").arg(error);
}

void ThrowCannotCreate(const QString& path, const QString& reason) {
    throw FileWriteError(QStringLiteral("Cannot create file %1").arg(path), reason);
}

void ThrowCannotCreate(const QString& path) {
    ThrowCannotCreate(path, SystemReason(errno));
}

void ThrowCannotWrite(const QString& path) {
    throw FileWriteError(QStringLiteral("Cannot write file %1").arg(path), SystemReason(errno));
}

bool WriteAll(int fd, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A full non-blocking output is waited for, then the same remaining bytes are written
            // again.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // A write that takes nothing would loop forever, so it fails with EIO for the caller
            // to report.
            errno = EIO;
            return false;
        }
        // With 10 bytes and 4 written, the next write starts at byte 4 with 6 left.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

void WriteToStandardOutput(std::span<const unsigned char> bytes) {
    if (!WriteAll(STDOUT_FILENO, bytes)) {
        throw FileWriteError(QStringLiteral("Cannot write standard output"), SystemReason(errno));
    }
}

void WriteToDescriptor(int fd, const QString& path, std::span<const unsigned char> bytes) {
    if (!WriteAll(fd, bytes)) {
        ThrowCannotWrite(path);
    }
}

}  // namespace bio
