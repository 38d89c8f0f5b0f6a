#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace bio {

// What the command line asked for. The field texts are kept as typed; validating them is the
// calculation's job, exactly as for the window's entry fields.
struct RenderOptions {
    QString day;
    QString month;
    QString year;
    QString name;
    QString maiden;
    QString periodMonth;
    QString periodYear;
    std::optional<QDate> today;  // the system date when absent
    bool json = false;
    QString output;  // may be empty only with --json
};

// Parses the arguments (program name first). On a usage error returns nothing and sets `error`
// to a message for the user.
std::optional<RenderOptions> ParseRenderOptions(const QStringList& arguments, QString& error);

QString RenderUsage();

}  // namespace bio
