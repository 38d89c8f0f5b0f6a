// Arbitrary argument vectors through biorhythm-render's command-line handling and the request,
// with every output thrown away: whatever the arguments, the tool answers with 0, 1 or 2.
#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/render_tool.h"
#include "tools/tool_io.h"

namespace {

// Writes nothing anywhere; a batch file holds the bytes of its own name.
class DiscardingIo final : public bio::ToolIo {
  public:
    using ToolIo::WriteOut;
    void WriteOut(std::span<const unsigned char>) override {}
    void WriteErr(const QByteArray&) override {}
    bool ErrIsTerminal() const override { return false; }
    void SaveFile(const QString&, std::span<const unsigned char>) override {}
    void WriteTo(int, const QString&, std::span<const unsigned char>) override {}
    std::FILE* OpenBatch(const QString& path) override {
        std::FILE* file = std::tmpfile();
        if (file != nullptr) {
            const QByteArray bytes = path.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
            std::rewind(file);
        }
        return file;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(qtArgc, qtArgv);
    (void)argc;
    return 0;
}

// The input is the argument vector, its arguments separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"biorhythm-render"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }

    DiscardingIo io;
    const std::optional<QStringList> arguments =
        bio::DecodeArguments(static_cast<int>(argv.size()), argv.data(), io);
    if (!arguments) {
        return 0;
    }
    const int status = bio::RunRenderTool(*arguments, io);
    bio::fuzz::Check(status == 0 || status == 1 || status == 2);
    return 0;
}
