#include "suite/editor/SyntaxEditorPagePool.h"

#include "platform/RuntimeException.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDebug>

SyntaxEditorPagePool::SyntaxEditorPagePool() = default;

SyntaxEditorPagePool::~SyntaxEditorPagePool() {
    discardSpare();
}

SyntaxEditorPagePool*& SyntaxEditorPagePool::instance() {
    static SyntaxEditorPagePool* pool = nullptr;
    return pool;
}

void SyntaxEditorPagePool::Prepare(const QString& objectName) {
    SyntaxEditorPagePool*& pool = instance();
    if (!pool) {
        // The engine and its profile exist before the clean-up is registered, so that it runs
        // before theirs (clean-ups run last registered first).
        WebProfiles::Controls();
        pool = new SyntaxEditorPagePool();
        qAddPostRoutine(&SyntaxEditorPagePool::Release);
    }
    if (pool->mSpare && pool->mObjectName == objectName)
        return;
    if (pool->mFailures >= MaxFailures)
        return;
    pool->mObjectName = objectName;
    pool->makeSpare();
}

WebPageHost* SyntaxEditorPagePool::Take(const QString& objectName) {
    SyntaxEditorPagePool* pool = instance();
    if (!pool || !pool->mReady || pool->mObjectName != objectName)
        return nullptr;
    WebPageHost* page = pool->mSpare;
    pool->mSpare = nullptr;
    pool->mReady = false;
    pool->mFailures = 0;
    page->disconnect(pool);
    page->setParent(nullptr);
    return page;
}

bool SyntaxEditorPagePool::IsReady() {
    const SyntaxEditorPagePool* pool = instance();
    return pool && pool->mReady;
}

void SyntaxEditorPagePool::Release() {
    delete instance();
    instance() = nullptr;
}

void SyntaxEditorPagePool::makeSpare() {
    discardSpare();
    mSpare = new WebPageHost(WebPageHost::Kind::Control, this);
    // Nobody looks at it: once loaded it rests (no timer, no animation) until an editor takes it.
    mSpare->setFreezeWhenHidden([] { return true; });
    connect(mSpare, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            spareFailed(QStringLiteral("it did not load"));
            return;
        }
        mReady = true;
        mSpare->ExecuteJavaScript(QStringLiteral("window.warmEditor && warmEditor('chrome', 'markdown');"));
    });
    connect(mSpare, &QWebEnginePage::renderProcessTerminated, this, [this] {
        spareFailed(QStringLiteral("its renderer ended"));
    });
    try {
        mSpare->LoadPageText(TarveshSyntaxEditor::StandardPage(mObjectName).toUtf8());
    } catch (const RuntimeException& error) {
        // Editors load their own pages, as they do without the pool.
        spareFailed(error.Message());
    }
}

// The page may be the sender of the signal being handled: it goes once that is over.
void SyntaxEditorPagePool::discardSpare() {
    mReady = false;
    if (!mSpare)
        return;
    mSpare->disconnect(this);
    mSpare->deleteLater();
    mSpare = nullptr;
}

void SyntaxEditorPagePool::spareFailed(const QString& why) {
    qWarning().noquote() << "The source editor's page made ready is dropped:" << why;
    discardSpare();
    ++mFailures;
}
