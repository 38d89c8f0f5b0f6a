#include "tools/signal_exit.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include "output/files/temporary_files.h"

namespace bio {

namespace {

std::atomic<bool> errorLineOpen{false};

// The signals whose default action ends the process and that come from outside it: a user, a
// timer, a closed pipe, the system. Left out are those the process raises on itself through a
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which are taken by the
// thread at fault and must end it where it is, and SIGXFSZ, which a write over the file size
// limit raises in its own thread.
std::vector<int> EndingSignals() {
    std::vector<int> ending = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGPIPE, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGXCPU, SIGSTKFLT};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        ending.push_back(signal);
    }
    return ending;
}

}  // namespace

void SetErrorLineOpen(bool open) {
    errorLineOpen.store(open, std::memory_order_relaxed);
}

void EndOnSignalsCleanly() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : EndingSignals()) {
        // A batch started in the background, or under nohup, ignores some of them: keep that.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&set, signal);
        }
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread([set] {
            int signal = 0;
            while (sigwait(&set, &signal) != 0) {
            }
            AbandonTemporaryFiles();
            if (errorLineOpen.load(std::memory_order_relaxed)) {
                [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
            }
            _exit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

}  // namespace bio
