// biorhythm-render as it made its files durable before folder syncs were grouped: each chart
// file flushed, renamed and its folder synced on its own, two waits for the disk a chart. Only
// scripts/bench-batch runs it, next to the real tool, to show what the grouped syncs save.
#include "file_writer.h"
#include "render_program.h"

namespace {

class EachFileSyncedIo final : public bio::ToolIo {
  public:
    void WriteOut(std::span<const unsigned char> bytes) override { real_.WriteOut(bytes); }
    void WriteErr(const QByteArray& text) override { real_.WriteErr(text); }
    bool ErrIsTerminal() const override { return real_.ErrIsTerminal(); }
    void SaveFile(const QString& path, std::span<const unsigned char> bytes) override {
        bio::ReplaceFileContents(path, bytes);
    }
    void WriteTo(int fd, const QString& path, std::span<const unsigned char> bytes) override {
        real_.WriteTo(fd, path, bytes);
    }
    std::FILE* OpenBatch(const QString& path) override { return real_.OpenBatch(path); }

  private:
    bio::ToolIo& real_ = bio::ProcessIo();
};

}  // namespace

int main(int argc, char** argv) {
    EachFileSyncedIo io;
    return bio::RenderProgram(argc, argv, io);
}
