#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "batch_shard.h"
#include "chart_file_format.h"
#include "terminal_text.h"

namespace bio {

// The texts of one chart request, as given on the command line or in a batch row.
struct ChartRequest {
    QString day;
    QString month;
    QString year;
    QString name;
    QString maiden;
    QString periodMonth;
    QString periodYear;
};

// What the command line asked for.
struct RenderOptions {
    enum class Action { Render, Batch, Help, Version };
    Action action = Action::Render;

    ChartRequest request;        // single runs
    QString batchFile;           // --batch: a CSV file, or "-" for standard input
    int jobs = 0;                // --jobs; 0 for one per core
    BatchShard shard;            // --shard; the whole file when absent
    std::optional<QDate> today;  // the system date when absent
    bool json = false;
    QString output;  // a file, "-" for standard output, a pattern with {n} in a batch; may be
                     // empty with --json
    // --format, else what the output's extension names; always set when there is an output.
    std::optional<ChartFileFormat> format;
    // The open descriptor -o names (/dev/stdout, /dev/fd/N, ...), written through as "-" is;
    // -1 for a file.
    int outputDescriptor = -1;
    // The creation date of PDF files: --today at midnight UTC, else SOURCE_DATE_EPOCH; none for
    // the clock's.
    std::optional<QDateTime> pdfCreated;
};

// A command line that cannot be run; what() names the problem in one line.
class UsageError : public std::runtime_error {
  public:
    // Escaped here: the text may quote outside bytes, and what() ends at a NUL.
    explicit UsageError(const QString& message)
        : std::runtime_error(EscapedForTerminal(message).toStdString()) {}
};

// Parses the arguments (program name first), with SOURCE_DATE_EPOCH from the environment and
// the descriptors -o may name from the process. Throws UsageError.
RenderOptions ParseRenderOptions(const QStringList& arguments);

// The text of --help.
QString RenderHelp();

}  // namespace bio
