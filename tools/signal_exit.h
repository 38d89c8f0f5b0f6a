#pragma once

namespace bio {

// Makes the signals that end a process by default (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGALRM, ...: all but those of a fault and SIGXFSZ) end it with 128 + the signal's number after
// the temporary files of the writes under way are removed: a final name keeps its old content or
// a whole new chart. The signals are blocked in every thread and taken by one thread of their
// own, so nothing runs inside a signal handler. A signal the caller ignores stays ignored: ignore
// it before this call. Call it first in main, before any other thread starts; if no thread can
// be started, the signals keep their usual effect.
void EndOnSignalsCleanly();

// Whether standard error now stands in the middle of a line (a progress line on a terminal),
// which such an ending closes first, so that the shell's prompt starts on a line of its own.
void SetErrorLineOpen(bool open);

}  // namespace bio
