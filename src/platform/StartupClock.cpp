/*
 * Start fixes the zero point on two clocks, a monotonic one for the logged differences and the
 * wall clock for comparison with other clocks, and reads the environment once. Marks made before
 * Start log nothing, because the flag is still false.
 */
#include "platform/StartupClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <cstdio>

namespace {
QElapsedTimer gClock;
qint64 gEpochMs = 0;
bool gEnabled = false;
} // namespace

void StartupClock::Start() {
    if (gClock.isValid())
        return;
    gClock.start();
    gEpochMs = QDateTime::currentMSecsSinceEpoch();
    const QByteArray value = qgetenv("QUENDREL_STARTUP_TIMES");
    gEnabled = !value.isEmpty() && value != "0";
}

bool StartupClock::Enabled() {
    return gEnabled;
}

void StartupClock::Mark(const char* step) {
    if (!gEnabled)
        return;
    // Steps are compared by their text, not by pointer, and remembered for the life of the
    // process.
    static QSet<QByteArray> marked;
    const QByteArray name(step);
    if (marked.contains(name))
        return;
    marked.insert(name);
    // Straight to the error stream: some steps come before the application object and its
    // message handler exist.
    std::fprintf(stderr, "Start-up time %s: %.1f ms\n", step, gClock.nsecsElapsed() / 1e6);
    std::fflush(stderr);
}

qint64 StartupClock::StartedAtEpochMs() {
    return gEpochMs;
}
