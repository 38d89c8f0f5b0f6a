#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace bio::test {

// A job as the capturing backend stored it.
struct CapturedJob {
    int id = 0;
    QString pdfPath;
    QString title;
    QString options;
};

// A private CUPS scheduler for the printing tests, so that they never see the machine's own
// printers: its own configuration, spool, state and socket under a temporary folder, and queues
// that hand each job's PDF to a capturing backend. Clients of this process reach it through
// CUPS_SERVER; HOME and CUPS_SERVERROOT point into the folder so no lpoptions from outside set a
// default. The scheduler dies with this process, even when the process crashes.
class PrivateCups {
  public:
    // Creates the folder and sets the environment; call before Qt first asks for a printer.
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts cupsd and waits until it answers; false with a reason on failure.
    bool Start(std::string* error);
    void Stop();

    // Removes every queue and every captured job.
    void Reset();
    // A queue on the cups-pdf driver whose jobs are captured; orientationDefault is the queue's
    // orientation-requested default (empty: none).
    void AddQueue(const QString& name, const QString& orientationDefault = {});
    void RemoveQueue(const QString& name);
    void SetDefault(const QString& name);
    // Writes HOME's lpoptions with a default destination of its own.
    void SetUserDefault(const QString& name);

    // Waits (bounded) until the scheduler has no pending job; false on timeout.
    bool WaitUntilIdle();
    // The jobs the scheduler reports as completed / as known at all (any state).
    QStringList CompletedJobs();
    QStringList AllJobs();
    // The documents captured for a queue, by job id.
    std::vector<CapturedJob> Captured(const QString& queue);

    QString Folder() const { return base_; }

    // Runs a CUPS client tool against this scheduler; its exit code (-1: did not finish).
    int Run(const QString& program, const QStringList& args, QString* out = nullptr,
            QString* err = nullptr);

  private:
    void Require(const QString& program, const QStringList& args);
    QString base_;
    QProcess* cupsd_ = nullptr;
};

// The scheduler of this test process (started by the test main).
PrivateCups& TestCups();

}  // namespace bio::test
