#pragma once

#include "suite/web/SparePagePool.h"

#include <QTimer>

// A rendered page made ready before the document that will show it is known. Most of the time to
// open a small document goes to the engine, not to the document: starting a renderer, parsing the
// page's libraries, compiling their code on its first render. The pool keeps one page that has
// done all of that (it has loaded, rendered a sample text and been emptied again) for the next
// MarkdownViewer, which shows its first text in it by script, and starts the next page a moment
// after one was taken, so that it does not compete with the render of the document just opened.
//
// Nothing is kept before Prepare (the application calls it once start-up is done) or after
// Release, which also runs as the application ends, while the engine is still there.
class MarkdownPagePool : public SparePagePool {
    Q_OBJECT

public:
    // After a page is taken, the next one is started this much later.
    static constexpr int RefillDelayMs = 1000;

    // Keeps one ready page from now on; starts it when there is none. Ends a HoldRefill.
    static void Prepare();
    // Documents are arriving one after another (handed over by other programs in a burst): each
    // shows only on the way to the last, and a page made ready meanwhile would be taken by the
    // next one passed through, or be made while the last one renders. A page taken from now on is
    // not replaced until the next Prepare; a pending refill is called off.
    static void HoldRefill();
    // Whether a taken page is to be replaced (the refill's delay is running).
    static bool IsRefillPending();
    // A ready page, the caller's from now on (its parent included); nullptr when none is ready.
    static WebPageHost* Take();
    // Whether a ready page is waiting.
    static bool IsReady();
    // Keeps no page any more and deletes the one it had.
    static void Release();

    // The text the page renders once while it is made ready.
    static QString SampleText();

private:
    MarkdownPagePool();
    ~MarkdownPagePool() override;
    static MarkdownPagePool*& instance();

    void makeSpare();
    void spare_LoadFinished(bool ok);
    void failed(const QString& why);

    QTimer mRefill;
    bool mHeld = false;
};
