#include "tools/tool_messages.h"

#include "request/terminal_text.h"
#include "tools/tool_io.h"

namespace bio {

void ReportError(ToolIo& io, const QStringList& lines) {
    for (const QString& line : lines) {
        io.WriteErr("biorhythm-render: " + EscapedForTerminal(line).toUtf8() + '\n');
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

}  // namespace bio
