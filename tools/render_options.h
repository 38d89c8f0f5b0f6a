#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "core/day_counting.h"
#include "core/entry_texts.h"
#include "output/chart_file_format.h"
#include "request/command_line.h"
#include "request/partner_birth.h"
#include "request/span_request.h"
#include "tools/batch/batch_shard.h"

namespace bio {

// Where the charts go and how they are dated, for a single run and a batch alike.
struct OutputSettings {
    // A file, "-" for standard output, a pattern with {n} in a batch; may be empty with --json.
    QString output;
    // --format, else what the output's extension names; set whenever there is an output.
    std::optional<ChartFileFormat> format;
    bool json = false;
    bool verbose = false;  // --verbose: say how JPEG files are made
    // --today, else the day of SOURCE_DATE_EPOCH in UTC; the system date when absent.
    std::optional<QDate> today;
    // The creation date of PDF files: --today at midnight UTC, else SOURCE_DATE_EPOCH; none for
    // the clock's.
    std::optional<QDateTime> pdfCreated;
};

// One request from the options.
struct SingleRun {
    EntryTexts request;
    OutputSettings output;
    // The open descriptor -o names (/dev/stdout, /dev/fd/N, ...), written through as "-" is;
    // -1 for a file.
    int outputDescriptor = -1;
    // The partner's birth date, checked: whose compatibility the JSON lines add.
    PartnerTexts partner;
};

// The requests of a batch file.
struct BatchRun {
    QString batchFile;  // a CSV file, or "-" for standard input
    int jobs = 0;       // --jobs; 0 for one per core
    BatchShard shard;   // --shard; the whole file when absent
    OutputSettings output;
};

enum class Answer { Help, Version };

// What the command line asked for.
using RenderOptions = std::variant<Answer, SingleRun, BatchRun, SpanRun>;

// Checks the options against each other and against the environment (SOURCE_DATE_EPOCH) and the
// process (the descriptors -o may name). Throws UsageError.
RenderOptions ValidateCommandLine(const CommandLine& line);

// Both steps at once.
inline RenderOptions ParseRenderOptions(const QStringList& arguments) {
    return ValidateCommandLine(ParseCommandLine(arguments));
}

}  // namespace bio
