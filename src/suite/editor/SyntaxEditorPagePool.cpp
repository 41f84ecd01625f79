#include "suite/editor/SyntaxEditorPagePool.h"

#include "platform/RuntimeException.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDebug>

SyntaxEditorPagePool::SyntaxEditorPagePool()
    : SparePagePool(QStringLiteral("The source editor's page made ready")) {}

SyntaxEditorPagePool::~SyntaxEditorPagePool() = default;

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
    if (!pool->mayTry())
        return;
    pool->mObjectName = objectName;
    pool->makeSpare();
}

WebPageHost* SyntaxEditorPagePool::Take(const QString& objectName, bool& loaded) {
    SyntaxEditorPagePool* pool = instance();
    if (!pool || pool->mObjectName != objectName)
        return nullptr;
    loaded = pool->mReady;
    return pool->takeSpare(true);
}

bool SyntaxEditorPagePool::IsReady() {
    const SyntaxEditorPagePool* pool = instance();
    return pool && pool->mReady;
}

bool SyntaxEditorPagePool::HasPage() {
    const SyntaxEditorPagePool* pool = instance();
    return pool && pool->mSpare;
}

void SyntaxEditorPagePool::Release() {
    delete instance();
    instance() = nullptr;
}

void SyntaxEditorPagePool::makeSpare() {
    newSpare(WebPageHost::Kind::Control);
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
    connect(mSpare, &QWebEnginePage::renderProcessTerminated, this,
            [this] { spareFailed(QStringLiteral("its renderer ended")); });
    try {
        mSpare->LoadPageText(TarveshSyntaxEditor::StandardPage(mObjectName).toUtf8());
    } catch (const RuntimeException& error) {
        // Editors load their own pages, as they do without the pool.
        spareFailed(error.Message());
    }
}
