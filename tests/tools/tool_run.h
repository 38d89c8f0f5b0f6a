#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

namespace bio::test {

struct ToolRun {
    int exitCode = -1;  // -2 when the tool crashed
    QByteArray out;
    QByteArray err;
};

// Waits for a started process and collects what it wrote. The bound only catches a run that
// hangs: a sanitizer build on a busy machine takes minutes for what takes seconds elsewhere.
inline ToolRun Finished(QProcess& process) {
    process.closeWriteChannel();
    if (!process.waitForFinished(600000)) {
        return {};
    }
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs biorhythm-render in the C locale unless `environment` says otherwise (an empty value
// removes the variable), with `input` on its standard input.
inline ToolRun RunTool(const QStringList& arguments,
                       const QList<std::pair<QString, QString>>& environment = {{"LC_ALL", "C"}},
                       const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the tool must choose it itself
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const auto& [name, value] : environment) {
        if (value.isEmpty()) {
            env.remove(name);
        } else {
            env.insert(name, value);
        }
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BIORHYTHM_RENDER_TOOL), arguments);
    if (!process.waitForStarted(60000)) {
        return {};
    }
    process.write(input);
    return Finished(process);
}

// Runs a bash command line with the tool's path in $TOOL, for what QProcess cannot set up:
// resource limits, closed streams, devices.
inline ToolRun RunShell(const QString& script, const QString& folder) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("TOOL"), QStringLiteral(BIORHYTHM_RENDER_TOOL));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
    return Finished(process);
}

// The options of the usual request: born 15.6.1980, "Ab Cd" née "Ef", March 2000 unless said
// otherwise, processed on 1 June 2024.
inline QStringList Request(const QString& periodMonth = QStringLiteral("3"),
                           const QString& day = QStringLiteral("15")) {
    return {QStringLiteral("--day"),          day,
            QStringLiteral("--month"),        QStringLiteral("6"),
            QStringLiteral("--year"),         QStringLiteral("1980"),
            QStringLiteral("--name"),         QStringLiteral("Ab Cd"),
            QStringLiteral("--maiden"),       QStringLiteral("Ef"),
            QStringLiteral("--period-month"), periodMonth,
            QStringLiteral("--period-year"),  QStringLiteral("2000"),
            QStringLiteral("--today"),        QStringLiteral("2024-06-01")};
}

// The usual request as shell words, for RunShell.
inline QString ShellRequest(const QString& periodMonth = QStringLiteral("3")) {
    QStringList words;
    for (const QString& word : Request(periodMonth)) {
        words << QLatin1Char('\'') + word + QLatin1Char('\'');
    }
    return words.join(QLatin1Char(' '));
}

// A fresh folder for the tool's files.
class ToolTest : public testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

}  // namespace bio::test
