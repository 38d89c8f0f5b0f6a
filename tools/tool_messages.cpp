#include "tools/tool_messages.h"

#include "output/file_writer.h"
#include "tools/terminal_text.h"

namespace bio {

void ReportError(ToolIo& io, const QStringList& lines) {
    for (const QString& line : lines) {
        io.WriteErr("biorhythm-render: " + EscapedForTerminal(line).toUtf8() + '\n');
    }
}

QString MessageOf(const std::exception& error) {
    QString text = QString::fromUtf8(error.what());
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error);
        write != nullptr && !write->reason().isEmpty()) {
        text += QStringLiteral(": ") + write->reason();
    }
    return text;
}

}  // namespace bio
