#include "request/command_line.h"

#include <QCommandLineParser>
#include <algorithm>
#include <vector>

#include "core/request_fields.h"
#include "request/usage_error.h"

namespace bio {

namespace {

// The options besides the request's fields; the long name comes first.
struct OtherOption {
    QStringList names;
    const char* valueName;  // null for a switch
};

const std::vector<OtherOption>& OtherOptions() {
    static const std::vector<OtherOption> kOptions = {
        {{QStringLiteral("today")}, "date"},
        {{QStringLiteral("partner-day")}, "D"},
        {{QStringLiteral("partner-month")}, "M"},
        {{QStringLiteral("partner-year")}, "Y"},
        {{QStringLiteral("from")}, "date"},
        {{QStringLiteral("to")}, "date"},
        {{QStringLiteral("json")}, nullptr},
        {{QStringLiteral("ics")}, nullptr},
        {{QStringLiteral("verbose")}, nullptr},
        {{QStringLiteral("output"), QStringLiteral("o")}, "file"},
        {{QStringLiteral("format")}, "format"},
        {{QStringLiteral("batch")}, "file"},
        {{QStringLiteral("jobs")}, "n"},
        {{QStringLiteral("shard")}, "k/n"},
        {{QStringLiteral("help"), QStringLiteral("h")}, nullptr},
        {{QStringLiteral("version"), QStringLiteral("V")}, nullptr},
    };
    return kOptions;
}

// Every spelling of the option whose long name is `name`.
QStringList SpellingsOf(const QString& name) {
    for (const OtherOption& option : OtherOptions()) {
        if (option.names.front() == name) {
            return option.names;
        }
    }
    return {name};
}

// Taking the last of two values would quietly drop the other: "--name A --name B" is a
// mistake to show, not a choice to guess.
void RefuseRepeatedOptions(const QCommandLineParser& parser, const QStringList& names) {
    const QStringList given = parser.optionNames();  // each occurrence, as spelt
    for (const QString& name : names) {
        const QStringList spellings = SpellingsOf(name);
        const auto times = std::count_if(given.begin(), given.end(), [&](const QString& word) {
            return spellings.contains(word);
        });
        if (times > 1) {
            throw UsageError(
                QStringLiteral("the option --%1 is given more than once; give it once").arg(name));
        }
    }
}

}  // namespace

QString CommandLine::Value(const QString& option) const {
    const auto found = values_.find(option);
    return found == values_.end() ? QString() : found->second;
}

QString RenderHelp() {
    return QStringLiteral(
        "Usage: biorhythm-render --day D --month M --year Y --name TEXT [--maiden TEXT]\n"
        "                        --period-month M --period-year Y [OPTION]... -o FILE\n"
        "  or:  biorhythm-render --batch CSV [OPTION]... -o PATTERN\n"
        "  or:  biorhythm-render --day D --month M --year Y --from YYYY-MM-DD\n"
        "                        --to YYYY-MM-DD --json|--ics\n"
        "Draws biorhythm charts of a calendar month: the 23-day physical, 28-day emotional\n"
        "and 33-day intellectual cycles from the birth date, as the Biorhythm window does.\n"
        "\n"
        "The request:\n"
        "  --day D             birth day, 1 or 2 digits\n"
        "  --month M           birth month, 1 or 2 digits\n"
        "  --year Y            birth year, 1 to 4 digits\n"
        "  --name TEXT         first name and surname, shown in the chart's header\n"
        "  --maiden TEXT       maiden surname, shown in brackets (optional)\n"
        "  --period-month M    the month to chart, 1 to 12, or 99 for all twelve months\n"
        "  --period-year Y     the year to chart, 1 to 4 digits\n"
        "  --today YYYY-MM-DD  the date of processing (default: the day of\n"
        "                      SOURCE_DATE_EPOCH in UTC, else today); PDF files are\n"
        "                      dated that day at 00:00 UTC (else SOURCE_DATE_EPOCH)\n"
        "\n"
        "A second person (with --json):\n"
        "  --partner-day D, --partner-month M, --partner-year Y\n"
        "                      the partner's birth date; each JSON line adds the\n"
        "                      compatibility of the two: per cycle of P days, with the\n"
        "                      births D days apart and d = min(D mod P, P - D mod P),\n"
        "                      100 (P - 2d) / P per cent, and overall their mean\n"
        "\n"
        "Any span of days, with no chart:\n"
        "  --from YYYY-MM-DD --to YYYY-MM-DD\n"
        "                      print one JSON line of the values and critical days of\n"
        "                      those days (at most 1461, four years); needs --json and\n"
        "                      the birth date, and takes the partner's\n"
        "  --ics               with --from and --to: print the critical days of those\n"
        "                      days as an iCalendar file instead, one all-day event a\n"
        "                      day, to import into a calendar (dated SOURCE_DATE_EPOCH,\n"
        "                      else now)\n"
        "\n"
        "Output:\n"
        "  -o, --output FILE   the chart file; \"-\" writes the chart to standard output\n"
        "                      (needs --format); /dev/stdout, /dev/fd/N and other names\n"
        "                      of open descriptors are written through the descriptor;\n"
        "                      with period month 99 the months go to FILE-01.EXT ...\n"
        "                      FILE-12.EXT\n"
        "  --format FORMAT     png, jpeg or pdf (the printed page); without it the file's\n"
        "                      extension decides: .png, .jpg, .jpeg, .pdf\n"
        "  --json              print each chart's data and critical days as one line of\n"
        "                      JSON; -o may then be left out\n"
        "  --verbose           say on standard error how JPEG files are made\n"
        "\n"
        "Many charts in one run:\n"
        "  --batch CSV         read the requests from a CSV file (\"-\": standard input) with\n"
        "                      the header day,month,year,name,maiden,period_month,period_year\n"
        "                      in any order (maiden may be missing), and optionally\n"
        "                      partner_day,partner_month,partner_year\n"
        "  -o PATTERN          the file of each row: {n} stands for the row's number\n"
        "  --jobs N            rows drawn at once (default: one per core; with files\n"
        "                      on a disk, one less for every eight cores)\n"
        "  --shard K/N         draw only part K of N: row n when (n - 1) mod N = K - 1;\n"
        "                      N runs with K = 1 .. N write the files of one run\n"
        "\n"
        "  -h, --help          show this help and exit\n"
        "  -V, --version       show the version and exit\n"
        "\n"
        "Exit status: 0 when every chart was written, 1 when a request was refused or a\n"
        "chart could not be written, 2 for a wrong command line.\n");
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-day 15" works as well as "--day 15"; no option has a one-letter short form to clash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QStringList names;
    for (const RequestField& field : kRequestFields) {
        names << QString::fromLatin1(field.option.data(),
                                     static_cast<qsizetype>(field.option.size()));
        parser.addOption(QCommandLineOption(names.back(), QString(), QStringLiteral("text")));
    }
    for (const OtherOption& option : OtherOptions()) {
        names << option.names.front();
        parser.addOption(option.valueName == nullptr
                             ? QCommandLineOption(option.names, QString())
                             : QCommandLineOption(option.names, QString(),
                                                  QString::fromLatin1(option.valueName)));
    }
    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText());
    }
    CommandLine result;
    for (const QString& name : names) {
        if (parser.isSet(name)) {
            result.values_[name] = parser.value(name);
        }
    }
    // Help and version answer whatever else is there.
    if (result.Has(QStringLiteral("help")) || result.Has(QStringLiteral("version"))) {
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
    }
    RefuseRepeatedOptions(parser, names);
    return result;
}

}  // namespace bio
