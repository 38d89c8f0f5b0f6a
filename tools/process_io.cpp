#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

#include "output/files/file_writer.h"
#include "output/files/staged_file.h"
#include "tools/tool_io.h"

namespace bio {

namespace {

class StagedSave final : public PendingSave {
  public:
    explicit StagedSave(StagedFile staged) : file(std::move(staged)) {}
    StagedFile file;
};

class RealIo final : public ToolIo {
  public:
    RealIo() {
        // A stream the caller closed must not be taken over by the first file we open: it
        // gets /dev/null, and the tool remembers that it cannot be written.
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            closed_[fd] = fcntl(fd, F_GETFD) < 0;
            if (closed_[fd]) {
                const int null = open("/dev/null", O_RDWR);
                if (null >= 0 && null != fd) {
                    dup2(null, fd);
                    close(null);
                }
            }
        }
        errIsTerminal_ = isatty(STDERR_FILENO) == 1;
    }

    using ToolIo::WriteOut;
    void WriteOut(std::span<const unsigned char> bytes) override {
        if (closed_[STDOUT_FILENO]) {
            throw FileWriteError(QStringLiteral("Cannot write standard output"),
                                 SystemReason(EBADF));
        }
        WriteToStandardOutput(bytes);
    }

    void WriteTo(int fd, const QString& path, std::span<const unsigned char> bytes) override {
        if (fd <= STDERR_FILENO && closed_[fd]) {
            throw FileWriteError(QStringLiteral("Cannot write file %1").arg(path),
                                 SystemReason(EBADF));
        }
        WriteToDescriptor(fd, path, bytes);
    }

    void WriteErr(const QByteArray& text) override {
        // Nobody is left to tell when the error stream fails.
        const char* data = text.constData();
        std::size_t size = static_cast<std::size_t>(text.size());
        while (size > 0) {
            const ssize_t written = write(STDERR_FILENO, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    bool ErrIsTerminal() const override { return errIsTerminal_; }

    void SaveFile(const QString& path, std::span<const unsigned char> bytes) override {
        ReplaceFileContents(path, bytes);
    }

    // A batch on a disk commits its files as groups: one wait for the journal a group.
    std::unique_ptr<PendingSave> BeginSave(const QString& path,
                                           std::span<const unsigned char> bytes) override {
        return std::make_unique<StagedSave>(StageFileContents(path, bytes));
    }

    std::vector<std::optional<Failure>> CommitSaves(
        std::span<const std::unique_ptr<PendingSave>> saves) override {
        std::vector<StagedFile> files;
        files.reserve(saves.size());
        for (const std::unique_ptr<PendingSave>& save : saves) {
            files.push_back(std::move(static_cast<StagedSave&>(*save).file));
            files.back().chain = static_cast<std::uint64_t>(save->row);
        }
        return CommitStagedFiles(files);
    }

    std::FILE* OpenBatch(const QString& path) override {
        if (path == QLatin1String("-")) {
            if (closed_[STDIN_FILENO]) {
                errno = EBADF;  // it holds /dev/null, which would read as an empty batch
                return nullptr;
            }
            const int fd = dup(STDIN_FILENO);
            return fd < 0 ? nullptr : fdopen(fd, "rb");
        }
        return std::fopen(QFile::encodeName(path).constData(), "rb");
    }

  private:
    bool closed_[3] = {};
    bool errIsTerminal_ = false;
};

}  // namespace

ToolIo& ProcessIo() {
    static RealIo io;
    return io;
}

}  // namespace bio
