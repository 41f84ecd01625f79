#pragma once

#include <QList>
#include <QThread>
#include <QVariantMap>

// A worker thread with a queue of updates for the UI thread. Run is raised on the worker thread
// (connect it directly); what the body posts with AddUserInterfaceUpdate arrives on the thread
// object's own thread as UserInterfaceUpdate, in posting order.
class TarveshUpdaterThread : public QThread {
    Q_OBJECT

public:
    explicit TarveshUpdaterThread(QObject* parent = nullptr);
    ~TarveshUpdaterThread() override;

    // Starts a run of the body.
    void Start();
    // Called from the body: queues one update for the UI thread.
    void AddUserInterfaceUpdate(const QVariantMap& update);
    // Asks the body to stop and waits for it; updates it posted but not yet delivered are dropped.
    void Stop();

signals:
    void Run(TarveshUpdaterThread* thread);
    void UserInterfaceUpdate(TarveshUpdaterThread* thread, const QList<QVariantMap>& updates);

protected:
    void run() override;

private:
    // Raised by each Start and Stop; an update is delivered only when its run is still the
    // current one.
    QAtomicInt mGeneration;
    int mRunGeneration = 0;
};
