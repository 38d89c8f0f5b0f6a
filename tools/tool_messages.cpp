#include "tools/tool_messages.h"

#include "request/terminal_text.h"
#include "tools/tool_io.h"

namespace bio {

namespace {

constexpr char kPrefix[] = "biorhythm-render: ";
// Back to the line's start and clear it.
constexpr char kClearLine[] = "\r\x1b[K";

}  // namespace

void ReportError(ToolIo& io, const QStringList& lines) {
    for (const QString& line : lines) {
        io.WriteErr(kPrefix + EscapedForTerminal(line).toUtf8() + '\n');
    }
}

void ReportFailure(ToolIo& io, const Failure& failure) {
    ReportError(io, {failure.text});
}

void ReportRowFailures(ToolIo& io, int row, const std::vector<Failure>& failures) {
    QStringList lines;
    for (const Failure& failure : failures) {
        lines << QStringLiteral("row %1: %2").arg(row).arg(failure.text);
    }
    ReportError(io, lines);
}

void ReportUsage(ToolIo& io, const QString& problem) {
    ReportError(io, {problem});
    io.WriteErr("Try 'biorhythm-render --help'.\n");
}

void ReportQtMessage(ToolIo& io, const QString& message) {
    io.WriteErr(kPrefix + message.toUtf8() + '\n');
}

void ShowProgressLine(ToolIo& io, const QString& text, bool last) {
    io.WriteErr(kClearLine + (kPrefix + text).toUtf8() + (last ? "\n" : ""));
}

void ClearProgressLine(ToolIo& io) {
    io.WriteErr(kClearLine);
}

}  // namespace bio
