#include "render_options.h"

#include <QCommandLineParser>

namespace bio {

namespace {

struct FieldOption {
    const char* name;
    const char* description;
    QString RenderOptions::*field;
    bool required;
};

const FieldOption kFieldOptions[] = {
    {"day", "birth day", &RenderOptions::day, true},
    {"month", "birth month", &RenderOptions::month, true},
    {"year", "birth year", &RenderOptions::year, true},
    {"name", "first name and surname", &RenderOptions::name, true},
    {"maiden", "maiden surname (optional)", &RenderOptions::maiden, false},
    {"period-month", "month to chart, 1-12, or 99 for all twelve", &RenderOptions::periodMonth,
     true},
    {"period-year", "year to chart", &RenderOptions::periodYear, true},
};

}  // namespace

QString RenderUsage() {
    return QStringLiteral(
        "usage: biorhythm-render --day D --month M --year Y --name TEXT [--maiden TEXT]\n"
        "                        --period-month M --period-year Y [--today YYYY-MM-DD]\n"
        "                        [--json] -o FILE.png|FILE.jpg\n"
        "With --period-month 99 the twelve months go to FILE-01.EXT ... FILE-12.EXT.\n"
        "--json prints one line of chart data per month; -o may then be left out.\n");
}

std::optional<RenderOptions> ParseRenderOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const FieldOption& option : kFieldOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromLatin1(option.description),
                                            QStringLiteral("text")));
    }
    const QCommandLineOption today(QStringLiteral("today"),
                                   QStringLiteral("date of processing, YYYY-MM-DD"),
                                   QStringLiteral("date"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("print the chart data as JSON lines"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("image file (.png or .jpg)"),
                                    QStringLiteral("file"));
    parser.addOptions({today, json, output});

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]);
        return std::nullopt;
    }
    RenderOptions result;
    for (const FieldOption& option : kFieldOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (option.required && !parser.isSet(name)) {
            error = QStringLiteral("missing option --%1").arg(name);
            return std::nullopt;
        }
        result.*option.field = parser.value(name);
    }
    if (parser.isSet(today)) {
        const QDate date = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!date.isValid()) {
            error = QStringLiteral("--today wants a date YYYY-MM-DD, not '%1'")
                        .arg(parser.value(today));
            return std::nullopt;
        }
        result.today = date;
    }
    result.json = parser.isSet(json);
    result.output = parser.value(output);
    if (result.output.isEmpty() && !result.json) {
        error = QStringLiteral("missing option -o FILE");
        return std::nullopt;
    }
    return result;
}

}  // namespace bio
