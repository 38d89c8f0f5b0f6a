#include "render_tool.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <exception>

#include "batch_run.h"
#include "chart_json.h"
#include "chart_months.h"
#include "chart_request.h"
#include "render_options.h"

namespace bio {

namespace {

int RunSingle(const RenderOptions& options, ToolIo& io) {
    RequestOutcome outcome = ReadChartRequest(options.request, OptionNames());
    if (!outcome.accepted) {
        ReportError(io, outcome.refusal);
        return kExitFailed;
    }
    // One reading of the date for the whole run, so all twelve months of 99 agree.
    const RenderInputs inputs{options.request.name, options.request.maiden,
                              options.today.value_or(QDate::currentDate()), QLocale::system()};
    const ChartTarget target{options.output, options.format.value_or(ChartFileFormat::Png)};
    try {
        RenderRequestCharts(*outcome.accepted, inputs, target, io, [&](const CalcState& state) {
            if (options.json) {
                io.WriteOut(JsonLine(ChartJson(state, DayOfLifeOn(state, inputs.today))));
            }
        });
    } catch (const std::exception& e) {
        ReportError(io, {QString::fromUtf8(e.what())});
        return kExitFailed;
    }
    return kExitOk;
}

void ReportUsage(ToolIo& io, const QString& problem) {
    ReportError(io, {problem});
    io.WriteErr("Try 'biorhythm-render --help'.\n");
}

// Runs `work`, turning what it throws into the message and exit status of the tool.
template <typename Work>
int Guarded(ToolIo& io, const Work& work) {
    try {
        return work();
    } catch (const UsageError& e) {
        ReportUsage(io, QString::fromUtf8(e.what()));
        return kExitUsage;
    } catch (const std::exception& e) {
        ReportError(io, {QString::fromUtf8(e.what())});
        return kExitFailed;
    }
}

QString EscapedBytes(const QByteArray& bytes) {
    QString text;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        text += code >= 0x20 && code < 0x7f
                    ? QString(QLatin1Char(c))
                    : QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
    return text;
}

}  // namespace

std::optional<QStringList> DecodeArguments(int argc, const char* const* argv, ToolIo& io) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes) {
            ReportUsage(io, QStringLiteral("the argument '%1' is not text in the locale's "
                                           "encoding; file names and names must be")
                                .arg(EscapedBytes(bytes)));
            return std::nullopt;
        }
        arguments << text;
    }
    return arguments;
}

void ReportError(ToolIo& io, const QStringList& lines) {
    for (const QString& line : lines) {
        io.WriteErr("biorhythm-render: " + line.toUtf8() + '\n');
    }
}

int AnswerWithoutRunning(const QStringList& arguments, ToolIo& io) {
    return Guarded(io, [&] {
        switch (ParseRenderOptions(arguments).action) {
            case RenderOptions::Action::Help:
                io.WriteOut(RenderHelp().toUtf8());
                return kExitOk;
            case RenderOptions::Action::Version:
                io.WriteOut("biorhythm-render " BIORHYTHM_VERSION "\n");
                return kExitOk;
            case RenderOptions::Action::Render:
            case RenderOptions::Action::Batch:
                break;
        }
        return -1;
    });
}

int RunRenderTool(const QStringList& arguments, ToolIo& io) {
    const int answered = AnswerWithoutRunning(arguments, io);
    if (answered >= 0) {
        return answered;
    }
    return Guarded(io, [&] {
        const RenderOptions options = ParseRenderOptions(arguments);
        const int status = options.action == RenderOptions::Action::Batch ? RunBatch(options, io)
                                                                          : RunSingle(options, io);
        io.SyncFiles();
        return status;
    });
}

}  // namespace bio
