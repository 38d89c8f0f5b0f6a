#include "tools/tool_messages.h"

#include <new>

#include "output/file_writer.h"
#include "tools/terminal_text.h"
#include "tools/tool_io.h"

namespace bio {

namespace {

// Needs no allocation: the text of running out of memory cannot fail to be made.
Failure OutOfMemory() noexcept {
    return {QStringLiteral("out of memory")};
}

}  // namespace

Failure CaughtFailure() noexcept {
    try {
        try {
            throw;
        } catch (const FileWriteError& e) {
            QString text = QString::fromUtf8(e.what());
            if (!e.reason().isEmpty()) {
                text += QStringLiteral(": ") + e.reason();
            }
            return {text};
        } catch (const std::bad_alloc&) {
            return OutOfMemory();
        } catch (const std::exception& e) {
            return {QString::fromUtf8(e.what())};
        } catch (...) {
            return {QStringLiteral("unexpected failure")};
        }
    } catch (...) {
        return OutOfMemory();  // making the text ran out of memory
    }
}

std::optional<Failure> FailureOf(const std::exception_ptr& failure) noexcept {
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        return CaughtFailure();
    }
}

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
