/*
 * Runs the comparison on the worker and turns its outcome into one last update, holding either the
 * rows or a failure text. Progress and outcome go through the same mutex-guarded queue, which the
 * receiver empties in one exchange. A stopped run ends without a last update, so a receiver must
 * not wait for one after asking to stop.
 */
#include "diff/DiffLoadThread.h"

#include "platform/RuntimeException.h"

#include <QMutexLocker>

#include <new>

DiffLoadThread::DiffLoadThread(DiffInputs inputs, quint64 generation, QObject* parent)
    : QThread(parent), mInputs(std::move(inputs)), mGeneration(generation) {}

DiffLoadThread::~DiffLoadThread() {
    // Whoever lets the thread go has asked it to stop; the run ends at its next loop pass.
    mStop = true;
    // The callbacks given to Compute use this object, so its members must outlive the run.
    wait();
}

QList<DiffLoadThread::Update> DiffLoadThread::TakeUpdates() {
    QMutexLocker lock(&mMutex);
    return std::exchange(mUpdates, {});
}

void DiffLoadThread::post(Update update) {
    if (mStop)
        return;
    bool first = false;
    {
        QMutexLocker lock(&mMutex);
        first = mUpdates.isEmpty();
        mUpdates.append(std::move(update));
    }
    // Emitted after the lock is released: a directly connected receiver that calls TakeUpdates
    // would otherwise block on the mutex.
    if (first)
        emit UpdatesPosted(mGeneration);
}

void DiffLoadThread::run() {
    Update final;
    final.Progress = 1.0;
    final.IsComplete = true;
    try {
        DiffResult result = DiffComputation::Compute(
            mInputs,
            [this](double progress) {
                post(Update{progress, false, {}, std::nullopt});
            },
            [this] { return mStop.load(); });
        final.Diffs = std::move(result.Displayed);
    } catch (const DiffStopped&) {
        return;
    } catch (const RuntimeException& error) {
        final.Failure = error.Message();
    } catch (const std::bad_alloc&) {
        final.Failure = QStringLiteral("There is not enough memory to compare these texts.");
    } catch (const std::exception& error) {
        final.Failure = QString::fromLocal8Bit(error.what());
    }
    if (mStop)
        return;
    post(std::move(final));
}
