#include "document/MarkdownPagePool.h"

#include "document/MarkdownPage.h"
#include "platform/HeapRelease.h"
#include "platform/RuntimeException.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

MarkdownPagePool::MarkdownPagePool() : SparePagePool(QStringLiteral("The rendered page made ready")) {
    mRefill.setSingleShot(true);
    mRefill.setInterval(RefillDelayMs);
    connect(&mRefill, &QTimer::timeout, this, &MarkdownPagePool::makeSpare);
}

MarkdownPagePool::~MarkdownPagePool() = default;

MarkdownPagePool*& MarkdownPagePool::instance() {
    static MarkdownPagePool* pool = nullptr;
    return pool;
}

void MarkdownPagePool::Prepare() {
    MarkdownPagePool*& pool = instance();
    if (!pool) {
        // The engine and its profile exist before the clean-up is registered, so that it runs
        // before theirs (clean-ups run last registered first).
        WebProfiles::Rendered();
        pool = new MarkdownPagePool();
        qAddPostRoutine(&MarkdownPagePool::Release);
    }
    pool->mHeld = false;
    if (!pool->mSpare && !pool->mRefill.isActive())
        pool->makeSpare();
}

WebPageHost* MarkdownPagePool::Take() {
    MarkdownPagePool* pool = instance();
    WebPageHost* page = pool ? pool->takeSpare() : nullptr;
    if (!page)
        return nullptr;
    page->setRequestHandler({});
    if (!pool->mHeld)
        pool->mRefill.start();
    return page;
}

void MarkdownPagePool::HoldRefill() {
    if (MarkdownPagePool* pool = instance()) {
        pool->mHeld = true;
        pool->mRefill.stop();
    }
}

bool MarkdownPagePool::IsRefillPending() {
    const MarkdownPagePool* pool = instance();
    return pool && pool->mRefill.isActive();
}

bool MarkdownPagePool::IsReady() {
    const MarkdownPagePool* pool = instance();
    return pool && pool->mReady;
}

void MarkdownPagePool::Release() {
    delete instance();
    instance() = nullptr;
}

void MarkdownPagePool::makeSpare() {
    newSpare(WebPageHost::Kind::Rendered);
    // The sample's code is in the grammars the page starts with; any other that a page asks for is
    // given as a viewer would give it.
    mSpare->setRequestHandler([](const QString& method, const QJsonArray& parameters, bool) {
        if (method.compare(QStringLiteral("grammars"), Qt::CaseInsensitive) == 0 && !parameters.isEmpty())
            return MarkdownPage::GrammarsScript(parameters.at(0).toString());
        return QString();
    });
    connect(mSpare, &QWebEnginePage::loadFinished, this, &MarkdownPagePool::spare_LoadFinished);
    connect(mSpare, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // A renderer ended for another page's sake says nothing about this one.
        if (mSpare->lostRendererOnPurpose()) {
            discardSpare();
            if (!mHeld)
                mRefill.start();
            return;
        }
        failed(QStringLiteral("its renderer ended"));
    });
    try {
        mSpare->LoadPageText(MarkdownPage::Document(SampleText()));
    } catch (const RuntimeException& error) {
        // Viewers load their own pages, as they do without the pool.
        failed(error.Message());
    }
}

// The page has rendered the sample; it is emptied and ready once that has run.
void MarkdownPagePool::spare_LoadFinished(bool ok) {
    if (!ok) {
        failed(QStringLiteral("it did not load"));
        return;
    }
    QPointer<WebPageHost> spare(mSpare);
    mSpare->runJavaScript(MarkdownPage::LoadScript(QString()), [this, spare](const QVariant&) {
        if (spare && spare == mSpare) {
            mReady = true;
            // Making the page built its text (the libraries inlined, megabytes of it) and the
            // engine's state for it; at start-up the first document's page did the same just
            // before. The allocator keeps what was freed for later unless asked to give it back.
            HeapRelease::Now();
        }
    });
}

// A page that failed is of no use; another is tried a moment later, but not for ever: viewers load
// their own pages as they do without the pool.
void MarkdownPagePool::failed(const QString& why) {
    if (spareFailed(why) && !mHeld)
        mRefill.start();
}

// Something of every kind of block and inline the renderer knows, so that its code has run once;
// its code names its language. Code that names none (an indented block) would have the page load
// every grammar and try each over it: over a second of the renderer for every page made ready,
// for documents that mostly need none of it (a page that does loads them as it renders).
QString MarkdownPagePool::SampleText() {
    return QStringLiteral(R"MD(# Sample

Some *emphasis*, **strong** and `code`, a [link](https://example.com/ "title"), a [reference][ref],
<https://example.com/auto>, ~~struck~~ and an &amp; entity.

## Lists

1. First
   - nested *item*
   - [ ] task
2. Second

> A quote with **strong** text.

| Left | Centre | Right |
| :--- | :----: | ----: |
| a    | b      | c     |

```js
function sample(a, b) { return a + b; } // comment
```

Setext heading
--------------

<div class="note"><b>HTML</b> block</div>

---

[ref]: https://example.com/ref
)MD");
}
