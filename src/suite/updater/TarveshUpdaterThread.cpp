/*
 * Runs the body on a worker thread and brings its updates back through queued calls on the
 * object's own thread. A generation number ties each update to its run.
 */
#include "suite/updater/TarveshUpdaterThread.h"

#include <QMetaObject>

TarveshUpdaterThread::TarveshUpdaterThread(QObject* parent) : QThread(parent) {}

TarveshUpdaterThread::~TarveshUpdaterThread() {
    // A QThread must not be destroyed while it runs.
    Stop();
}

void TarveshUpdaterThread::run() {
    emit Run(this);
}

void TarveshUpdaterThread::Start() {
    Stop();
    // Written before the worker starts, read only by it.
    mRunGeneration = mGeneration.fetchAndAddOrdered(1) + 1;
    start();
}

void TarveshUpdaterThread::AddUserInterfaceUpdate(const QVariantMap& update) {
    const int generation = mRunGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, update] {
            // Compared at delivery, not at posting, so updates already queued when Stop raised the
            // generation are dropped too.
            if (generation == mGeneration.loadAcquire())
                emit UserInterfaceUpdate(this, {update});
        },
        Qt::QueuedConnection);
}

void TarveshUpdaterThread::Stop() {
    mGeneration.fetchAndAddOrdered(1);
    if (isRunning()) {
        requestInterruption();
        wait();
    }
}
