#include "suite/editor/SyntaxEditorPagePool.h"

#include "platform/RuntimeException.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <chrono>
#include <future>

SyntaxEditorPagePool::SyntaxEditorPagePool()
    : SparePagePool(QStringLiteral("The source editor's page made ready")) {}

SyntaxEditorPagePool::~SyntaxEditorPagePool() = default;

SyntaxEditorPagePool*& SyntaxEditorPagePool::instance() {
    static SyntaxEditorPagePool* pool = nullptr;
    return pool;
}

namespace {
// The page text written ahead, and for which editors. The text is the same for every page of that
// name, so the one written is kept for the pages made after it too.
struct PageTextAhead {
    QString objectName;
    std::shared_future<QByteArray> text;
};

PageTextAhead& pageTextAhead() {
    static PageTextAhead ahead;
    return ahead;
}
} // namespace

void SyntaxEditorPagePool::WritePageTextAhead(const QString& objectName) {
    PageTextAhead& ahead = pageTextAhead();
    // One text per process: a text replaced while still written would hold the caller until it
    // was done.
    if (ahead.text.valid())
        return;
    ahead.objectName = objectName;
    // The thread runs at the priority of the rest of the program: what it makes (the page's head,
    // the library texts) is what an editor made meanwhile waits for, and a thread that took only
    // what other programs leave would hold that editor, and the program's exit, for as long as the
    // machine is busy.
    ahead.text = std::async(std::launch::async, [objectName] {
                     try {
                         return TarveshSyntaxEditor::StandardPage(objectName).toUtf8();
                     } catch (const RuntimeException&) {
                         // Written again where it is needed, where the failure is reported.
                         return QByteArray();
                     }
                 }).share();
}

void SyntaxEditorPagePool::FinishWritingAhead() {
    if (pageTextAhead().text.valid())
        pageTextAhead().text.wait();
}

bool SyntaxEditorPagePool::IsPageTextWritten(const QString& objectName) {
    // Never waited for: the page is wanted now, and one written here costs no more than the wait.
    const PageTextAhead& ahead = pageTextAhead();
    return ahead.text.valid() && ahead.objectName == objectName &&
           ahead.text.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !ahead.text.get().isEmpty();
}

QByteArray SyntaxEditorPagePool::pageText(const QString& objectName) {
    if (IsPageTextWritten(objectName))
        return pageTextAhead().text.get();
    return TarveshSyntaxEditor::StandardPage(objectName).toUtf8();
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
        mSpare->LoadPageText(pageText(mObjectName));
    } catch (const RuntimeException& error) {
        // Editors load their own pages, as they do without the pool.
        spareFailed(error.Message());
    }
}
