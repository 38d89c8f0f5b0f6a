#include "tools/batch/batch_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/usage_error.h"

namespace bio {

namespace {

QString SystemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A file for the copy of a batch that cannot be read twice; it has no name, so nothing is left
// behind whatever ends the run.
FilePtr SpoolFile(const QString& name) {
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty()) {
        folder = "/tmp";
    }
    QByteArray pattern = folder + "/.bio-batch-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw UsageError(QStringLiteral("%1: no room for a copy in %2: %3")
                             .arg(name, QFile::decodeName(folder), SystemReason()));
    }
    unlink(pattern.constData());
    FilePtr file(fdopen(fd, "w+b"));
    if (!file) {
        close(fd);
        throw std::bad_alloc();
    }
    return file;
}

FilePtr Rewindable(FilePtr file, const QString& name) {
    if (std::fseek(file.get(), 0, SEEK_CUR) == 0) {
        return file;
    }
    FilePtr copy = SpoolFile(name);
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (std::fwrite(buffer, 1, got, copy.get()) != got) {
            throw UsageError(
                QStringLiteral("%1: no room for a copy: %2").arg(name, SystemReason()));
        }
    }
    if (std::ferror(file.get())) {
        throw UsageError(QStringLiteral("%1: cannot read: %2").arg(name, SystemReason()));
    }
    std::rewind(copy.get());
    return copy;
}

}  // namespace

BatchInput OpenBatchInput(const QString& path, ToolIo& io) {
    BatchInput input;
    input.name = path == QLatin1String("-") ? QStringLiteral("stdin") : path;
    FilePtr opened(io.OpenBatch(path));
    if (!opened) {
        throw UsageError(
            QStringLiteral("cannot open the batch file %1: %2").arg(input.name, SystemReason()));
    }
    input.file = Rewindable(std::move(opened), input.name);
    input.start = std::ftell(input.file.get());
    return input;
}

void RewindBatchInput(BatchInput& input) {
    if (input.start < 0 || std::fseek(input.file.get(), input.start, SEEK_SET) != 0) {
        throw UsageError(
            QStringLiteral("%1: cannot read it again: %2").arg(input.name, SystemReason()));
    }
}

}  // namespace bio
