#pragma once

#include "suite/base/TarveshClock.h"

#include <QObject>
#include <memory>
#include <optional>

// When the page for the next first switch to a source is made. Without one ready, that switch
// loads a whole editor page (half a second on an idle machine, more for a long document), and a
// user who opens a document and goes straight to its source would meet that every time: the page
// is asked for as soon as a shown document is whole. The user's own input comes first: while keys,
// clicks or wheel turns are less than InputQuietMs behind (a document scrolled through as soon as
// it shows), the page waits until they are, and every input meanwhile puts it off again.
class EditorPageAhead : public QObject {
    Q_OBJECT

public:
    static constexpr int InputQuietMs = 300;

    explicit EditorPageAhead(std::shared_ptr<TarveshClock> clock, QObject* parent = nullptr);
    ~EditorPageAhead() override;

    // A shown document is whole in its page: Due follows once the input is quiet.
    void DocumentComplete();
    // The user pressed a key or a button, or turned the wheel, now.
    void InputNoted();
    // Whether Due is still to come for the last document whole.
    bool IsPending() const { return mPending != 0; }

signals:
    void Due();

private:
    void arm(int milliseconds);

    std::shared_ptr<TarveshClock> mClock;
    TarveshClock::CallId mPending = 0;
    std::optional<double> mLastInputUs;
};
