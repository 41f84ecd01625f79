#pragma once

#include "diff/DiffComputation.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <optional>

// One run of the difference computation on a thread of its own. It works on a copy of its inputs
// taken when it was made, never on the view's state, and hands its progress and its rows back as
// update records that the user-interface thread collects in batches, in the order they were posted.
// A stop request takes effect at the end of the computation's next loop pass; nothing is posted
// after it.
class DiffLoadThread : public QThread {
    Q_OBJECT

public:
    struct Update {
        double Progress = 0;
        bool IsComplete = false;
        // The displayed rows, in the final update only.
        DiffRangeList Diffs;
        // Set when the computation failed: the final update then carries no rows.
        std::optional<QString> Failure;
    };

    DiffLoadThread(DiffInputs inputs, quint64 generation, QObject* parent = nullptr);
    ~DiffLoadThread() override;

    quint64 Generation() const { return mGeneration; }
    void RequestStop() { mStop = true; }
    bool StopRequested() const { return mStop; }

    // The updates posted since the last call, oldest first.
    QList<Update> TakeUpdates();

signals:
    // Raised on the worker when the update queue goes from empty to holding an update; a receiver
    // on another thread gets it queued and drains the whole batch at once.
    void UpdatesPosted(quint64 generation);

protected:
    void run() override;

private:
    void post(Update update);

    const DiffInputs mInputs;
    const quint64 mGeneration;
    std::atomic<bool> mStop{false};
    QMutex mMutex;
    QList<Update> mUpdates;
};
