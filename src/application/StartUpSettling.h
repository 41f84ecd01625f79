#pragma once

#include "suite/base/TarveshClock.h"

#include <QObject>
#include <memory>

// When start-up has settled: once the first document is whole in its page, or, where that never
// comes, after a bound. What the user does not see yet (the update check, the ready pages) waits for
// Settled, so that it never delays the first document; the bounds keep a document that never renders
// (missing, unreadable) or never says it is whole (its renderer lost on the way) from holding it back
// for ever.
class StartUpSettling : public QObject {
    Q_OBJECT

public:
    // How long after start-up is done a document to show may take to render its first part.
    static constexpr int RenderFallbackMs = 5000;
    // How long after its first part a document may take to be whole.
    static constexpr int CompleteFallbackMs = 30000;

    // noDocumentMs: how long after start-up is done settling waits when there is no document to show.
    StartUpSettling(int noDocumentMs, std::shared_ptr<TarveshClock> clock, QObject* parent = nullptr);
    ~StartUpSettling() override;

    // Start-up is done; hasDocument says whether a document is being opened to show.
    void StartedUp(bool hasDocument);
    // A shown document has rendered (its first part, for a long one).
    void DocumentRendered();
    // A shown document is whole in its page.
    void DocumentComplete();
    bool IsSettled() const { return mSettled; }

signals:
    // Once.
    void Settled();

private:
    void arm(int milliseconds);
    void settle();

    int mNoDocumentMs;
    std::shared_ptr<TarveshClock> mClock;
    TarveshClock::CallId mPending = 0;
    bool mRendered = false;
    bool mSettled = false;
};
