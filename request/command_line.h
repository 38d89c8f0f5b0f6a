#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace bio {

// The options of a command line as given, before any is checked against the others: which were
// set, and the value of each that takes one.
class CommandLine {
  public:
    bool Has(const QString& option) const { return values_.count(option) > 0; }
    // The value of an option; empty when not given.
    QString Value(const QString& option) const;

  private:
    friend CommandLine ParseCommandLine(const QStringList& arguments);
    std::map<QString, QString> values_;  // by long name
};

// Reads the arguments (program name first) against the options biorhythm-render knows. Throws
// UsageError for an unknown option, a missing value or a positional argument.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text of --help.
QString RenderHelp();

}  // namespace bio
