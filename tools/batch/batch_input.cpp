#include "tools/batch/batch_input.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <new>

#include "output/files/temporary_files.h"
#include "request/usage_error.h"
#include "tools/batch/batch_csv.h"

namespace bio {

namespace {

QString SystemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray SpoolFolder() {
    const QByteArray folder = qgetenv("TMPDIR");
    return folder.isEmpty() ? QByteArrayLiteral("/tmp") : folder;
}

// A file for the copy of a batch that cannot be read twice; it has no name, so nothing is left
// behind whatever ends the run.
FilePtr SpoolFile(const QString& name) {
    const QByteArray folder = SpoolFolder();
    const int fd = CreateNamelessFile(folder);
    if (fd < 0) {
        const bool full = errno == ENOSPC || errno == EDQUOT;
        throw UsageError(QStringLiteral("%1: %2 in %3%4: %5")
                             .arg(name,
                                  full ? QStringLiteral("no room for a copy")
                                       : QStringLiteral("cannot make a copy"),
                                  QFile::decodeName(folder),
                                  qEnvironmentVariableIsEmpty("TMPDIR")
                                      ? QString()
                                      : QStringLiteral(" (TMPDIR)"),
                                  SystemReason()));
    }
    FilePtr file(fdopen(fd, "w+b"));
    if (!file) {
        close(fd);
        throw std::bad_alloc();
    }
    return file;
}

// What a pipe gives, copied to the spool as the reader takes it: the copy stops where the
// reading stops, at the first record a file would be refused for.
struct SpoolingRead {
    std::FILE* from;
    std::FILE* to;
    int writeError = 0;

    static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<SpoolingRead*>(cookie);
        const std::size_t got = std::fread(buffer, 1, size, self.from);
        if (got == 0) {
            return std::ferror(self.from) ? -1 : 0;
        }
        if (std::fwrite(buffer, 1, got, self.to) != got) {
            self.writeError = errno;
            return -1;
        }
        return static_cast<ssize_t>(got);
    }
};

FilePtr Rewindable(FilePtr file, const QString& name) {
    if (std::fseek(file.get(), 0, SEEK_CUR) == 0) {
        return file;
    }
    FilePtr copy = SpoolFile(name);
    SpoolingRead spooling{file.get(), copy.get()};
    const cookie_io_functions_t functions{SpoolingRead::Read, nullptr, nullptr, nullptr};
    FilePtr reading(fopencookie(&spooling, "rb", functions));
    if (!reading) {
        throw std::bad_alloc();
    }
    const auto noRoom = [&] {
        return UsageError(QStringLiteral("%1: no room for a copy in %2: %3")
                              .arg(name, QFile::decodeName(SpoolFolder()),
                                   QString::fromLocal8Bit(std::strerror(spooling.writeError))));
    };
    // The checks of a file, made as the bytes come, so that an endless stream (/dev/zero) is
    // refused at its first record too long, not once it has filled the folder.
    try {
        BatchReader reader(reading.get(), name);
        reader.CountRest();
    } catch (const BatchFileError& e) {
        if (spooling.writeError != 0) {
            throw noRoom();
        }
        throw UsageError(QString::fromUtf8(e.what()));
    }
    if (spooling.writeError != 0 || std::fflush(copy.get()) != 0) {
        if (spooling.writeError == 0) {
            spooling.writeError = errno;
        }
        throw noRoom();
    }
    std::rewind(copy.get());
    return copy;
}

}  // namespace

BatchInput OpenBatchInput(const QString& path, ToolIo& io) {
    BatchInput input;
    input.name = path == QLatin1String("-") ? QStringLiteral("stdin") : path;
    FilePtr opened(io.OpenBatch(path));
    if (!opened && errno == EBADF && path == QLatin1String("-")) {
        throw UsageError(
            QStringLiteral("--batch -: standard input is closed; give it the batch "
                           "file, or name the file"));
    }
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
