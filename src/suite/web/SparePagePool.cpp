/*
 * Owns at most one page prepared in advance and passes it on or drops it. This class only ever
 * clears mReady; setting it is up to the derived pool.
 */
#include "suite/web/SparePagePool.h"

#include <QDebug>

SparePagePool::SparePagePool(QString what) : mWhat(std::move(what)) {}

SparePagePool::~SparePagePool() {
    discardSpare();
}

WebPageHost* SparePagePool::newSpare(WebPageHost::Kind kind) {
    discardSpare();
    mSpare = new WebPageHost(kind, this);
    return mSpare;
}

WebPageHost* SparePagePool::takeSpare(bool evenLoading) {
    if (!mSpare || (!mReady && !evenLoading))
        return nullptr;
    WebPageHost* page = mSpare;
    mSpare = nullptr;
    mReady = false;
    mFailures = 0;
    // The pool's connections and parenthood both end here, so later signals of the page do not
    // reach the pool and its destruction does not delete the page.
    page->disconnect(this);
    page->setParent(nullptr);
    return page;
}

void SparePagePool::discardSpare() {
    mReady = false;
    if (!mSpare)
        return;
    mSpare->disconnect(this);
    mSpare->deleteLater();
    mSpare = nullptr;
}

bool SparePagePool::spareFailed(const QString& why) {
    qWarning().noquote() << mWhat << "is dropped:" << why;
    discardSpare();
    // The first two failures in a row return true, the third false; takeSpare resets the count.
    return ++mFailures < MaxFailures;
}
