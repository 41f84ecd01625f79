#include "document/MarkdownViewer.h"
#include "platform/AtomicFile.h"

#include "services/DroppedFiles.h"
#include "services/Extensions.h"
#include "services/FileTypeGroup1.h"
#include "services/HomePage.h"
#include "services/RecentFiles.h"
#include "application/App.h"
#include "document/MarkdownPage.h"
#include "document/MarkdownPagePool.h"
#include "document/MarkdownPageWatchdog.h"
#include "platform/DialogService.h"
#include "platform/FileNotWritten.h"
#include "platform/KnownFolders.h"
#include "platform/LinkQuestion.h"
#include "platform/PaperLayout.h"
#include "platform/ProcessCpu.h"
#include "platform/RuntimeException.h"
#include "platform/Json.h"
#include "platform/StartupClock.h"
#include "platform/UserInput.h"
#include "suite/web/WebPageHost.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <utility>

namespace {
// Whether an address without a scheme names a host: it starts with two slashes, of either kind,
// as the engine reads both in a file address.
bool namesHost(const QString& address) {
    static const QRegularExpression host(QStringLiteral("^[/\\\\]{2}"));
    return host.match(address).hasMatch();
}

// A link the page should never have let through reached the view: it is dropped without a word to
// the user, and noted.
void noteRefusedLink(const QString& what) {
    qWarning().noquote() << QStringLiteral("A link of the rendered page was not followed: %1").arg(what);
}

QString optionsJson(const Json::Value& options) {
    return Json::Dump(options);
}

// The page's own times of its first load, on the start-up clock: when its navigation began, its
// file was read, its scripts ran and its text showed.
void logPageTimes(QWebEnginePage* page) {
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    page->runJavaScript(
        QStringLiteral("window.corvelPage && corvelPage.loadTimes()"),
        [](const QVariant& answer) {
            const std::optional<Json::Value> times = Json::Parse(answer.toString());
            if (!times || !times->is_object())
                return;
            const double origin = (*times)["origin"].is_number() ? (*times)["origin"].get<double>() : 0;
            const double start = double(StartupClock::StartedAtEpochMs());
            for (const char* key : {"responseEnd", "domInteractive", "showStart", "showEnd", "domContentLoaded"}) {
                const Json::Value& value = (*times)[key];
                if (value.is_number())
                    std::fprintf(stderr, "Start-up time page %s: %.1f ms\n", key,
                                 origin + value.get<double>() - start);
            }
            std::fprintf(stderr, "Start-up time page navigation: %.1f ms\n", origin - start);
            if ((*times)["marks"].is_array())
                for (const Json::Value& mark : (*times)["marks"])
                    if (mark.is_array() && mark.size() == 2 && mark[0].is_string() && mark[1].is_number())
                        std::fprintf(stderr, "Start-up time page %s: %.1f ms\n",
                                     mark[0].get<std::string>().c_str(), origin + mark[1].get<double>() - start);
            std::fflush(stderr);
        });
}
} // namespace

MarkdownViewer::MarkdownViewer(QWidget* parent) : QWebEngineView(parent), mClock(TarveshClock::System()) {
    // A page made ready ahead shows the first text without loading anything.
    mHost = MarkdownPagePool::Take();
    mPageReady = mHost != nullptr;
    if (mHost)
        mHost->setParent(this);
    else
        mHost = new WebPageHost(WebPageHost::Kind::Rendered, this);
    StartupClock::Mark("web page made");
    setPage(mHost);
    setContextMenuPolicy(Qt::NoContextMenu);
    mWatchdog = new MarkdownPageWatchdog(this);
    connect(mWatchdog, &MarkdownPageWatchdog::Expired, this, &MarkdownViewer::watchdog_Expired);
    attachHost();
}

// The view's handlers on its page, whether the first or one made after a recovery.
void MarkdownViewer::attachHost() {
    // A page reports its headings unchanged only after it reported them whole, to this view.
    mLastHeadings.reset();
    const quint64 serial = ++mHostSerial;
    mHost->setRequestHandler([this](const QString& method, const QJsonArray& parameters, bool) {
        return JavaScriptRequest(method, parameters);
    });
    mHost->setNavigationHandler([this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
        return !CancelLoad(url, isMainFrame);
    });
    connect(mHost, &WebPageHost::NewWindowRequested, this, [this](const QUrl& url, bool) {
        const QString text = url.toString(QUrl::FullyEncoded);
        QTimer::singleShot(0, this, [this, text] { handleURL(text, true); });
    });
    connect(mHost, &QWebEnginePage::loadFinished, this, &MarkdownViewer::DocumentComplete);
    if (StartupClock::Enabled()) {
        connect(mHost, &QWebEnginePage::renderProcessPidChanged, this,
                [] { StartupClock::Mark("render process up"); });
        connect(mHost, &QWebEnginePage::loadFinished, this, [] { StartupClock::Mark("page loaded"); });
    }
    connect(mHost, &WebPageHost::PageLeft, this, [this] { PageLeft(); });
    mHost->setErrorSink([](const RuntimeException& error) {
        if (auto* app = App::instance())
            app->UnhandledException(error);
    });
    connect(mHost, &QWebEnginePage::scrollPositionChanged, this, [this](const QPointF& at) { mScrollY = at.y(); });
    // Whatever the reason, a page whose renderer ended shows nothing any more.
    connect(mHost, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // Not inside the page's own signal: the page is replaced. Where it was is taken now,
                // before anything the engine reports of the page without a renderer.
                QTimer::singleShot(0, this, [this, status, scrolledTo = mScrollY, host = QPointer<WebPageHost>(mHost)] {
                    if (host == mHost)
                        host_RendererEnded(status == QWebEnginePage::NormalTerminationStatus, scrolledTo);
                });
                // Work waiting for the page looks again once the view has taken the end in hand.
                checkWaitersSoon();
            });
    // Connected after the handler above: the view has taken the end in hand first.
    connect(mHost, &QWebEnginePage::renderProcessTerminated, this,
            [this, serial] { QTimer::singleShot(0, this, [this, serial] { pageWorkLost(serial); }); });
}

void MarkdownViewer::pageWorkLost(quint64 hostSerial) {
    QList<HTMLAsked> again;
    mHTMLAsked.removeIf([&again, hostSerial](const HTMLAsked& asked) {
        if (asked.hostSerial != hostSerial)
            return false;
        again << asked;
        return true;
    });
    for (const HTMLAsked& asked : std::as_const(again)) {
        if (asked.attempt >= MaxPrintsAgain) {
            qWarning().noquote() << "The rendered page lost its renderer before it gave its HTML, again; the HTML "
                                    "was not made";
            tellHTMLNotMade(asked.id);
            continue;
        }
        qInfo().noquote() << "The rendered page lost its renderer before it gave its HTML; it is asked again of "
                             "the page made again";
        askHTML(asked.id, asked.attempt + 1);
    }
}

// The page's renderer ended: because this view ended it (its page hung); because another page
// that shared it hung, or it went normally (this page did nothing wrong and renders its text
// afresh, as it was shown); or without anyone's asking: killed by the system (for memory, most
// often) or crashed. That takes every page of the renderer at once, and nothing tells which one,
// if any, brought it down: it is the renderer's end, and the page is made again, rendered, where it
// was. Only a page made again that loses its renderer once more before it has shown its text is
// taken for the cause, and shows its document as text. A page that held nothing of the document
// since its loss was counted (gone already and waiting to be made again once shown, or made ahead
// and not given the text yet) loses nothing of it, whatever ends meanwhile.
void MarkdownViewer::host_RendererEnded(bool normally, double scrolledTo) {
    headingLineLost();
    if (mEndingRenderer) {
        replaceHungPage();
        return;
    }
    const bool textLost = std::exchange(mPageHoldsText, false);
    // A page not yet back at its place since an earlier loss keeps that place.
    if (mIsLoaded || !mScrollBack) {
        mScrollBack.reset();
        if (scrolledTo > 0)
            mScrollBack = scrolledTo;
    }
    const char* const when = isVisible() || !mIsLoaded ? "now" : "once shown";
    if (mHost->lostRendererOnPurpose() || normally) {
        mPatience = std::min(mPatience + 1, MaxPatience);
        qInfo().noquote() << "The rendered page lost its renderer to another page's trouble; it shows the "
                             "document afresh"
                          << when;
        freshPageNowOrWhenShown();
        return;
    }
    // The pages made again load together, on a machine that may be short of memory and slow.
    mPatience = std::min(mPatience + 1, MaxPatience);
    if (!textLost) {
        qInfo().noquote() << "The rendered page's renderer ended again before a page was made for the document "
                             "since; it shows the document afresh"
                          << when;
        freshPageNowOrWhenShown();
        return;
    }
    if (++mLossesUnreported == 1) {
        qInfo().noquote() << "The rendered page lost its renderer, which ended without the program's asking; it "
                             "shows the document afresh in a new one"
                          << when;
        freshPageNowOrWhenShown();
        return;
    }
    if (mLossesUnreported > MaxLossesUnreported) {
        stopWatching();
        qWarning().noquote() << QStringLiteral("The rendered page lost its renderer %1 times in a row before it showed "
                                               "the document; a fresh page is made once the view is shown anew")
                                    .arg(mLossesUnreported);
        mLossesUnreported = 0;
        mFreshPageWhenShown = true;
        return;
    }
    recoverPage(QStringLiteral("lost its renderer again before it showed the document"), false);
}

// A hidden view whose page had shown its document makes the fresh one once it is shown again: the
// pages of a renderer that ended are not all made again at once, in the renderer that follows it.
void MarkdownViewer::freshPageNowOrWhenShown() {
    stopWatching();
    if (isVisible() || !mIsLoaded || mLoadPending) {
        mFreshPageWhenShown = false;
        if (!mLoadPending)
            freshPage();
        else
            // A page made ready ahead and not given its text yet went with the renderer: the text
            // will come in a page file, which the engine gives a renderer again.
            mPageReady = false;
        return;
    }
    mFreshPageWhenShown = true;
}

namespace {
bool gHiddenPagesRest = true;
// Hidden views whose pages were passed through and wait for the next page to start (see
// PassedThroughRestMs).
QList<QPointer<MarkdownViewer>>& passedThroughPages() {
    static QList<QPointer<MarkdownViewer>> views;
    return views;
}

// Hidden views waiting to make their first page, oldest first, and the first loads under way.
QList<QPointer<MarkdownViewer>>& backgroundQueue() {
    static QList<QPointer<MarkdownViewer>> queue;
    return queue;
}
int gBackgroundLoads = 0;
} // namespace

void MarkdownViewer::setHiddenPagesRest(bool value) {
    gHiddenPagesRest = value;
}

namespace {
// A page kept after its view went, until its last print has answered.
const char* const kClosed = "quendrelClosed";

// A page the view no longer shows goes, with its renderer, out of its view first (see
// WebPageHost::LeaveView: a long document's page would otherwise hold up the other pages of its
// renderer for seconds): at once, or later when it may be the sender of the signal being handled;
// a page still printing goes once its last print has answered (the engine ends the program when a
// page goes mid-print), whatever becomes of the view, and calls nothing of the view meanwhile.
void releasePage(WebPageHost* host, QObject* view, bool later) {
    host->LeaveView();
    host->disconnect(view);
    if (host->pendingPrints() > 0) {
        host->DropOwner();
        host->setParent(nullptr);
        host->setProperty(kClosed, true);
    } else if (later) {
        host->deleteLater();
    } else {
        delete host;
    }
}
} // namespace

MarkdownViewer::~MarkdownViewer() {
    cancelRest();
    releaseBackgroundSlot();
    backgroundQueue().removeAll(this);
    // Work still waiting for the page is dropped unanswered: whoever asked for it is going too (a
    // document's view goes with its document), or must not be called from inside this destructor.
    // A print that has begun goes on (see releasePage).
    mSettledWaiters.clear();
    // The page and its files go first, before the view they are shown in.
    releasePage(mHost, this, false);
    mHost = nullptr;
}

void MarkdownViewer::PrintPageToPdf(const PdfDone& done, const QPageLayout& layout, const QPageRanges& ranges) {
    QPointer<WebPageHost> host = mHost;
    const QPointer<MarkdownViewer> self(this);
    host->PrintToPdf(
        [self, host, done](const QByteArray& data) {
            const bool lost = data.isEmpty() && host && host->hasLostRenderer();
            if (host && host->pendingPrints() <= 0 && host->property(kClosed).toBool())
                host->deleteLater();
            if (lost)
                qInfo().noquote() << "The rendered page lost its renderer while it was laid out for print";
            done(data, lost && self);
        },
        layout, ranges);
}

void MarkdownViewer::Open() {
    emit Opening();
}

void MarkdownViewer::setClock(std::shared_ptr<TarveshClock> clock) {
    cancelRest();
    mClock = clock ? std::move(clock) : TarveshClock::System();
}

// ---- Loading --------------------------------------------------------------------------------

void MarkdownViewer::LoadContent(const QString& markdown, const TextOrigin& origin) {
    mOrigin = origin;
    forgetHiddenScroll();
    if (mFreshPageWhenShown || mFreshPageLoading) {
        // The page is gone, or its successor still loads: it takes the newest text.
        mMarkdown = markdown;
        return;
    }
    if (mIsLoaded) {
        watchText(markdown.size());
        updateContent(markdown);
        return;
    }
    if (mFirstLoad != FirstLoad::Now && !isVisible()) {
        if (isPageBeingMade()) {
            // A hidden view's page being made (for work waiting on it, for the headings, or made
            // again) goes on with the text it was given and takes this one once it has reported, as
            // an edit. Taken for a text kept until the view is shown, the load was left pending
            // beside the page that then reported, and work waiting for the page (an export from
            // the source) waited until the view was shown.
            mMarkdown = markdown;
            return;
        }
        // A text kept until the view is shown is given to no page yet: nothing to wait for.
        stopWatching();
        mMarkdown = markdown;
        if (!mLoadPending && mHeadingsAsked)
            QTimer::singleShot(0, this, &MarkdownViewer::startPendingLoad);
        mLoadPending = true;
        return;
    }
    watchText(markdown.size());
    loadFirst(markdown);
}

// A page file given to the page and not yet reported: a first load, a page made again, one a script
// moved away and built anew, or the one that follows a hung page's renderer.
bool MarkdownViewer::isPageBeingMade() const {
    return !mIsLoaded && !mLoadPending && !mCurrentPageFile.isEmpty();
}

bool MarkdownViewer::isSettled() const {
    return !mWatchdog->isWatching() && !mEditInFlight && !mEditQueued && mSettledWaiters.isEmpty() &&
           !mHeadingLineWaiting;
}

void MarkdownViewer::AskHeadings() {
    if (mHeadingsAsked)
        return;
    mHeadingsAsked = true;
    if (mLoadPending)
        startPendingLoad();
}

// Hidden views make their first pages a few at a time (each page compiles its libraries; three
// hundred pinned documents made at once would hold three hundred of them in one renderer), each
// once the one before has reported, and rest once they have; a view that is shown starts at once.
void MarkdownViewer::startPendingLoad() {
    if (!mLoadPending)
        return;
    if (gHiddenPagesRest && !isVisible() && !mHoldsBackgroundSlot) {
        if (gBackgroundLoads >= BackgroundLoads) {
            if (!backgroundQueue().contains(this))
                backgroundQueue().append(this);
            return;
        }
        ++gBackgroundLoads;
        mHoldsBackgroundSlot = true;
    }
    backgroundQueue().removeAll(this);
    mLoadPending = false;
    watchText(mMarkdown.size());
    loadFirst(mMarkdown);
}

void MarkdownViewer::releaseBackgroundSlot() {
    if (!mHoldsBackgroundSlot)
        return;
    mHoldsBackgroundSlot = false;
    --gBackgroundLoads;
    QTimer::singleShot(0, QCoreApplication::instance(), &MarkdownViewer::startNextBackgroundLoad);
}

void MarkdownViewer::startNextBackgroundLoad() {
    QList<QPointer<MarkdownViewer>>& queue = backgroundQueue();
    while (gBackgroundLoads < BackgroundLoads && !queue.isEmpty()) {
        const QPointer<MarkdownViewer> view = queue.takeFirst();
        if (view && view->mLoadPending)
            view->startPendingLoad();
    }
}

void MarkdownViewer::hideEvent(QHideEvent* event) {
    QWebEngineView::hideEvent(event);
    if (mShownSinceUs >= 0) {
        const double shown = (mClock->Microseconds() - mShownSinceUs) / 1000.0;
        if (shown >= ReadMs || (shown >= GlimpseMs && UserInput::Count() != mInputWhenShown))
            mLookedAt = true;
    }
    if (isFirstLoadPassedBy()) {
        dropFirstLoad();
        return;
    }
    // Where the page was scrolled to is read now, while the page still runs: its rest then needs
    // no wake of a page frozen meanwhile, which set its renderer to work for nothing.
    mHiddenScrollY.reset();
    if (gHiddenPagesRest && mLookedAt && mIsLoaded && !mFreshPageWhenShown) {
        const QPointer<MarkdownViewer> self(this);
        const QPointer<WebPageHost> host(mHost);
        const quint64 hidden = ++mHiddenGeneration;
        mHost->runJavaScript(QStringLiteral("window.scrollY"), [self, host, hidden](const QVariant& scrolled) {
            if (self && host == self->mHost && hidden == self->mHiddenGeneration && !self->isVisible() &&
                scrolled.isValid())
                self->mHiddenScrollY = scrolled.toDouble();
        });
    }
    restSoon();
}

// Something may move the page while its view is hidden: its place is read again at its rest.
void MarkdownViewer::forgetHiddenScroll() {
    ++mHiddenGeneration;
    mHiddenScrollY.reset();
}

// Documents handed over one after another each show for a moment, and each started its page: a
// hundred of them queued in the renderer ahead of the one the user ends up looking at, and every
// page had to render before it could rest. A view hidden again before its first page reported,
// and never looked at, was only passed by; nothing else waits for that page.
bool MarkdownViewer::isFirstLoadPassedBy() const {
    return gHiddenPagesRest && mFirstLoad == FirstLoad::WhenShown && !mLookedAt && !mHeadingsAsked &&
           !mIsLoaded && !mLoadPending && !mPageResting && !mFreshPageWhenShown && !mShownAsText &&
           !mEndingRenderer && !mCurrentPageFile.isEmpty() && mHost->pendingPrints() == 0 &&
           mSettledWaiters.isEmpty();
}

// The page goes before it has rendered; the text waits again, as a document behind the shown one
// does, until the view is shown or its headings are asked for.
void MarkdownViewer::dropFirstLoad() {
    stopWatching();
    replaceHost();
    mCurrentPageFile.clear();
    mPageFolderUrl.clear();
    mLoadPending = true;
}

void MarkdownViewer::restSoon() {
    if (!gHiddenPagesRest || isVisible() || !mIsLoaded || mFreshPageWhenShown)
        return;
    // A page never shown (a hidden document's, asked for its headings) rests at once: it is
    // made while another document shows, whose page keeps the renderer.
    restAfter(mLookedAt ? RestAfterShownMs : mEverShown ? PassedThroughRestMs : 0);
    if (!mLookedAt && mEverShown)
        passedThroughPages().append(this);
}

void MarkdownViewer::restPassedThroughPages() {
    const QList<QPointer<MarkdownViewer>> views = std::exchange(passedThroughPages(), {});
    for (const QPointer<MarkdownViewer>& view : views)
        if (view && view != this && view->mRestCall) {
            view->cancelRest();
            view->rest();
        }
}

void MarkdownViewer::restAfter(int milliseconds) {
    cancelRest();
    const QPointer<MarkdownViewer> self(this);
    mRestCall = mClock->CallLater(milliseconds, [self] {
        if (!self)
            return;
        self->mRestCall.reset();
        self->rest();
    });
}

void MarkdownViewer::cancelRest() {
    passedThroughPages().removeAll(this);
    mRestWhenLoaded = false;
    if (mRestCall)
        mClock->CancelCallLater(*mRestCall);
    mRestCall.reset();
}

// The page gives its renderer side up: the engine discards it (script heap, document, layout). The
// view keeps the text and makes a fresh page, at the same place, when it is shown again. A page
// with something outstanding (an edit, a report, a print) rests once that is over.
void MarkdownViewer::rest() {
    if (isVisible() || !mIsLoaded || mFreshPageWhenShown || mEndingRenderer)
        return;
    if (!isSettled() || mHost->pendingPrints() > 0 || mHost->isLoading()) {
        // A page that has reported and only finishes its load (its pictures, say) rests as soon as
        // that is over: a while later it could land when the user reads another document.
        const bool onlyLoading = isSettled() && mHost->pendingPrints() == 0;
        restAfter(WebPageHost::FreezeDelayMs);
        mRestWhenLoaded = onlyLoading;
        return;
    }
    const QPointer<MarkdownViewer> self(this);
    const QPointer<WebPageHost> host(mHost);
    // Where the page was, and the line of each heading, which an explorer row of the source view
    // goes to while the page rests: a page made again for it took a second or more.
    const std::optional<double> scrolledBefore = !mEverShown ? std::optional<double>(0.0) : mHiddenScrollY;
    const auto discard = [self, host, scrolledBefore](const QVariant& answer) {
        if (!self || host != self->mHost || self->isVisible() || self->mFreshPageWhenShown || !self->isSettled())
            return;
        // A page still putting in the rest of a long text has no lines to leave yet: it rests once
        // it has them, or the first row chosen would have it made again, seconds on a long text.
        const QJsonArray read = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
        if (!read.at(1).isArray()) {
            self->restAfter(WebPageHost::FreezeDelayMs);
            return;
        }
        host->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        if (host->lifecycleState() != QWebEnginePage::LifecycleState::Discarded)
            return;
        self->mScrollBack = scrolledBefore ? *scrolledBefore : read.at(0).toDouble();
        self->keepHeadingLines(read.at(1).toArray());
        self->stopWatching();
        self->mPageResting = true;
        self->mFreshPageWhenShown = true;
    };
    mHost->Wake();
    mHost->runJavaScript(QStringLiteral("JSON.stringify([window.scrollY, window.corvelPage && corvelPage.headingLines ? "
                                        "corvelPage.headingLines() : []])"),
                         discard);
}

void MarkdownViewer::wakeRestingPage() {
    if (!mFreshPageWhenShown)
        return;
    mFreshPageWhenShown = false;
    freshPage();
}

void MarkdownViewer::showEvent(QShowEvent* event) {
    QWebEngineView::showEvent(event);
    forgetHiddenScroll();
    mEverShown = true;
    mShownSinceUs = mClock->Microseconds();
    mInputWhenShown = UserInput::Count();
    cancelRest();
    if (mFreshPageWhenShown) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !mLoadPending)
                wakeRestingPage();
        });
    }
    // Looked at once control is back in the loop: a view shown and hidden again in one pass (the
    // home page while the start-up document replaces it) loads nothing.
    if (!mLoadPending)
        return;
    const auto startIfShown = [this] {
        if (isVisible())
            startPendingLoad();
    };
    // During start-up the start-up document may still replace the view shown first. The engine
    // meanwhile starts the renderer for the page shown, and the document's load then uses it.
    if (App* app = App::instance(); app && !app->IsStartedUp()) {
        connect(app, &App::StartedUp, this, startIfShown, Qt::SingleShotConnection);
        return;
    }
    // Later, the rendered pages have their renderer: the page starts with its load, in that one.
    mHost->ShowWithFirstLoad();
    // One of a run of documents handed over waits for the next, which would pass it by.
    QTimer::singleShot(App::instance() ? App::instance()->FirstLoadDelayMs() : 0, this, startIfShown);
}

// ---- Drops ------------------------------------------------------------------------------------

// Files dropped on the page open in the window, as a drop on its list does: the engine would
// navigate to one (which the page refuses, as a link it did not show) and drop the rest.
namespace {
QList<QUrl> urlsOf(const QDropEvent* event) {
    return event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
}
// Takes a drag of files that carries one that opens; refuses any other.
bool answerFileDrag(QDropEvent* event) {
    const bool acceptable = DroppedFiles::Acceptable(urlsOf(event));
    if (acceptable)
        event->acceptProposedAction();
    else
        event->ignore();
    return acceptable;
}
} // namespace

void MarkdownViewer::dragEnterEvent(QDragEnterEvent* event) {
    mFileDrag = !DroppedFiles::Paths(urlsOf(event)).isEmpty();
    if (mFileDrag)
        answerFileDrag(event);
    else
        QWebEngineView::dragEnterEvent(event);
}

void MarkdownViewer::dragMoveEvent(QDragMoveEvent* event) {
    if (mFileDrag)
        answerFileDrag(event);
    else
        QWebEngineView::dragMoveEvent(event);
}

void MarkdownViewer::dragLeaveEvent(QDragLeaveEvent* event) {
    if (std::exchange(mFileDrag, false))
        event->accept();
    else
        QWebEngineView::dragLeaveEvent(event);
}

void MarkdownViewer::dropEvent(QDropEvent* event) {
    // A drop may come without an enter (another toolkit's drag): what it carries decides.
    const bool files = std::exchange(mFileDrag, false) || !DroppedFiles::Paths(urlsOf(event)).isEmpty();
    if (!files)
        QWebEngineView::dropEvent(event);
    else if (answerFileDrag(event))
        emit FilesDropped(urlsOf(event));
}

void MarkdownViewer::loadFirst(const QString& markdown) {
    mLoadPending = false;
    mFreshPageLoading = false;
    mContentComplete = false;
    mMarkdown = markdown;
    mPageText = PageText(markdown);
    mPageOrigin = mOrigin;
    mPageHoldsText = true;
    if (mPageReady) {
        mCurrentPageFile = mHost->requestedUrl().toLocalFile();
        // Before the text, whose pictures are then looked for in the document's folder at once.
        mPageFolderUrl = folderUrl();
        mHost->ExecuteJavaScript(MarkdownPage::FolderScript(mPageFolderUrl));
        mHost->ExecuteJavaScript(MarkdownPage::LoadScript(markdown));
        askHeadingsAndLinks();
        restPassedThroughPages();
        return;
    }
    mCurrentPageFile = mHost->LoadPageText(pageDocument(markdown));
    StartupClock::Mark("page load started");
    restPassedThroughPages();
}

QByteArray MarkdownViewer::pageDocument(const QString& markdown) {
    mPageFolderUrl = folderUrl();
    return MarkdownPage::Document(markdown, mShownAsText ? MarkdownPage::Shown::AsText : MarkdownPage::Shown::Rendered,
                                  mPageFolderUrl);
}

QString MarkdownViewer::folderUrl() const {
    const FolderItemPtr folder = mPath ? mPath->Parent() : nullptr;
    if (!folder)
        return {};
    QString local = QDir(folder->NativePath()).absolutePath();
    if (!local.endsWith(QLatin1Char('/')))
        local += QLatin1Char('/');
    return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded);
}

// A document saved into another folder shows the pictures of that folder from its next render on.
void MarkdownViewer::setPath(const FolderItemPtr& value) {
    mPath = value;
    // A view with no page yet gives the folder with its first text.
    if (mCurrentPageFile.isEmpty() || folderUrl() == mPageFolderUrl)
        return;
    mPageFolderUrl = folderUrl();
    mHost->ExecuteJavaScript(MarkdownPage::FolderScript(mPageFolderUrl));
}

// The text as the page holds it, whether it came in the page file (the HTML parser takes every
// line end for a line feed and drops null characters) or by script (the page does the same).
QString MarkdownViewer::PageText(const QString& markdown) {
    if (!markdown.contains(QLatin1Char('\r')) && !markdown.contains(QChar(0)))
        return markdown;
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// The page renders again only the blocks of the text that changed (see MarkdownPage). The text
// can be megabytes while an edit changes a few characters: the page gets only the characters
// between the parts that the last text and this one share at both ends. A page that holds another
// text than the view believes refuses the edit and is sent the whole text.
//
// While the page is still busy with one edit, later texts are not queued behind it: the newest
// waits and goes when the page has answered, as one edit from what the page then holds. A burst of
// typing therefore never builds a backlog; the page shows the latest text one update after the
// last. An answer that never comes (a renderer that ended) holds nothing back for long.
void MarkdownViewer::updateContent(const QString& markdown) {
    mMarkdown = markdown;
    if (mEditInFlight && mEditSent.isValid() && mEditSent.elapsed() < EditAnswerWaitMs) {
        mEditQueued = true;
        return;
    }
    sendEdit();
}

void MarkdownViewer::sendEdit() {
    mEditQueued = false;
    const QString text = PageText(mMarkdown);
    const QString before = mPageText;
    mPageText = text;
    mPageOrigin = mOrigin;
    const qsizetype shorter = qMin(before.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == text.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before.at(before.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
        ++suffix;
    // The changed stretch never splits a character written as a surrogate pair: half of one
    // cannot travel in a script string.
    if (prefix > 0 && text.at(prefix - 1).isHighSurrogate())
        --prefix;
    if (suffix > 0 && text.at(text.size() - suffix).isLowSurrogate())
        --suffix;
    const QString edit = QStringLiteral("corvelPage.edit(%1, %2, %3, ")
                             .arg(before.size())
                             .arg(prefix)
                             .arg(before.size() - prefix - suffix) +
                         Json::Quote(text.mid(prefix, text.size() - prefix - suffix)) + QStringLiteral(");");
    QPointer<MarkdownViewer> self(this);
    mHost->Wake();
    mEditInFlight = true;
    mEditSent.start();
    // A page replaced meanwhile (its renderer ended) answers for nothing the view now holds.
    mHost->runJavaScript(edit, [self, text, host = QPointer<WebPageHost>(mHost)](const QVariant& applied) {
        if (!self || host != self->mHost)
            return;
        self->mEditInFlight = false;
        self->checkWaitersSoon();
        if (!applied.toBool() && self->mPageText == text && !self->mEditQueued) {
            self->mHost->ExecuteJavaScript(QStringLiteral("corvelPage.update(") + Json::Quote(text) +
                                           QStringLiteral(");"));
            self->askHeadingsAndLinks();
            return;
        }
        if (!applied.toBool() && self->mEditQueued) {
            // The page holds another text than believed: the newest goes whole.
            self->mEditQueued = false;
            self->mPageText = PageText(self->mMarkdown);
            self->mPageOrigin = self->mOrigin;
            self->mHost->ExecuteJavaScript(QStringLiteral("corvelPage.update(") +
                                           Json::Quote(self->mPageText) + QStringLiteral(");"));
            self->askHeadingsAndLinks();
            return;
        }
        if (self->mEditQueued && self->mIsLoaded)
            self->sendEdit();
    });
    askHeadingsAndLinks();
}

void MarkdownViewer::DocumentComplete(bool) {
    askHeadingsAndLinks();
    if (mRestWhenLoaded)
        restAfter(0);
}

// The page reports the headings and hooks the links of each text it renders; asking again after a
// load or an update is answered at once when it has, and covers a render that stopped short.
void MarkdownViewer::askHeadingsAndLinks() {
    mHost->ExecuteJavaScript(MarkdownPage::HeadingsScript());
    mHost->ExecuteJavaScript(MarkdownPage::LinkCaptureScript());
}

// A page that a script moved away is built anew with the text last shown: its page file holds
// only the text of the first load.
void MarkdownViewer::PageLeft() {
    mIsLoaded = false;
    mEditInFlight = false;
    mEditQueued = false;
    mPageReady = false;
    mCurrentPageFile = mHost->LoadPageText(pageDocument(mMarkdown));
    mPageText = PageText(mMarkdown);
    mPageOrigin = mOrigin;
    mPageHoldsText = true;
}

// A page that hangs on a text would hang again on it: the fresh page shows the document as text,
// which needs none of the Markdown and HTML machinery that a document can drive into the ground.
// A hung page's renderer is ended first (endRenderer): the engine would put the fresh page in the
// same renderer, whose thread the hung page holds, and every other page sharing it is stuck too.
// The fresh page is made once the old one reports its renderer ended, or after a while without
// that report. A page whose renderer is already gone is replaced at once.
void MarkdownViewer::recoverPage(const QString& why, bool endRenderer) {
    stopWatching();
    mPatience = std::min(mPatience + 1, MaxPatience);
    releaseBackgroundSlot();
    if (mEndingRenderer)
        return;
    mFreshPageWhenShown = false;
    mPageResting = false;
    qWarning().noquote() << QStringLiteral("The rendered page %1; the document (%2 characters) is shown as text "
                                           "in a fresh page")
                                .arg(why)
                                .arg(mMarkdown.size());
    mRecoveryWhy = why;
    // A print being laid out keeps the page's renderer until it answers (see releasePage).
    if (endRenderer && mHost->EndRenderer()) {
        mEndingRenderer = true;
        const QPointer<WebPageHost> ending = mHost;
        QTimer::singleShot(RendererEndWaitMs, this, [this, ending] {
            if (mEndingRenderer && ending == mHost)
                replaceHungPage();
        });
        return;
    }
    replaceHungPage();
}

void MarkdownViewer::replaceHungPage() {
    mEndingRenderer = false;
    mShownAsText = true;
    freshPage();
    emit PageRecovered(mRecoveryWhy);
}

// The old page goes once this call is over (it may be the sender; see releasePage); an empty one
// takes its place, with the view's handlers.
void MarkdownViewer::replaceHost() {
    headingLineLost();
    WebPageHost* old = mHost;
    const std::function<bool()> settled = old->freezeWhenHidden();
    old->DropOwner();
    mHost = new WebPageHost(WebPageHost::Kind::Rendered, this);
    if (settled)
        mHost->setFreezeWhenHidden(settled);
    setPage(mHost);
    attachHost();
    releasePage(old, this, true);
    mIsLoaded = false;
    mPageReady = false;
    mEditInFlight = false;
    mEditQueued = false;
    mContentComplete = false;
    mFreshPageLoading = false;
}

// A fresh page loads the text last shown.
void MarkdownViewer::freshPage() {
    replaceHost();
    mPageText = PageText(mMarkdown);
    mPageOrigin = mOrigin;
    watchText(mMarkdown.size());
    try {
        mCurrentPageFile = mHost->LoadPageText(pageDocument(mMarkdown));
        mFreshPageLoading = true;
        mPageHoldsText = true;
    } catch (const RuntimeException& error) {
        qWarning().noquote() << "The fresh rendered page could not be written:" << error.Message();
    }
}

void MarkdownViewer::scrollBack() {
    if (mScrollBack && *mScrollBack > 0)
        mHost->ExecuteJavaScript(QStringLiteral("corvelPage.scrollBackTo(%1);").arg(*mScrollBack));
}

void MarkdownViewer::watchText(qsizetype characters) {
    ++mProbeGeneration;
    mProbeOut = false;
    mAliveBounds = 0;
    mStarvedBounds = 0;
    watchAgain(characters);
}

void MarkdownViewer::watchAgain(qsizetype characters) {
    mRendererCpuAtWatch = mHost->RendererCpuMs();
    mWatchClock.start();
    mWatchdog->Watch(characters, mPatience);
}

void MarkdownViewer::stopWatching() {
    ++mProbeGeneration;
    mProbeOut = false;
    mWatchdog->Stop();
}

// A page past its bound may only be slow: a busy machine, other pages loading at the same time,
// or a hidden view whose page the engine holds back. It answers a script as soon as its thread is
// free, which a page caught in a loop never does; so the page is replaced only when the probe is
// still out a bound later, or when it keeps answering without reporting for several bounds.
//
// Only a renderer that spins is ended. One that used (next to) no processor time over the bound
// is stopped or starved, not hung: ending it would cost every page it runs for nothing, so the page
// is given its bound anew. One laying a page out for a print is busy with that print; ending it
// would lose the print.
void MarkdownViewer::watchdog_Expired(int boundMs) {
    static constexpr int MaxAliveBounds = 5;
    // A page at rest (frozen while hidden) runs nothing until woken: it is not hung. It is woken
    // and given its bound anew.
    if (mHost->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
        mHost->Wake();
        watchAgain(mMarkdown.size());
        return;
    }
    const qint64 wallMs = mWatchClock.isValid() ? mWatchClock.elapsed() : 0;
    const qint64 cpuBefore = mRendererCpuAtWatch;
    const qint64 pid = mHost->renderProcessPid();
    if (WebPageHost::IsRendererPrinting(pid)) {
        if (mStarvedBounds++ == 0)
            qInfo().noquote() << "The rendered page waits behind a print in its renderer";
        waitLonger();
        return;
    }
    const QString why =
        QStringLiteral("did not report its headings within %1 s").arg(boundMs / 1000.0, 0, 'f', 1);
    if (mProbeOut) {
        // A page that has no renderer yet (the engine gives it one that answers nothing) runs nothing.
        const qint64 cpu = mHost->RendererCpuMs();
        if (pid <= 0 || (cpu >= 0 && cpuBefore >= 0 && (cpu - cpuBefore) * 100 < wallMs * SpinningCpuPercent)) {
            if (mStarvedBounds++ == 0)
                qInfo().noquote() << QStringLiteral("The rendered page %1, but its renderer (process %2) used %3 ms "
                                                    "of processor time in %4 ms: it waits, it does not spin")
                                         .arg(why)
                                         .arg(pid)
                                         .arg(cpu - cpuBefore)
                                         .arg(wallMs);
            waitLonger();
            return;
        }
        // The first bound after the renderer was held up holds its backlog (pages that queued
        // while it was stopped load now), which looks like spinning: it is waited out once more.
        if (mHeldUp) {
            waitLonger();
            mHeldUp = false;
            return;
        }
        recoverPage(why + QStringLiteral(" and answered no script"), true);
        return;
    }
    // A page that answers scripts but never reports: its renderer works, and runs other pages.
    if (mAliveBounds >= MaxAliveBounds) {
        recoverPage(why, false);
        return;
    }
    mProbeOut = true;
    const quint64 generation = mProbeGeneration;
    const QPointer<MarkdownViewer> self(this);
    mHost->runJavaScript(QStringLiteral("0"), [self, generation](const QVariant&) {
        if (!self || generation != self->mProbeGeneration || !self->mProbeOut)
            return;
        self->mProbeOut = false;
        ++self->mAliveBounds;
    });
    watchAgain(mMarkdown.size());
}

// The renderer was held up (stopped, starved, printing): what the page was asked is judged afresh
// once it runs again, with a fresh probe and a longer bound.
void MarkdownViewer::waitLonger() {
    mHeldUp = true;
    mProbeOut = false;
    mPatience = std::min(mPatience + 1, MaxPatience);
    watchAgain(mMarkdown.size());
}

// ---- Page messages --------------------------------------------------------------------------

// Page messages by name, lower-cased: names are compared without regard to letter case.
const QHash<QString, MarkdownViewer::MessageHandler>& MarkdownViewer::messageHandlers() {
    static const QHash<QString, MessageHandler> handlers{
        {QStringLiteral("headings"), &MarkdownViewer::headingsMessage},
        {QStringLiteral("headingschanged"), &MarkdownViewer::headingsChangedMessage},
        {QStringLiteral("complete"), &MarkdownViewer::completeMessage},
        {QStringLiteral("currentsection"), &MarkdownViewer::currentSectionMessage},
        {QStringLiteral("searchresults"), &MarkdownViewer::searchResultsMessage},
        {QStringLiteral("linkpressed"), &MarkdownViewer::linkPressedMessage},
        {QStringLiteral("html"), &MarkdownViewer::htmlMessage},
        {QStringLiteral("grammars"), &MarkdownViewer::grammarsMessage},
        {QStringLiteral("settled"), &MarkdownViewer::settledMessage},
        {QStringLiteral("headingline"), &MarkdownViewer::headingLineMessage},
    };
    return handlers;
}

QString MarkdownViewer::JavaScriptRequest(const QString& method, const QJsonArray& parameters) {
    if (parameters.isEmpty())
        return {};
    const MessageHandler handler = messageHandlers().value(method.toLower());
    return handler ? (this->*handler)(parameters) : QString();
}

QString MarkdownViewer::headingsMessage(const QJsonArray& parameters) {
    if (StartupClock::Enabled() && mPath)
        logPageTimes(mHost);
    // An update that left every heading as it was reports null: the page does not gather them
    // again, and the tree last reported holds. The page's JSON text is read into nodes only by
    // whoever asks for them (see HeadingTree); its shape is checked here.
    if (!parameters.at(0).isNull()) {
        const QString text = parameters.at(0).toString();
        mLastHeadings.reset();
        mLastHeadingsName = parameters.at(1).toString();
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            mLastHeadings = HeadingTree::FromText(text);
        else
            qWarning() << "The rendered page sent headings that are not JSON";
    }
    headingsReported();
    return {};
}

// An update changed some headings: the page sends the stretch that changed (where it starts, how
// many headings it held, the headings it holds now) and names the list it changes. A change this
// view cannot apply to the list it holds (another list, a stretch out of range) asks for the
// headings whole; the tree last reported holds until they come.
QString MarkdownViewer::headingsChangedMessage(const QJsonArray& parameters) {
    const QString base = parameters.at(0).toString();
    std::optional<HeadingTree> changed;
    if (mLastHeadings && !base.isEmpty() && base == mLastHeadingsName && parameters.at(2).isDouble() &&
        parameters.at(3).isDouble())
        if (auto added = HeadingTree::ListFromText(parameters.at(4).toString()))
            changed = mLastHeadings->Spliced(parameters.at(2).toInteger(), parameters.at(3).toInteger(),
                                             std::move(*added));
    if (!changed) {
        mHost->ExecuteJavaScript(MarkdownPage::HeadingsScript(true));
        return {};
    }
    mLastHeadings = std::move(changed);
    mLastHeadingsName = parameters.at(1).toString();
    headingsReported();
    return {};
}

// The page has reported its headings, changed or not.
void MarkdownViewer::headingsReported() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&MarkdownViewer::HeadingsAvailable);
    if (mLastHeadings && isSignalConnected(signal))
        emit HeadingsAvailable(*mLastHeadings);
    const bool firstReport = !mIsLoaded;
    stopWatching();
    mPatience = 0;
    mLossesUnreported = 0;
    mHeldUp = false;
    mIsLoaded = true;
    releaseBackgroundSlot();
    checkWaitersSoon();
    mPageResting = false;
    if (firstReport || mFreshPageLoading) {
        // Made (or made again): the newest text, come while it loaded, goes as an edit of the one
        // it was made with, then where the page before it was.
        mFreshPageLoading = false;
        if (PageText(mMarkdown) != mPageText) {
            watchText(mMarkdown.size());
            updateContent(mMarkdown);
        }
    }
    if (firstReport) {
        scrollBack();
        if (mContentComplete)
            mScrollBack.reset();
    }
    if (mPendingScroll)
        sendScroll(*std::exchange(mPendingScroll, std::nullopt));
    restSoon();
}

QString MarkdownViewer::completeMessage(const QJsonArray&) {
    mContentComplete = true;
    if (mIsLoaded) {
        scrollBack();
        mScrollBack.reset();
    }
    // Each page and each text it loads hears it again: the page's own note goes with the page.
    sendEditsExpected();
    emit ContentComplete();
    return {};
}

void MarkdownViewer::ExpectEdits() {
    if (mEditsExpected)
        return;
    mEditsExpected = true;
    sendEditsExpected();
}

// Not a reason to wake a resting page: the script runs when it wakes. A page that has loaded
// nothing yet is not sent it (its first page hears it once its text is whole): a script sent there
// has the engine make it a blank document at once, and the view that later shows the page loaded
// into it stays white (the source shown first, the rendered view chosen then).
void MarkdownViewer::sendEditsExpected() {
    if (mEditsExpected && mHost && !mHost->requestedUrl().isEmpty())
        mHost->runJavaScript(QStringLiteral("window.corvelPage && corvelPage.expectEdits && corvelPage.expectEdits();"));
}

QString MarkdownViewer::currentSectionMessage(const QJsonArray& parameters) {
    const QString id = parameters.at(0).toString();
    if (id == currentHeaderSlug)
        return {};
    isUpdatingScroll = true;
    try {
        emit ScrollChanged(id);
    } catch (...) {
        isUpdatingScroll = false;
        throw;
    }
    isUpdatingScroll = false;
    return {};
}

QString MarkdownViewer::searchResultsMessage(const QJsonArray& parameters) {
    // The count of a search since overtaken by a newer text is no answer to what the bar shows.
    if (parameters.size() >= 2 && qint64(parameters.at(1).toDouble()) != mSearchSerial)
        return {};
    const QJsonValue value = parameters.at(0);
    emit SearchResultsCount(value.isString() ? value.toString().toLongLong()
                                             : static_cast<qint64>(value.toDouble()));
    return {};
}

QString MarkdownViewer::linkPressedMessage(const QJsonArray& parameters) {
    // Followed after the page's message has been handled: opening a document or asking about an
    // external link runs nested loops, in which this view's document may be closed.
    // A middle click on a link asks for it in a new window, and is followed by the same rule.
    const QString url = parameters.at(0).toString();
    const bool newWindow = parameters.at(1).toBool();
    QTimer::singleShot(0, this, [this, url, newWindow] { handleURL(url, newWindow); });
    return {};
}

QString MarkdownViewer::htmlMessage(const QJsonArray& parameters) {
    // Handed on after the page's message has been handled: the export asks for a file name (a
    // nested loop), in which the document and this view may be closed.
    if (parameters.size() < 2)
        return {};
    const QString id = parameters.at(0).toString();
    for (qsizetype i = 0; i < mHTMLAsked.size(); ++i)
        if (mHTMLAsked[i].id == id) {
            mHTMLAsked.removeAt(i);
            break;
        }
    QTimer::singleShot(0, this, [this, id, html = parameters.at(1).toString()] { emit HTMLReady(id, html); });
    return {};
}

// The highlight.js grammars that the page's code blocks need.
QString MarkdownViewer::grammarsMessage(const QJsonArray& parameters) {
    return MarkdownPage::GrammarsScript(parameters.at(0).toString());
}

// ---- Scrolling, search and HTML -------------------------------------------------------------

QString MarkdownViewer::toSlug(const QString& text) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // The page's expression [^\w\s-] knows only ASCII word characters.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_\\s-]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString slug = text;
    slug.remove(tags);
    slug = slug.toLower();
    slug.remove(others);
    slug = slug.trimmed();
    slug.replace(spaces, QStringLiteral("-"));
    return slug;
}

void MarkdownViewer::ScrollTo(qint64 index) {
    forgetHiddenScroll();
    if (isUpdatingScroll)
        return;
    Json::Value options = Json::Value::object();
    options["index"] = index;
    // A match of the newest search only: the page may still show the marks of an older text.
    options["serial"] = mSearchSerial;
    callPage(QStringLiteral("corvelPage.scrollToIndex(options.index, options.serial);"), options);
}

// Sends a call of the page with the options it reads.
void MarkdownViewer::callPage(const QString& call, const Json::Value& options) {
    mHost->ExecuteJavaScript(QStringLiteral("(function() {"
                                            "  let options = ") +
                             optionsJson(options) + QStringLiteral(";  ") + call + QStringLiteral("})();"));
}

// The id goes to the page as it is: a heading's own id (raw HTML's "Setup" or "step.2") is no slug,
// and made one it would name no element.
void MarkdownViewer::ScrollTo(const QString& anchor) {
    Json::Value options = Json::Value::object();
    options["anchor"] = Json::Std(anchor);
    scrollPage({QStringLiteral("corvelPage.scrollToAnchor(options.anchor);"), options});
}

void MarkdownViewer::ScrollToFragment(const QString& fragment) {
    Json::Value options = Json::Value::object();
    options["fragment"] = Json::Std(fragment);
    scrollPage({QStringLiteral("corvelPage.scrollToFragment(options.fragment);"), options});
}

void MarkdownViewer::ScrollToHeading(qint64 index, const QString& id) {
    if (index < 0 && id.isEmpty())
        return;
    Json::Value options = Json::Value::object();
    options["index"] = index;
    options["id"] = Json::Std(id);
    scrollPage({QStringLiteral("corvelPage.scrollToHeading(options.index, options.id);"), options});
}

void MarkdownViewer::AskHeadingLine(qint64 index, const QString& id) {
    mHeadingLineAsk = HeadingLineAsk{++mHeadingLineAsks, index, id, {}};
    mHeadingLineWaiting = false;
    // A page that rested told its headings' lines as it went, for the text it showed: they serve
    // while the text is that one, and while no page made since has reported (the rows are those of
    // that text too; the editor finds a line typed since where it now stands). A page made again
    // to answer took seconds on a long document, and the row after it waited for its making.
    const bool rowsOfRestingText = mFreshPageWhenShown || mFreshPageLoading;
    if (!mRestingLines.isEmpty() && (mRestingLinesText == mMarkdown || rowsOfRestingText)) {
        mHeadingLineAsk.reset();
        const qint64 line = restingLine(index, id);
        emit HeadingLine(line, line < 0 ? QString() : textLine(mRestingLinesText, line), mRestingLinesOrigin);
        return;
    }
    sendHeadingLineAsk();
}

void MarkdownViewer::keepHeadingLines(const QJsonArray& lines) {
    mRestingLines.clear();
    mRestingLinesText = mMarkdown;
    mRestingLinesOrigin = mOrigin;
    for (const QJsonValue& entry : lines)
        mRestingLines.append({entry.toArray().at(0).toString(), entry.toArray().at(1).toInteger(-1)});
}

// A line of a text (counted from 0) without its line end, as the page counts lines: a CR LF pair,
// a CR or a LF ends one.
QString MarkdownViewer::textLine(const QString& text, qint64 line) {
    qsizetype start = 0;
    for (qint64 i = 0; i < line; ++i) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (end == text.size())
            return {};
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    return text.mid(start, end - start);
}

// The heading found as the page finds it (scrollToHeading): the one at its place when it has the
// id asked for, else the first of that id, else the one at its place.
qint64 MarkdownViewer::restingLine(qint64 index, const QString& id) const {
    const bool placed = index >= 0 && index < mRestingLines.size();
    if (placed && (id.isEmpty() || mRestingLines[index].first == id))
        return mRestingLines[index].second;
    for (const auto& [headingId, line] : mRestingLines)
        if (!id.isEmpty() && headingId == id)
            return line;
    return placed ? mRestingLines[index].second : -1;
}

void MarkdownViewer::sendHeadingLineAsk() {
    if (!mHeadingLineAsk || mHeadingLineWaiting)
        return;
    const HeadingLineAsk ask = *mHeadingLineAsk;
    const auto send = [this, ask] {
        // The page answers for the text it holds when the ask reaches it: the one of the last
        // script sent to it, as the ask goes after it.
        mHeadingLineAsk->origin = mPageOrigin;
        Json::Value options = Json::Value::object();
        options["index"] = ask.index;
        options["id"] = Json::Std(ask.id);
        options["asked"] = ask.asked;
        mHeadingLineWaiting = true;
        // The page answers whatever happens in it: a heading it cannot place has no line.
        callPage(QStringLiteral("let line = -1;"
                                "  let text = '';"
                                "  try {"
                                "    line = corvelPage.headingLine(options.index, options.id);"
                                "    text = corvelPage.textLine(line);"
                                "  } catch (e) {}"
                                "  executeInCorvel('headingLine', options.asked, line, text);"),
                 options);
    };
    // A page that has reported its text answers between the steps of its making (the rest of a long
    // text, its colouring): it completes the text for the ask at once, and says which text it
    // counted in (the one last sent, as the ask goes after it).
    const bool holdsItsText = mIsLoaded && !mLoadPending && !mFreshPageWhenShown && !mEndingRenderer &&
                              !mEditInFlight && !mEditQueued && !mHost->hasLostRenderer();
    if (holdsItsText || (mIsLoaded && mShownAsText)) {
        send();
        return;
    }
    // A page being made, or resting, answers for the text it shows once it shows it.
    WhenPageSettled(this, [this, ask, send](bool ok) {
        if (!mHeadingLineAsk || mHeadingLineAsk->asked != ask.asked || mHeadingLineWaiting)
            return;
        if (ok) {
            send();
            return;
        }
        mHeadingLineAsk.reset();
        emit HeadingLine(-1, QString(), TextOrigin());
    });
}

// The page that was to answer is gone: the page made in its place is asked.
void MarkdownViewer::headingLineLost() {
    if (std::exchange(mHeadingLineWaiting, false))
        QTimer::singleShot(0, this, &MarkdownViewer::sendHeadingLineAsk);
}

// The page's answer: the ask's number and the line (-1 for none).
QString MarkdownViewer::headingLineMessage(const QJsonArray& parameters) {
    if (parameters.size() < 2 || !mHeadingLineAsk || parameters.at(0).toInteger(-1) != mHeadingLineAsk->asked)
        return {};
    const TextOrigin origin = mHeadingLineAsk->origin;
    mHeadingLineAsk.reset();
    mHeadingLineWaiting = false;
    emit HeadingLine(parameters.at(1).isDouble() ? parameters.at(1).toInteger(-1) : -1, parameters.at(2).toString(),
                     origin);
    restSoon();
    return {};
}

void MarkdownViewer::scrollPage(const PageScroll& scroll) {
    forgetHiddenScroll();
    if (isUpdatingScroll)
        return;
    // A hidden page that rests is not made again only to be scrolled: the page made when the view
    // is shown (or for other work) goes there once it shows the text.
    if (!mIsLoaded || (mFreshPageWhenShown && !isVisible())) {
        mPendingScroll = scroll;
        return;
    }
    if (isReadyForWork() || mShownAsText) {
        sendScroll(scroll);
        return;
    }
    // A page made again is waited for; the scroll goes once it shows the text.
    WhenPageSettled(this, [this, scroll](bool ok) {
        if (ok)
            sendScroll(scroll);
    });
}

void MarkdownViewer::sendScroll(const PageScroll& scroll) {
    // Where the link or the row goes is where the reader is: a page made again does not go back to
    // where the one before it was once the rest of its text is in.
    mScrollBack.reset();
    callPage(scroll.call, scroll.options);
}

void MarkdownViewer::Search(const QString& text) {
    forgetHiddenScroll();
    Json::Value keywords = Json::Value::array();
    for (const QString& piece : text.split(QLatin1Char(',')))
        keywords.push_back(Json::Std(piece));
    Json::Value options = Json::Value::object();
    options["keyword"] = keywords;
    options["mark"] = "span";
    options["className"] = "search-match";
    options["separateWordSearch"] = false;
    options["serial"] = ++mSearchSerial;
    const QString json = optionsJson(options);
    mHost->ExecuteJavaScript(QStringLiteral("  (function() {"
                                            "    let options = ") +
                             json +
                             QStringLiteral(";"
                                            "    corvelPage.searchSoon(options);"
                                            "  })();"));
}

void MarkdownViewer::SearchClear() {
    forgetHiddenScroll();
    mHost->ExecuteJavaScript(QStringLiteral("corvelPage.searchClearSoon();"));
}

void MarkdownViewer::ToHTML(const QString& id) {
    if (!mPath) {
        emit HTMLReady(id, QString());
        return;
    }
    askHTML(id, 0);
}

// An answer that the page does not give (its renderer ended first) is asked again of the page
// made again, a few times at most; then the request is told it failed. An empty HTML text would
// be taken for the document's.
void MarkdownViewer::askHTML(const QString& id, int attempt) {
    WhenPageSettled(this, [this, id, attempt](bool ok) {
        if (!ok) {
            tellHTMLNotMade(id);
            return;
        }
        mHTMLAsked.append({id, attempt, mHostSerial});
        sendHTML(id);
    });
}

// Told from a call of its own, as the HTML is: the document says so in a dialog, in whose loop it
// may be closed, taking this view with it while the loop that found the failure still runs.
void MarkdownViewer::tellHTMLNotMade(const QString& id) {
    QTimer::singleShot(0, this, [this, id] { emit HTMLNotMade(id); });
}

void MarkdownViewer::sendHTML(const QString& id) {
    Json::Value options = Json::Value::object();
    options["id"] = Json::Std(id);
    mHost->ExecuteJavaScript(QStringLiteral("(function() {"
                                            "  let options = ") +
                             optionsJson(options) +
                             QStringLiteral(";") +
                             WholePageScript(QStringLiteral("corvelPage.sendHtml(options.id);")) +
                             QStringLiteral("})();"));
}

// The page makes its content whole first (see corvelPage.settled). A script that reaches a page
// still being read before its render script has run (a page loaded anew meanwhile) waits until the
// document has been read.
QString MarkdownViewer::WholePageScript(const QString& then) {
    return QStringLiteral("(function() {"
                          "  const go = function() { corvelPage.settled(function() { ") +
           then +
           QStringLiteral(" }); };"
                          "  if (window.corvelPage) go();"
                          "  else document.addEventListener('DOMContentLoaded', go);"
                          "})();");
}

// ---- Work on the whole page -----------------------------------------------------------------

void MarkdownViewer::WhenPageSettled(QObject* requester, std::function<void(bool)> done) {
    // A page that shows the text last given is asked to settle and the work goes on at once: the
    // page takes the ask before whatever the work sends it next (a print starts in the same turn,
    // and a page that has begun laying itself out for it holds no other page of its renderer up for
    // long).
    if (mSettledWaiters.isEmpty() && isReadyForWork() && !mShownAsText) {
        mHost->ExecuteJavaScript(WholePageScript(QString()));
        done(true);
        return;
    }
    if (mSettledWaiters.isEmpty())
        startWorkWait();
    mSettledWaiters.append({requester, std::move(done)});
    makePageForWork();
    checkWaitersSoon();
}

// Work that waits for the page is looked after now and then until it is answered: whatever the
// page was doing when the work came (loading for the view, resting, catching up with the editor),
// the wait has an end.
void MarkdownViewer::startWorkWait() {
    mWorkWaitClock.start();
    mWorkStoppedClock.invalidate();
    if (!mWorkWaitTimer) {
        mWorkWaitTimer = new QTimer(this);
        mWorkWaitTimer->setInterval(WorkLookMs);
        connect(mWorkWaitTimer, &QTimer::timeout, this, &MarkdownViewer::timerWorkWait_Action);
    }
    mWorkWaitTimer->start();
}

// The longest wait of work for its page: a few times what the page may take to show the text on a
// busy machine (see MarkdownPageWatchdog), half a minute for a short document.
qint64 MarkdownViewer::workWaitLimitMs() const {
    return qint64(WorkWaitBounds) * mWatchdog->BoundMs(mMarkdown.size());
}

bool MarkdownViewer::rendererGoesOn() {
    if (!ProcessCpu::IsStoppedOrGone(mHost->renderProcessPid())) {
        mWorkStoppedClock.invalidate();
        return true;
    }
    if (!mWorkStoppedClock.isValid())
        mWorkStoppedClock.start();
    return mWorkStoppedClock.elapsed() < WorkStoppedMs;
}

// A look at work still waiting for the page. A page asked whether it has settled that has not
// answered for a while is asked again (the ask may have gone to a page since frozen, moved away
// or replaced, whose answer counts for nothing); a text left waiting for a page that nothing makes
// is given one; past the limit the work is told that no page came, and its requester says so.
void MarkdownViewer::timerWorkWait_Action() {
    if (mSettledWaiters.isEmpty()) {
        mWorkWaitTimer->stop();
        return;
    }
    const bool goesOn = rendererGoesOn();
    if (mWorkWaitClock.elapsed() > workWaitLimitMs() && (mWorkWaitClock.elapsed() > MaxWorkWaitMs || !goesOn)) {
        qWarning().noquote() << QStringLiteral("The rendered page did not come for the work waiting for it within "
                                               "%1 s")
                                    .arg(mWorkWaitClock.elapsed() / 1000.0, 0, 'f', 1);
        answerWaiters(false);
        return;
    }
    if (!mSettleAskedOf.isEmpty() && mSettleAskClock.isValid() && mSettleAskClock.elapsed() > SettleAskAgainMs) {
        qInfo().noquote() << "The rendered page did not say whether it has settled; it is asked again";
        mSettleAskedOf.clear();
    }
    if (mLoadPending)
        makePageForWork();
    checkSettledWaiters();
}

void MarkdownViewer::CancelWork(const QObject* requester) {
    mSettledWaiters.removeIf([requester](const Waiter& waiter) { return waiter.requester == requester; });
}

// The page shows the text last given, with every edit in, as far as the view knows.
bool MarkdownViewer::isReadyForWork() const {
    return mIsLoaded && !mLoadPending && !mFreshPageWhenShown && !mEndingRenderer && !mWatchdog->isWatching() &&
           !mEditInFlight && !mEditQueued && !mHost->hasLostRenderer();
}

// The page the work needs is made now, whether the view shows or not.
void MarkdownViewer::makePageForWork() {
    if (mLoadPending) {
        startPendingLoad();
    } else if (mFreshPageWhenShown) {
        wakeRestingPage();
    } else if (!mIsLoaded && mCurrentPageFile.isEmpty() && !mEndingRenderer) {
        // Never given a text (a new document nothing was typed in yet): the empty one is shown.
        try {
            watchText(mMarkdown.size());
            loadFirst(mMarkdown);
        } catch (const RuntimeException& error) {
            qWarning().noquote() << "The rendered page could not be written:" << error.Message();
            stopWatching();
        }
    }
}

// Looked at after the event being handled: the work may ask questions (nested loops), and it is
// never told inside one of the page's own messages.
void MarkdownViewer::checkWaitersSoon() {
    if (!mSettledWaiters.isEmpty())
        QTimer::singleShot(0, this, &MarkdownViewer::checkSettledWaiters);
}

void MarkdownViewer::checkSettledWaiters() {
    if (mSettledWaiters.isEmpty())
        return;
    // The page shows the document as text: it has no rendered page to give, and the text is no
    // export or print of the rendered document.
    if (mShownAsText) {
        qWarning().noquote() << "The rendered page could not be made for the work waiting for it: the document is "
                                "shown as text";
        answerWaiters(false);
        return;
    }
    if (mFreshPageWhenShown || (!mIsLoaded && !mLoadPending && mCurrentPageFile.isEmpty() && !mEndingRenderer)) {
        // The page went before it was whole (its renderer ended), or none could be written.
        if (mPagesMadeForWork >= MaxPagesMadeForWork) {
            qWarning().noquote() << "The rendered page could not be made for the work waiting for it";
            answerWaiters(false);
            return;
        }
        ++mPagesMadeForWork;
        makePageForWork();
        return;
    }
    // The headings of a page still being made are still watched for, or an edit is on its way.
    if (!isReadyForWork())
        return;
    // Asked once of each page file; another page, loaded since, is asked again, and so is one that
    // does not answer for a while (see timerWorkWait_Action).
    if (mSettleAskedOf == mCurrentPageFile)
        return;
    mSettleAskedOf = mCurrentPageFile;
    mSettleAskClock.start();
    ++mSettleSerial;
    mHost->ExecuteJavaScript(
        WholePageScript(QStringLiteral("corvelPage.reportSettled(%1);").arg(mSettleSerial)));
}

QString MarkdownViewer::settledMessage(const QJsonArray& parameters) {
    if (mSettleAskedOf.isEmpty() || quint64(parameters.at(0).toDouble()) != mSettleSerial)
        return {};
    // A page file that has been left since answers for nothing.
    const QString from =
        QUrl(parameters.at(1).toString()).adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toLocalFile();
    const bool current = !from.isEmpty() && QFileInfo(from) == QFileInfo(mCurrentPageFile);
    mSettleAskedOf.clear();
    QTimer::singleShot(0, this, [this, current] {
        if (current)
            answerWaiters(true);
        else
            checkSettledWaiters();
    });
    return {};
}

void MarkdownViewer::answerWaiters(bool ok) {
    if (mWorkWaitTimer)
        mWorkWaitTimer->stop();
    mPagesMadeForWork = 0;
    mSettleAskedOf.clear();
    const QList<Waiter> waiters = std::exchange(mSettledWaiters, {});
    // A requester gone meanwhile is not answered.
    for (const Waiter& waiter : waiters)
        if (waiter.requester)
            waiter.done(ok);
}

// ---- Links ----------------------------------------------------------------------------------

bool MarkdownViewer::CancelLoad(const QUrl& url, bool isMainFrame) {
    // The host has already let through the view's own pages; nothing else loads here. A frame's
    // navigation is dropped; one of the page itself is treated as a link.
    if (isMainFrame) {
        const QString text = url.toString(QUrl::FullyEncoded);
        QTimer::singleShot(0, this, [this, text] { handleURL(text, false); });
    }
    return true;
}

void MarkdownViewer::handleURL(const QString& url, bool newWindow) {
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QString address = LinkQuestion::AsBrowsersRead(url);
    const QRegularExpressionMatch match = schemePattern.match(address);
    if (!match.hasMatch()) {
        // "//host/..." and "\\host\..." name another machine: from a page read from disk they are
        // fetched from it. The page keeps no such address; one that comes here anyway is refused.
        if (namesHost(address)) {
            noteRefusedLink(QStringLiteral("an address that names a host"));
            return;
        }
        openRelative(address, newWindow);
        return;
    }
    const QString scheme = match.captured(1).toLower();
    if (scheme == QLatin1String("file")) {
        openFileURL(address, newWindow);
        return;
    }
    if (scheme == QLatin1String("recent")) {
        openRecent(address, newWindow);
        return;
    }
    // Of the links the page's sanitiser lets through, those that go to the system after the user's
    // answer (LinkQuestion::LeavesProgram); "recent" and the page's own "file" URLs are the view's;
    // every other scheme is refused, whatever brought it.
    if (!LinkQuestion::LeavesProgram(scheme)) {
        noteRefusedLink(QStringLiteral("the page lets no \"%1:\" address through").arg(scheme));
        return;
    }
    // Read once: the question shows this reading, and "Yes" opens it.
    const LinkQuestion question(address);
    if (!question.Url().isValid()) {
        noteRefusedLink(QStringLiteral("an address that cannot be read"));
        return;
    }
    if (question.Ask(nullptr))
        openExternalURL(question.Url());
}

// A link as written in the document: "#fragment" scrolls to what it names in the page; a path,
// percent-decoded and without query or fragment, names a file resolved against the document's
// folder, which scrolls to the fragment once it shows.
void MarkdownViewer::openRelative(const QString& link, bool newWindow) {
    if (link.startsWith(QLatin1Char('#'))) {
        ScrollToFragment(link.mid(1));
        return;
    }
    // "//host/path" names a network location, not a file.
    if (namesHost(link))
        return;
    qsizetype end = link.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = link.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    const QString relative = QUrl::fromPercentEncoding(link.left(end).toUtf8());
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    const QString fragment = hash >= 0 ? link.mid(hash + 1) : QString();
    if (relative.isEmpty() || !mPath)
        return;
    const FolderItemPtr folder = mPath->Parent();
    if (!folder)
        return;
    const QString target = QDir::cleanPath(QDir(folder->NativePath()).absoluteFilePath(relative));
    const QFileInfo found(target);
    // Only a folder or a Markdown file opens; anything else would be ignored, and asked for in a
    // new window would leave that window empty.
    if (!found.exists() || (!found.isDir() && found.suffix().compare(QLatin1String("md"), Qt::CaseInsensitive) != 0))
        return;
    try {
        const FolderItem item(target, FolderItem::PathMode::Native);
        openFile(BookmarkedFolderItem::FromFolderItem(&item), newWindow, fragment);
    } catch (const IOException&) {
        // Gone between the test and the reference: nothing to open.
    }
}

// A "file" URL comes from a navigation or new-window request, resolved by the page against the
// folder its relative addresses name (the document's, or without one the page's own in the
// temporary folder): its path from there is the link as written. A fragment of the page itself, or
// of that folder (where "#id" resolves to), scrolls. Only the page itself and what lies in that
// folder are the page's own: the page shows no "file" link, so one that names anything else (another
// host among them) did not come from the document's links, and is refused. (The page reports a
// click of either button on its links as written, so the clicks do not come here.)
void MarkdownViewer::openFileURL(const QString& url, bool newWindow) {
    const QUrl parsed(url);
    if (!parsed.host().isEmpty()) {
        noteRefusedLink(QStringLiteral("a \"file:\" address that names a host"));
        return;
    }
    const QString local = parsed.toLocalFile();
    const QString page = currentPageFile();
    if (local.isEmpty() || page.isEmpty()) {
        noteRefusedLink(QStringLiteral("a \"file:\" address of no page"));
        return;
    }
    const QUrl base = mPageFolderUrl.isEmpty() ? QUrl() : QUrl(mPageFolderUrl);
    const QDir folder = base.isEmpty() ? QFileInfo(page).dir() : QDir(base.toLocalFile());
    const bool atFolder = !base.isEmpty() && parsed.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == base;
    if (local == page || (atFolder && parsed.hasFragment())) {
        if (parsed.hasFragment())
            openRelative(QLatin1Char('#') + parsed.fragment(QUrl::FullyEncoded), newWindow);
        return;
    }
    const QString cleaned = QDir::cleanPath(local);
    QString inside = QDir::cleanPath(folder.absolutePath());
    if (!inside.endsWith(QLatin1Char('/')))
        inside += QLatin1Char('/');
    if (!cleaned.startsWith(inside)) {
        noteRefusedLink(QStringLiteral("a \"file:\" address outside the page's folder"));
        return;
    }
    const QString relative = folder.relativeFilePath(cleaned);
    openRelative(QString::fromUtf8(QUrl::toPercentEncoding(relative, "/")), newWindow);
}

void MarkdownViewer::openRecent(const QString& url, bool newWindow) {
    // "recent://" + the file's reference text, percent-encoded by the home page.
    const QString text = HomePage::SaveInfoFromRecentLink(url);
    BookmarkedFolderItemPtr reference;
    try {
        reference = BookmarkedFolderItem::FromSaveInfo(text);
    } catch (const RuntimeException&) {
        return;
    }
    if (!reference || !reference->Exists())
        return;
    for (const BookmarkedFolderItemPtr& entry : recentFiles()) {
        if (entry && entry->NativePath() == reference->NativePath()) {
            openFile(entry, newWindow, QString());
            return;
        }
    }
}

void MarkdownViewer::openFile(const BookmarkedFolderItemPtr& file, bool newWindow, const QString& fragment) {
    if (auto* app = App::instance())
        app->OpenFile(file, newWindow, fragment);
}

// The application's recent files, newest first, that exist and are not the home page or its
// template.
QList<BookmarkedFolderItemPtr> MarkdownViewer::recentFiles() const {
    auto* app = App::instance();
    if (!app || !app->recents)
        return {};
    return app->recents->Files();
}

void MarkdownViewer::openExternalURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void MarkdownViewer::revealFile(const QString& path) {
    const FolderItem item(path, FolderItem::PathMode::Native);
    Extensions::ShowOnDisk(&item);
}

// ---- PDF ------------------------------------------------------------------------------------

void MarkdownViewer::PrintToPDF() {
    QList<FileType> types;
    if (const FileType* pdf = FileTypeGroup1::PDFdocument())
        types << *pdf;
    // The document's own name, beside it: notes.md proposes notes.pdf in the same folder.
    const QString proposed = FileType::PDF().ProposedFor(mPath ? mPath->NativePath() : QString());
    // The dialog runs a nested loop, in which the document and this view may be closed.
    const QPointer<MarkdownViewer> self(this);
    const QString path =
        DialogService::Instance().SaveFile(nullptr, QStringLiteral("Save PDF"), proposed, types);
    if (path.isEmpty() || !self)
        return;
    writePDF(path, true);
}

void MarkdownViewer::PrintToPDF(const FolderItem* file) {
    if (!file)
        throw NilObjectException(QStringLiteral("No file to write the PDF to"), 1);
    writePDF(file->NativePath(), false);
}

// The page is made whole first, whatever the view shows (see WhenPageSettled): a page never made
// or resting printed as one blank sheet. The engine prints into memory; the file is then written
// whole or not at all. A view closed while the export still waits for its page (its document
// closed, the program quit) drops the export without a word. One closed once the page is laid out
// does not cost the export: its page lives until it has answered (see releasePage), and the file is
// written all the same; only the reveal needs the view.
void MarkdownViewer::writePDF(const QString& path, bool reveal, int attempt) {
    QPointer<MarkdownViewer> self(this);
    if (attempt == 0) {
        ++mPdfsUnderWay;
        emit PdfUnderWayChanged();
    }
    // Each export ends once, written or not, while the view lives to say so.
    const auto ended = [self] {
        if (self && self->mPdfsUnderWay > 0) {
            --self->mPdfsUnderWay;
            emit self->PdfUnderWayChanged();
        }
    };
    // Told once the engine's answer has returned: a message box runs a nested loop.
    const auto fail = [self, path, ended, title = mPath ? mPath->Name() : QString()](const QString& reason) {
        ended();
        FileNotWritten::TellLater(self, QStringLiteral("PDF"), reason, path, title);
    };
    WhenPageSettled(this, [self, path, reveal, fail, ended, attempt](bool ok) {
        if (!ok) {
            fail(QStringLiteral("the rendered page could not be made"));
            return;
        }
        self->PrintPageToPdf(
            [self, path, reveal, fail, ended, attempt](const QByteArray& data, bool again) {
                // Nothing came after the view went (the document closed, its renderer lost): there
                // is no page to make again, and nobody waits for the file.
                if (data.isEmpty() && !self)
                    return;
                if (again && attempt < MaxPrintsAgain) {
                    self->writePDF(path, reveal, attempt + 1);
                    return;
                }
                if (again) {
                    fail(QStringLiteral("the rendered page could not be made"));
                    return;
                }
                if (data.isEmpty()) {
                    fail(QStringLiteral("the page could not be laid out for printing"));
                    return;
                }
                QString error;
                if (!AtomicFile::Write(path, data, &error)) {
                    fail(error);
                    return;
                }
                ended();
                if (self && reveal)
                    self->revealFile(path);
            },
            PaperLayout::DefaultLayout());
    });
}
