#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "batch_shard.h"
#include "chart_file_format.h"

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
};

// A command line that cannot be run; what() names the problem in one line.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Parses the arguments (program name first). Throws UsageError.
RenderOptions ParseRenderOptions(const QStringList& arguments);

// The text of --help.
QString RenderHelp();

}  // namespace bio
