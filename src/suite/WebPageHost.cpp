/*
 * Hosts a web page whose scripts can call into the program and whose navigation the owner
 * controls. An injected script offers two functions: one sends packets through the web channel,
 * the other through a prompt that waits for an answer; both end in dispatch, which calls
 * mRequestHandler. LoadPage and LoadHtml note what they load in mRequestedUrl and mOwnLoadPending,
 * so that acceptNavigationRequest lets it through and asks mNavigationHandler about the rest.
 * Content too large for setHtml goes through a temporary file, which is removed when replaced,
 * left or at destruction.
 */
#include "suite/WebPageHost.h"
#include "platform/AtomicFile.h"

#include "app/App.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "suite/WebBridge.h"
#include "suite/WebProfiles.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>

namespace {
// Hands an error from a page call to the application's handler after the call has returned, so
// that no dialog opens inside the engine's callback.
void reportUnhandled(const RuntimeException& error) {
    auto* app = qobject_cast<App*>(QCoreApplication::instance());
    if (!app) {
        qWarning() << "Unhandled error in a page call:" << error.Message();
        return;
    }
    // The lambda holds its own copy, as the caught exception is gone by the time it runs; with app
    // as context the call is dropped if app goes first.
    QTimer::singleShot(0, app, [app, error] { app->UnhandledException(error); });
}

QString webChannelClient() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The web channel client script is missing"), 2);
    return QString::fromUtf8(file.readAll());
}
} // namespace

WebPageHost::WebPageHost(Kind kind, QObject* parent)
    : QWebEnginePage(kind == Kind::Rendered ? WebProfiles::Rendered() : WebProfiles::Controls(), parent),
      mKind(kind) {
    mBridge = new WebBridge(this);
    mChannel = new QWebChannel(this);
    // The script reads the bridge back under this name, so the two must match.
    mChannel->registerObject(QStringLiteral("corvelBridge"), mBridge);
    setWebChannel(mChannel, QWebEngineScript::MainWorld);
    connect(mBridge, &WebBridge::PacketReceived, this,
            [this](const QString& packet) { dispatch(packet, false); });

    QWebEngineScript shim;
    shim.setName(QStringLiteral("corvel-bridge"));
    // Early enough that the page's own scripts find both functions in place.
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    shim.setSourceCode(BridgeScript());
    scripts().insert(shim);

    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        emit NewWindowRequested(request.requestedUrl(), request.isUserInitiated());
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
        // The file stays while its page is showing, whatever the fragment, so a reload still finds
        // it.
        if (!mLargePageFile.isEmpty() && withoutFragment(url()) != QUrl::fromLocalFile(mLargePageFile))
            removeLargePageFile();
    });
}

WebPageHost::~WebPageHost() {
    removeLargePageFile();
}

QString WebPageHost::BridgeMarker() {
    static const QString marker = [] {
        QString text = QStringLiteral("corvel-bridge:");
        // Drawn once per process: four random 64-bit numbers in base 36, so that an ordinary
        // prompt does not match by chance.
        for (int i = 0; i < 4; ++i)
            text += QString::number(QRandomGenerator::system()->generate64(), 36);
        return text;
    }();
    return marker;
}

QString WebPageHost::BridgeScript() {
    static const QString script = [] {
        // The JSON array quotes the marker as a JavaScript string; the script takes it out again
        // with [0].
        const QString marker =
            QString::fromUtf8(QJsonDocument(QJsonArray{BridgeMarker()}).toJson(QJsonDocument::Compact));
        // The web channel client stays local to the function, so the page only sees the two
        // bridge functions. Both are read-only, and prompt is captured before any page script runs.
        return QStringLiteral("(function() {\n'use strict';\n") + webChannelClient() +
               QStringLiteral("\nif (window.executeInCorvel) return;\n"
                              "const marker = ") +
               marker + QStringLiteral(R"JS([0];
const promptFunction = window.prompt.bind(window);
const queue = [];
let bridge = null;
const define = function(name, fn) {
  Object.defineProperty(window, name, { value: fn, writable: false, configurable: false, enumerable: false });
};
define('executeInCorvel', function() {
  const packet = JSON.stringify(Array.prototype.slice.call(arguments));
  if (bridge) bridge.call(packet); else queue.push(packet);
});
define('executeInCorvelSync', function() {
  const answer = promptFunction(marker, JSON.stringify(Array.prototype.slice.call(arguments)));
  return answer === null ? '' : answer;
});
let tries = 0;
const connect = function() {
  if (typeof qt === 'undefined' || !qt.webChannelTransport) {
    if (++tries < 3000) setTimeout(connect, 10);
    return;
  }
  new QWebChannel(qt.webChannelTransport, function(channel) {
    bridge = channel.objects.corvelBridge;
    while (queue.length) bridge.call(queue.shift());
  });
};
connect();
})();
)JS");
    }();
    return script;
}

// Handles a JSON array whose first element is the method name: ["open", "a", 2] calls the handler
// with open and the arguments ["a", 2]. Other packets, and those arriving without a handler, give
// an empty answer. Exceptions of the two caught types end here, so they do not unwind into the
// engine.
QString WebPageHost::dispatch(const QString& packet, bool synchronous) {
    const QJsonDocument document = QJsonDocument::fromJson(packet.toUtf8());
    if (!document.isArray())
        return {};
    QJsonArray parameters = document.array();
    if (parameters.isEmpty() || !parameters.first().isString() || !mRequestHandler)
        return {};
    const QString method = parameters.takeAt(0).toString();
    try {
        return mRequestHandler(method, parameters, synchronous);
    } catch (const RuntimeException& error) {
        reportUnhandled(error);
    } catch (const std::exception& error) {
        reportUnhandled(RuntimeException(QString::fromUtf8(error.what()), 1));
    }
    return {};
}

bool WebPageHost::isOwnOrigin(const QUrl& origin) const {
    // Pages loaded from text have an opaque origin; the marker alone identifies their calls.
    if (origin.isEmpty() || origin.scheme().isEmpty())
        return true;
    const QUrl page = url();
    return origin.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0 &&
           origin.host().compare(page.host(), Qt::CaseInsensitive) == 0;
}

// Carries the synchronous calls: msg holds the marker and defaultValue the packet. The script
// waits in prompt until this returns, so the answer reaches it as the return value. Other prompts
// get the normal handling.
bool WebPageHost::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
    if (msg != BridgeMarker() || !isOwnOrigin(securityOrigin))
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    const QString answer = dispatch(defaultValue, true);
    if (result)
        *result = answer;
    // True tells the engine the prompt was answered; false would reach the script as null.
    return true;
}

void WebPageHost::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID) {
    emit ConsoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}

QUrl WebPageHost::withoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

bool WebPageHost::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The text from setHtml arrives as a data URL, which would not equal mRequestedUrl. The flag
    // lets one main-frame navigation through and is spent at once, so later ones are checked.
    if (isMainFrame && mOwnLoadPending) {
        mOwnLoadPending = false;
        return true;
    }
    // Covers reloads and jumps within the page: after loading a.html, a.html#part passes without
    // asking the handler.
    if (isMainFrame && !mRequestedUrl.isEmpty() && withoutFragment(url) == mRequestedUrl)
        return true;
    // With no handler set, everything else is refused, frames included.
    return mNavigationHandler ? mNavigationHandler(url, type, isMainFrame) : false;
}

QWebEnginePage* WebPageHost::createWindow(WebWindowType) {
    return nullptr;
}

void WebPageHost::LoadPage(const QString& filePath) {
    mRequestedUrl = QUrl::fromLocalFile(filePath);
    mOwnLoadPending = false;
    load(mRequestedUrl);
}

void WebPageHost::LoadHtml(const QString& html, const QUrl& baseUrl) {
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() <= LargePageBytes) {
        mRequestedUrl = withoutFragment(baseUrl);
        mOwnLoadPending = true;
        setHtml(html, baseUrl);
        return;
    }
    // The engine carries setHtml text in a data URL, which has a size limit: write a file instead.
    const QString previous = mLargePageFile;
    const QString path =
        QDir(KnownFolders::ProgramTemporary())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".html"));
    // Written before anything is changed, so a failure leaves the old page and its file in place.
    AtomicFile::WriteOrThrow(path, bytes, QStringLiteral("the page file"));
    mLargePageFile = path;
    if (!previous.isEmpty())
        QFile::remove(previous);
    LoadPage(path);
}

void WebPageHost::removeLargePageFile() {
    if (mLargePageFile.isEmpty())
        return;
    QFile::remove(mLargePageFile);
    mLargePageFile.clear();
}

void WebPageHost::ExecuteJavaScript(const QString& script) {
    runJavaScript(script);
}

std::optional<QVariant> WebPageHost::Evaluate(const QString& script, int timeoutMs) {
    struct Answer {
        bool done = false;
        QVariant value;
    };
    // Shared with the callback, which may run after a timeout, when this call's locals are gone;
    // loopGuard is null by then.
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QPointer<WebPageHost> self(this);
    runJavaScript(script, [answer, loopGuard](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        if (loopGuard)
            loopGuard->quit();
    });
    // If the answer is already there, quit came before exec and would not end the loop.
    if (!answer->done) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Events run inside the loop and may delete this page; the wait then ends and self is
        // null.
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        // Clicks and keys wait, but timers and other events still run, so state may change before
        // this returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!self || !answer->done)
        return std::nullopt;
    return answer->value;
}

std::optional<QString> WebPageHost::EvaluateText(const QString& script, int timeoutMs) {
    const std::optional<QVariant> value = Evaluate(script, timeoutMs);
    if (!value)
        return std::nullopt;
    // A null or undefined result becomes a null text, so callers can tell it from no answer.
    if (!value->isValid() || value->isNull())
        return QString();
    switch (value->typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        // For maps and lists toString gives an empty text, so they are returned as JSON, such as
        // {"a":1}.
        return QString::fromUtf8(QJsonDocument::fromVariant(*value).toJson(QJsonDocument::Compact));
    default:
        return value->toString();
    }
}
