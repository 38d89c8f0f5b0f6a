// biorhythm-render as it made its files durable before group commits, for scripts/bench-batch to
// run next to the real tool. The first argument picks the scheme, the rest go to the tool:
//   sync-each   each chart file flushed, renamed and its folder synced on its own: two waits
//               for the disk a chart;
//   flush-each  each chart file flushed on its own before its rename, the folders synced once a
//               group of renames: one wait a chart.
// Both write through writer threads of their own, a few per drawer, as the batch did then.
#include <cstring>
#include <iostream>

#include "output/staged_file.h"
#include "tools/render_program.h"

namespace {

class EarlierDurabilityIo final : public bio::ToolIo {
  public:
    explicit EarlierDurabilityIo(bool syncEach) : syncEach_(syncEach) {}
    using ToolIo::WriteOut;
    void WriteOut(std::span<const unsigned char> bytes) override { real_.WriteOut(bytes); }
    void WriteErr(const QByteArray& text) override { real_.WriteErr(text); }
    bool ErrIsTerminal() const override { return real_.ErrIsTerminal(); }
    void SaveFile(const QString& path, std::span<const unsigned char> bytes) override {
        if (syncEach_) {
            bio::ReplaceFileContents(path, bytes);
        } else {
            real_.SaveFile(path, bytes);
        }
    }
    void WriteTo(int fd, const QString& path, std::span<const unsigned char> bytes) override {
        real_.WriteTo(fd, path, bytes);
    }
    void SyncFiles() override { real_.SyncFiles(); }
    std::FILE* OpenBatch(const QString& path) override { return real_.OpenBatch(path); }

  private:
    const bool syncEach_;
    bio::ToolIo& real_ = bio::ProcessIo();
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 ||
        (std::strcmp(argv[1], "sync-each") != 0 && std::strcmp(argv[1], "flush-each") != 0)) {
        std::cerr << "usage: render_earlier_durability sync-each|flush-each TOOL-ARGUMENTS...\n";
        return 2;
    }
    EarlierDurabilityIo io(std::strcmp(argv[1], "sync-each") == 0);
    argv[1] = argv[0];
    return bio::RenderProgram(argc - 1, argv + 1, io);
}
