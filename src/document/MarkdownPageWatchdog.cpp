/*
 * Runs one single-shot timer for a length-based wait, so a new Watch replaces the wait before it.
 */
#include "document/MarkdownPageWatchdog.h"

#include <algorithm>

MarkdownPageWatchdog::MarkdownPageWatchdog(QObject* parent) : QObject(parent) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, [this] { emit Expired(mTimer.interval()); });
}

int MarkdownPageWatchdog::BoundMs(qsizetype characters) const {
    const qint64 bound = qint64(mBaseMs) + qint64(characters) * MsPerKiloCharacter / 1024;
    return int(std::min<qint64>(bound, MaxMs));
}

void MarkdownPageWatchdog::Watch(qsizetype characters, int patience) {
    qint64 bound = BoundMs(characters);
    // By default 102,400 characters give 18000 ms, and patience 2 makes that 72000; stopping at
    // MaxMs keeps a large patience from overflowing.
    for (int i = 0; i < patience && bound < MaxMs; ++i)
        bound *= 2;
    mTimer.start(int(std::min<qint64>(bound, MaxMs)));
}

void MarkdownPageWatchdog::Stop() {
    mTimer.stop();
}
