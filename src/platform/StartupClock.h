#pragma once

#include <QtGlobal>

// Times of the steps of start-up, counted from the first line of main, for finding where the
// first document's time goes. Logged only when QUENDREL_STARTUP_TIMES is set in the environment
// (to anything but "0"); otherwise each step costs one test of a flag.
namespace StartupClock {
// The moment counted from; the first line of main calls it. Later calls change nothing.
void Start();
// Whether the steps are logged.
bool Enabled();
// Logs "Start-up time <step>: <ms> ms" (milliseconds since Start), each step once.
void Mark(const char* step);
// Milliseconds since 1970 at Start, for times taken by other clocks (the page's).
qint64 StartedAtEpochMs();
} // namespace StartupClock
