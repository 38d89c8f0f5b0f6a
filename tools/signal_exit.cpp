#include "tools/signal_exit.h"

#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>

#include "output/file_writer.h"

namespace bio {

namespace {

std::atomic<bool> errorLineOpen{false};

}  // namespace

void SetErrorLineOpen(bool open) {
    errorLineOpen.store(open, std::memory_order_relaxed);
}

void EndOnSignalsCleanly() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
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
