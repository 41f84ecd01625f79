#include "suite/web/WebPageHost.h"

#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/ProcessCpu.h"
#include "platform/RuntimeException.h"
#include "suite/web/WebBridge.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHostFileGuard.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPageSize>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <signal.h>
#include <QTimer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <memory>

namespace {
QString webChannelClient() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The web channel client script is missing"), 2);
    return QString::fromUtf8(file.readAll());
}
} // namespace

namespace {
std::atomic<int> gLivePages{0};

// Every page alive, to find the pages of one renderer.
QSet<WebPageHost*>& livePages() {
    static QSet<WebPageHost*> pages;
    return pages;
}

// Renderer processes that EndRenderer ended: the pages that shared one tell from it that they lost
// it for another page's sake. A process id leaves once the system gives it to a renderer again.
QSet<qint64>& renderersEndedOnPurpose() {
    static QSet<qint64> ended;
    return ended;
}
} // namespace

int WebPageHost::LiveCount() {
    return gLivePages.load();
}

WebPageHost::WebPageHost(Kind kind, QObject* parent)
    : QWebEnginePage(kind == Kind::Rendered ? WebProfiles::Rendered() : WebProfiles::Controls(), parent),
      mKind(kind) {
    ++gLivePages;
    livePages().insert(this);
    mFileGuard = new WebPageHostFileGuard(kind == Kind::Rendered, this);
    setUrlRequestInterceptor(mFileGuard);
    mBridge = new WebBridge(this);
    mChannel = new QWebChannel(this);
    mChannel->registerObject(QStringLiteral("corvelBridge"), mBridge);
    setWebChannel(mChannel, QWebEngineScript::MainWorld);
    connect(mBridge, &WebBridge::CallReceived, this,
            [this](const QJsonValue& method, const QJsonValue& parameters) { post(method, parameters); });

    QWebEngineScript shim;
    shim.setName(QStringLiteral("corvel-bridge"));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    shim.setSourceCode(BridgeScript());
    scripts().insert(shim);

    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        emit NewWindowRequested(request.requestedUrl(), request.isUserInitiated());
    });
    connect(this, &QWebEnginePage::urlChanged, this, &WebPageHost::urlChangedTo);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            removePageFilesBefore(withoutFragment(url()).toLocalFile());
    });
    // Connected before any owner's handler, so that the owner can ask why the renderer ended.
    const auto rendererIs = [this](qint64 pid) {
        if (pid <= 0 || pid == mRendererPid)
            return;
        mRendererPid = pid;
        mLostRendererOnPurpose = false;
        mRendererLost = false;
        renderersEndedOnPurpose().remove(pid);
    };
    connect(this, &QWebEnginePage::renderProcessPidChanged, this, rendererIs);
    connect(this, &QWebEnginePage::loadFinished, this, [this, rendererIs] { rendererIs(renderProcessPid()); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this](RenderProcessTerminationStatus status) {
        mLostRendererOnPurpose = mRendererPid > 0 && renderersEndedOnPurpose().contains(mRendererPid);
        mRendererLost = true;
        // The layout of a print went with the renderer. Answered after this signal, once every
        // owner has heard of the end, and once the engine has let go of the print.
        const auto prints = std::exchange(mPrintsOut, {});
        const bool engineHolds = std::exchange(mPrintsInEngine, 0) > 0;
        if (engineHolds && status != NormalTerminationStatus) {
            answerOnceEngineLetsGo(prints);
            return;
        }
        for (const auto& print : prints)
            QTimer::singleShot(0, QCoreApplication::instance(), [print] { (*print)({}); });
    });
}

// The engine still holds a print whose renderer ended: it lets go of it by a task of its own, queued
// as the renderer ends and run a moment after this signal, which uses the page; a page gone by then
// takes the program down with it. A print into a file asked of a page whose renderer was lost fails
// at once, by a task queued behind that one, and says so: once it has, the engine is done with the
// page, and the prints are answered (until then they count as pending, which keeps the page).
void WebPageHost::answerOnceEngineLetsGo(const QList<std::shared_ptr<std::function<void(const QByteArray&)>>>& prints) {
    const QString probe =
        QDir(KnownFolders::ProgramTemporary())
            .filePath(QStringLiteral("never-written-%1.pdf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &QWebEnginePage::pdfPrintingFinished, this,
                          [this, probe, prints, connection](const QString& path, bool) {
                              if (path != probe)
                                  return;
                              disconnect(*connection);
                              // A page loaded again meanwhile may have written it after all.
                              QFile::remove(probe);
                              for (const auto& print : prints)
                                  (*print)({});
                          });
    // Queued: the engine's own task is queued while the renderer's end is told, after this signal.
    QTimer::singleShot(0, this, [this, probe] {
        printToPdf(probe, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    });
}

void WebPageHost::PrintToPdf(const std::function<void(const QByteArray&)>& done, const QPageLayout& layout,
                             const QPageRanges& ranges) {
    Wake();
    ++mPendingPrints;
    QPointer<WebPageHost> self(this);
    auto answer = std::make_shared<std::function<void(const QByteArray&)>>();
    *answer = [self, done, answered = false](const QByteArray& data) mutable {
        if (std::exchange(answered, true))
            return;
        if (self)
            --self->mPendingPrints;
        done(data);
    };
    mPrintsOut << answer;
    if (mRendererLost) {
        // Nothing to lay out: the engine is not asked (it would hold the print and never answer).
        QTimer::singleShot(0, this, [self, answer] {
            if (self)
                self->mPrintsOut.removeOne(answer);
            (*answer)({});
        });
        return;
    }
    // The engine cannot take a renderer's end between the moment it asks the renderer for a print
    // and the moment the renderer has taken the print up: it ends the whole program. The renderer
    // takes it up once it is free; it is asked only once it has just answered, so that that moment
    // is as short as the engine allows and not as long as whatever else the renderer is busy with
    // (the pages sharing it, a long document). A renderer that ends before has not been asked.
    runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                  [self, answer, layout, ranges](const QVariant&) {
                      if (!self || self->mRendererLost || !self->mPrintsOut.contains(answer))
                          return;
                      ++self->mPrintsInEngine;
                      self->printToPdf(
                          [self, answer](const QByteArray& data) {
                              // Counted down only while the print is still the page's (a renderer's
                              // end has already let go of it).
                              if (self && self->mPrintsOut.removeOne(answer))
                                  --self->mPrintsInEngine;
                              (*answer)(data);
                          },
                          layout, ranges);
                  });
}

bool WebPageHost::IsRendererPrinting(qint64 pid) {
    if (pid <= 0)
        return false;
    for (const WebPageHost* page : std::as_const(livePages()))
        if (page->mPendingPrints > 0 && page->renderProcessPid() == pid)
            return true;
    return false;
}

bool WebPageHost::AnyPrinting() {
    for (const WebPageHost* page : std::as_const(livePages()))
        if (page->mPendingPrints > 0)
            return true;
    return false;
}

void WebPageHost::EndPrintingRenderers() {
    QSet<qint64> ended;
    for (const WebPageHost* page : std::as_const(livePages())) {
        const qint64 pid = page->renderProcessPid();
        if (page->mPendingPrints <= 0 || pid <= 0 || ended.contains(pid))
            continue;
        ended.insert(pid);
        renderersEndedOnPurpose().insert(pid);
        qWarning().noquote() << "The renderer process" << pid << "still prints at the program's end and is ended";
        ::kill(pid_t(pid), SIGKILL);
    }
}

void WebPageHost::DropOwner() {
    mRequestHandler = {};
    mNavigationHandler = {};
    mErrorSink = {};
    mFreezeSettled = {};
    if (mFreezeTimer)
        mFreezeTimer->stop();
}

qint64 WebPageHost::RendererCpuMs() const {
    return ProcessCpu::TimeMs(renderProcessPid());
}

bool WebPageHost::EndRenderer() {
    const qint64 pid = renderProcessPid();
    if (pid <= 0)
        return false;
    if (IsRendererPrinting(pid)) {
        qWarning().noquote() << "The renderer process" << pid << "is printing a page and is not ended";
        return false;
    }
    renderersEndedOnPurpose().insert(pid);
    if (::kill(pid_t(pid), SIGKILL) != 0) {
        renderersEndedOnPurpose().remove(pid);
        qWarning().noquote() << "The renderer process" << pid << "could not be ended:" << qt_error_string(errno);
        return false;
    }
    return true;
}

void WebPageHost::LeaveView() {
    QWebEngineView* view = QWebEngineView::forPage(this);
    if (!view)
        return;
    // The view's own hiding tells the renderer; the page's visibility alone does not stop the
    // layout for no view.
    view->hide();
    view->setPage(nullptr);
}

WebPageHost::~WebPageHost() {
    --gLivePages;
    livePages().remove(this);
    setUrlRequestInterceptor(nullptr);
    removePageFiles();
}

QString WebPageHost::Quote(const QString& text) {
    return Json::Quote(text);
}

QString WebPageHost::BridgeMarker() {
    static const QString marker = [] {
        QString text = QStringLiteral("corvel-bridge:");
        for (int i = 0; i < 4; ++i)
            text += QString::number(QRandomGenerator::system()->generate64(), 36);
        return text;
    }();
    return marker;
}

QString WebPageHost::BridgeScript() {
    static const QString script = [] {
        // The web channel client stays local to the function, so the page only sees the two
        // bridge functions (resources/web/bridge.js), which get the marker as a value.
        return QStringLiteral("(function() {\n'use strict';\n") + webChannelClient() + QStringLiteral("\n(") +
               WebLibraries::Own(QStringLiteral("web/bridge.js")) + QStringLiteral(")(QWebChannel, ") +
               Quote(BridgeMarker()) + QStringLiteral(");\n})();\n");
    }();
    return script;
}

QString WebPageHost::dispatch(const QString& packet, bool synchronous) {
    const QJsonDocument document = QJsonDocument::fromJson(packet.toUtf8());
    QJsonArray parameters = document.array();
    if (!document.isArray() || parameters.isEmpty() || !parameters.first().isString()) {
        qWarning().noquote() << "A page call that is not a method name and its parameters was refused:"
                             << packet.left(200);
        return {};
    }
    const QString method = parameters.takeAt(0).toString();
    return handle(method, parameters, synchronous);
}

void WebPageHost::post(const QJsonValue& method, const QJsonValue& parameters) {
    // The channel is this page's alone, but the page may have been taken elsewhere meanwhile: only
    // the document the host loaded speaks for the page.
    if (!isOwnPage()) {
        qWarning().noquote() << "A page call from a page the host did not load was refused:"
                             << url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
        return;
    }
    if (!method.isString() || method.toString().isEmpty() || !parameters.isArray()) {
        qWarning().noquote() << "A page call that is not a method name and its parameters was refused:"
                             << QString::fromUtf8(QJsonDocument(QJsonArray{method, parameters})
                                                      .toJson(QJsonDocument::Compact)
                                                      .left(200));
        return;
    }
    handle(method.toString(), parameters.toArray(), false);
}

QString WebPageHost::handle(const QString& method, const QJsonArray& parameters, bool synchronous) {
    if (!mRequestHandler)
        return {};
    // The error is handed on after the call has returned, so that no dialog opens inside the
    // engine's callback.
    const auto report = [this](const RuntimeException& error) {
        if (!mErrorSink) {
            qWarning() << "Unhandled error in a page call:" << error.Message();
            return;
        }
        QTimer::singleShot(0, this, [sink = mErrorSink, error] { sink(error); });
    };
    // While the page's message is being handled, the page cannot answer a script: see Evaluate.
    ++mHandlingDepth;
    const auto leave = qScopeGuard([this] { --mHandlingDepth; });
    try {
        return mRequestHandler(method, parameters, synchronous);
    } catch (const RuntimeException& error) {
        report(error);
    } catch (const std::exception& error) {
        report(RuntimeException(QString::fromUtf8(error.what()), 1));
    }
    return {};
}

// Whether the page shown is one the host loaded, not one a script moved to.
bool WebPageHost::isOwnPage() const {
    return !mShownUrl.isEmpty() && withoutFragment(url()) == mShownUrl;
}

// Whether the page shown is one the host loaded and the prompt comes from it.
bool WebPageHost::isOwnOrigin(const QUrl& origin) const {
    if (!isOwnPage())
        return false;
    const QUrl page = url();
    // Pages loaded from text have an opaque origin; the marker alone identifies their calls.
    if (origin.isEmpty() || origin.scheme().isEmpty())
        return true;
    return origin.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0 &&
           origin.host().compare(page.host(), Qt::CaseInsensitive) == 0;
}

bool WebPageHost::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
    if (msg == BridgeMarker()) {
        // A bridge call is always answered, so the page can tell it from a prompt the engine
        // never handed over; one from a page the host did not load is answered with nothing and
        // not taken.
        const QString answer = isOwnOrigin(securityOrigin) ? dispatch(defaultValue, true) : QString();
        if (result)
            *result = answer;
        return true;
    }
    if (!isOwnOrigin(securityOrigin))
        return false;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void WebPageHost::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID) {
    emit ConsoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}

QUrl WebPageHost::withoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

bool WebPageHost::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && mOwnLoadPending) {
        mOwnLoadPending = false;
        mOwnLoadAccepted = true;
        return true;
    }
    if (isMainFrame && !mPendingUrl.isEmpty() && withoutFragment(url) == mPendingUrl) {
        mPendingUrl.clear();
        mOwnLoadAccepted = true;
        return true;
    }
    // Sent or reloaded, the page would show its original file again, not its current content.
    if (type == NavigationTypeFormSubmitted || type == NavigationTypeReload)
        return false;
    if (isMainFrame && !mRequestedUrl.isEmpty() && url.hasFragment() && withoutFragment(url) == mRequestedUrl)
        return true;
    return mNavigationHandler ? mNavigationHandler(url, type, isMainFrame) : false;
}

// Some navigations never ask (about:blank, for one, and the blank page the engine shows in place of
// an address it cannot read). A page that moved anywhere but within the document the host loaded is
// taken back to it: to its page file, or to its text (its base is no page: at best a folder).
void WebPageHost::urlChangedTo(const QUrl& url) {
    const QUrl base = withoutFragment(url);
    if (mOwnLoadAccepted) {
        mOwnLoadAccepted = false;
        mShownUrl = base;
        return;
    }
    if (base == mShownUrl || mShownUrl.isEmpty())
        return;
    mShownUrl.clear();
    emit PageLeft(url);
    // The owner may have loaded a page of its own in answer.
    if (!mPendingUrl.isEmpty() || mOwnLoadPending || !mRequestedUrl.isLocalFile())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!mShownUrl.isEmpty() || !mPendingUrl.isEmpty() || mOwnLoadPending)
            return;
        if (mRequestedFromText)
            LoadHtml(mRequestedHtml, mRequestedUrl);
        else
            LoadPage(mRequestedUrl.toLocalFile());
    });
}

QWebEnginePage* WebPageHost::createWindow(WebWindowType) {
    return nullptr;
}

void WebPageHost::LoadPage(const QString& filePath) {
    Wake();
    mFileGuard->setFromText(false);
    mRequestedHtml.clear();
    mRequestedFromText = false;
    mRequestedUrl = QUrl::fromLocalFile(filePath);
    mPendingUrl = mRequestedUrl;
    mOwnLoadPending = false;
    load(mRequestedUrl);
}

QString WebPageHost::LoadPageText(const QByteArray& html) {
    // The page goes to its file around the bridge, not copied with it: it can be tens of megabytes.
    const qsizetype at = bridgeAt(html);
    const QString path = writePageFile({QByteArrayView(html).first(at), bridgeBlock(), QByteArrayView(html).sliced(at)});
    LoadPage(path);
    return path;
}

QString WebPageHost::PageFolder() const {
    return mPageFolder ? mPageFolder->path() : QString();
}

QString WebPageHost::writePageFile(std::initializer_list<QByteArrayView> parts) {
    if (!mPageFolder || !QFileInfo::exists(mPageFolder->path())) {
        const QString parent = KnownFolders::ProgramTemporary();
        KnownFolders::EnsurePrivateFolder(parent);
        // QTemporaryDir makes the folder for the user alone (mode 0700).
        auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("pages-XXXXXX")));
        if (!folder->isValid())
            throw IOException(QStringLiteral("Cannot make a folder for the page files in \"%1\"").arg(parent),
                              5);
        mPageFolder = std::move(folder);
    }
    const QString path =
        QDir(mPageFolder->path())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".html"));
    // A fresh name in the host's private folder, read by the engine once written and removed
    // with the page: nothing to sync or to replace.
    AtomicFile::WriteNewOrThrow(path, parts, QStringLiteral("the page file"));
    mPageFiles << path;
    return path;
}

void WebPageHost::removePageFilesBefore(const QString& shown) {
    const qsizetype at = mPageFiles.indexOf(shown);
    for (qsizetype i = 0; i < at; ++i)
        QFile::remove(mPageFiles.takeFirst());
}

void WebPageHost::removePageFiles() {
    for (const QString& file : std::as_const(mPageFiles))
        QFile::remove(file);
    mPageFiles.clear();
    // QTemporaryDir removes the folder with whatever is left in it.
    mPageFolder.reset();
}

// The engine injects the bridge's document-creation script by a message of its own that can reach
// a busy renderer after the document began (seen under heavy load): the page's calls then met no
// bridge and were lost. The host's pages therefore carry the bridge inline as their first script;
// the injected copy stays for any other page and steps aside when the bridge is there already.
const QByteArray& WebPageHost::bridgeBlock() {
    static const QByteArray block = WebLibraries::ScriptBlock(BridgeScript()).toUtf8();
    return block;
}

qsizetype WebPageHost::bridgeAt(const QByteArray& html) {
    // After a doctype, so the page keeps its standards mode; a script before <html> and <head>
    // becomes the head's first child.
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = doctype.match(QString::fromLatin1(html.left(256)));
    return match.hasMatch() ? match.capturedEnd() : 0;
}

QByteArray WebPageHost::withBridge(const QByteArray& html) {
    const qsizetype at = bridgeAt(html);
    const QByteArray& block = bridgeBlock();
    QByteArray result;
    result.reserve(html.size() + block.size());
    result.append(html.constData(), at).append(block).append(html.constData() + at, html.size() - at);
    return result;
}

QUrl WebPageHost::TextPageBase() {
    // In the user's private folder, which nobody else can enter, under a name nothing there takes.
    static const QUrl base =
        QUrl::fromLocalFile(QDir(KnownFolders::ProgramTemporary()).filePath(QStringLiteral("text-page-base")) +
                            QLatin1Char('/'));
    return base;
}

void WebPageHost::LoadHtml(const QString& html, const QUrl& baseUrl) {
    Wake();
    const QUrl base = baseUrl.isEmpty() ? TextPageBase() : baseUrl;
    const QByteArray bytes = withBridge(html.toUtf8());
    if (bytes.size() <= LargePageBytes) {
        mFileGuard->setFromText(true);
        mRequestedUrl = withoutFragment(base);
        mRequestedHtml = html;
        mRequestedFromText = true;
        mOwnLoadPending = true;
        setHtml(QString::fromUtf8(bytes), base);
        return;
    }
    // The engine carries setHtml text in a data URL, which has a size limit: write a file instead.
    const QString path = writePageFile({bytes});
    LoadPage(path);
    mFileGuard->setFromText(true);
}

void WebPageHost::ShowWithFirstLoad() {
    if (mRequestedUrl.isEmpty())
        setVisible(false);
}

void WebPageHost::ExecuteJavaScript(const QString& script) {
    Wake();
    runJavaScript(script);
}

void WebPageHost::setFreezeWhenHidden(std::function<bool()> settled) {
    mFreezeSettled = std::move(settled);
    if (mFreezeTimer)
        return;
    mFreezeTimer = new QTimer(this);
    mFreezeTimer->setSingleShot(true);
    mFreezeTimer->setInterval(FreezeDelayMs);
    connect(mFreezeTimer, &QTimer::timeout, this, &WebPageHost::freezeIfIdle);
    connect(this, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (visible) {
            mFreezeTimer->stop();
            Wake();
        } else {
            mFreezeTimer->start();
        }
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        if (!isVisible())
            mFreezeTimer->start();
    });
    if (!isVisible())
        mFreezeTimer->start();
}

void WebPageHost::Wake() {
    if (lifecycleState() != LifecycleState::Active)
        setLifecycleState(LifecycleState::Active);
    if (mFreezeTimer && !isVisible())
        mFreezeTimer->start();
}

void WebPageHost::freezeIfIdle() {
    // Without an owner (see DropOwner) nobody says when the page is done.
    if (!mFreezeSettled || isVisible() || lifecycleState() != LifecycleState::Active)
        return;
    // A page still loading or rendering is looked at again later: freezing it would hold back
    // what its owner waits for (the headings of a document behind another, say).
    if (isLoading() || !mFreezeSettled()) {
        mFreezeTimer->start();
        return;
    }
    setLifecycleState(LifecycleState::Frozen);
}

std::optional<QVariant> WebPageHost::Evaluate(const QString& script, int timeoutMs) {
    struct Answer {
        bool done = false;
        QVariant value;
    };
    // Inside a handler of this page's own message (a web-channel packet or a synchronous bridge
    // call) the answer cannot arrive before the handler returns: a wait would only run to its
    // time-out, with the keyboard held. No answer, at once.
    if (mHandlingDepth > 0) {
        qWarning() << "A page was asked for a value inside the handling of its own message; no wait.";
        return std::nullopt;
    }
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QPointer<WebPageHost> self(this);
    Wake();
    runJavaScript(script, [answer, loopGuard](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        if (loopGuard)
            loopGuard->quit();
    });
    if (!answer->done) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        // A renderer that ended never answers: no answer at once, not after the whole time-out.
        connect(this, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        ++mAnswerWaits;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (self && --mAnswerWaits == 0)
            emit AnswerWaitsEnded();
    }
    if (!self || !answer->done)
        return std::nullopt;
    return answer->value;
}

std::optional<QString> WebPageHost::EvaluateText(const QString& script, int timeoutMs) {
    const std::optional<QVariant> value = Evaluate(script, timeoutMs);
    if (!value)
        return std::nullopt;
    if (!value->isValid() || value->isNull())
        return QString();
    switch (value->typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument::fromVariant(*value).toJson(QJsonDocument::Compact));
    default:
        return value->toString();
    }
}
