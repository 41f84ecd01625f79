#pragma once

#include "suite/web/WebPageHost.h"

#include <QObject>
#include <QString>

// What the programs' pools of pages made ready have in common: one page (the spare) kept for the
// next control that needs one, ready once it has loaded, handed over whole to whoever takes it, and
// given up on after a few failures in a row, so that a renderer that cannot start costs nothing
// for ever. Each pool decides when to make its page and what a failure leads to.
class SparePagePool : public QObject {
    Q_OBJECT

public:
    // Pages that fail (did not load, renderer ended) with none taken between before a pool stops
    // trying.
    static constexpr int MaxFailures = 3;

protected:
    // `what` names the page in the warning a failure logs ("The rendered page made ready").
    explicit SparePagePool(QString what);
    ~SparePagePool() override;

    // Drops the page there was and starts a new one of that kind, owned by the pool.
    WebPageHost* newSpare(WebPageHost::Kind kind);
    // The ready page, the caller's from now on (its parent included), or nullptr when none is ready.
    // With evenLoading, a page still loading is taken too.
    WebPageHost* takeSpare(bool evenLoading = false);
    // The page may be the sender of the signal being handled: it goes once that is over (or with
    // the pool).
    void discardSpare();
    // Logs why, drops the page and counts the failure; says whether the pool may try again.
    bool spareFailed(const QString& why);
    bool mayTry() const { return mFailures < MaxFailures; }

    WebPageHost* mSpare = nullptr;
    bool mReady = false;

private:
    QString mWhat;
    int mFailures = 0;
};
