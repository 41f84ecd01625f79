#include "assistant/ChatViewer.h"

#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEngineSettings>

namespace {

QString readTemplate() {
    const QString path = QDir(KnownFolders::Resources()).filePath(QStringLiteral("chat/ChatPage.html"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Cannot read the chat page template \"%1\"").arg(path), 2);
    return QString::fromUtf8(file.readAll());
}

} // namespace

ChatViewer::ChatViewer(QWidget* parent) : QWebEngineView(parent) {
    mHost = new WebPageHost(WebPageHost::Kind::Rendered, this);
    setPage(mHost);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The Copy buttons of code blocks write to the clipboard.
    mHost->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    // The page's one message: a link was pressed, as written in its message.
    mHost->setRequestHandler([this](const QString& method, const QJsonArray& parameters, bool) {
        if (method == QLatin1String("linkPressed") && parameters.at(0).isString())
            followLink(parameters.at(0).toString());
        return QString();
    });
    // The page hands its links' clicks over itself; a navigation that comes all the same goes by
    // the same rule, as the engine read it.
    mHost->setNavigationHandler(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            if (isMainFrame && type == QWebEnginePage::NavigationTypeLinkClicked)
                followLink(url.toString(QUrl::FullyEncoded));
            return false;
        });
    connect(mHost, &WebPageHost::NewWindowRequested, this, [this](const QUrl& url, bool userInitiated) {
        if (userInitiated)
            followLink(url.toString(QUrl::FullyEncoded));
    });
    connect(mHost, &WebPageHost::PageLeft, this, &ChatViewer::host_PageLeft);
    connect(mHost, &QWebEnginePage::loadFinished, this, &ChatViewer::DocumentComplete);
    connect(mHost, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus || mHost->lostRendererOnPurpose())
                    // Not inside the page's own signal: the page loads again.
                    QTimer::singleShot(0, this, &ChatViewer::host_RendererEnded);
            });
}

ChatViewer::~ChatViewer() {
    // The page goes before the view it is shown in.
    mHost->LeaveView();
    delete mHost;
    mHost = nullptr;
}

QString ChatViewer::PageText() {
    static const QString text = PageText(readTemplate());
    return text;
}

QString ChatViewer::PageText(QString pageTemplate) {
    const QString marked = WebLibraries::Text(QStringLiteral("marked-chat/marked.umd.js"));
    // The library's text once more, for the worker that renders replies off the page's thread.
    const QString head = WebLibraries::ScriptBlock(marked) +
                         WebLibraries::ScriptBlock(QStringLiteral("const markedSource = ") + Json::Quote(marked) +
                                                   QStringLiteral(";")) +
                         WebLibraries::ScriptBlock(WebLibraries::Text(QStringLiteral("dompurify/purify.min.js")));
    pageTemplate.replace(QLatin1String("##HEAD##"), head);
    return pageTemplate;
}

void ChatViewer::openingPass() {
    loadPage();
}

void ChatViewer::loadPage() {
    // Relative references of a message resolve where nothing is: a reply reads no file and lists
    // no folder.
    mHost->LoadHtml(PageText());
}

void ChatViewer::DocumentComplete(bool ok) {
    if (!ok) {
        mRestoring = false;
        return;
    }
    if (mRestoring) {
        mRestoring = false;
        // Each message as it was shown, at the time it was shown then.
        for (const Shown& message : std::as_const(mShown))
            mHost->ExecuteJavaScript(
                QStringLiteral("(function() { const Now = Date; const at = %1;"
                               " Date = class extends Now { constructor(...a) { super(...(a.length ? a : [at])); } };"
                               " try { %2 } finally { Date = Now; } })();")
                    .arg(message.at)
                    .arg(MessageScript(message.source, message.content)));
        return;
    }
    // What was added before this load is gone with the page it went to.
    mShown.clear();
    emit Opening();
}

// A page that lost its renderer shows nothing; one that lost it while being restored (it took the
// renderer down itself, or the program is going) is left so.
void ChatViewer::host_RendererEnded() {
    if (mRestoring) {
        qWarning().noquote() << "The chat page lost its renderer again while being restored";
        mRestoring = false;
        return;
    }
    qInfo().noquote() << "The chat page lost its renderer; it shows its" << mShown.size() << "messages afresh";
    mRestoring = true;
    loadPage();
}

// Whatever moved the page away (the page hands its links to the host, and a reply runs no script),
// the host takes it back to the page; the transcript shows its messages again, as after a renderer's
// end. A page that keeps moving itself (a message that moves it each time it is shown) is taken
// back a few times, then left to show no message.
void ChatViewer::host_PageLeft() {
    qWarning().noquote() << "The chat page was moved away; it shows its" << mShown.size() << "messages afresh";
    if (++mLeaves > MaxRestoresAfterLeaving) {
        qWarning().noquote() << "The chat page keeps moving away; its messages are not shown again";
        mRestoring = false;
        mShown.clear();
        return;
    }
    mRestoring = true;
    loadPage();
}

QString ChatViewer::MessageScript(const QString& source, const QString& content) {
    Json::Value options = Json::Value::object();
    options["source"] = Json::Std(source.toLower());
    options["content"] = Json::Std(content);
    return QStringLiteral("(function() {") + QStringLiteral("  let options = ") + Json::Dump(options) +
           QStringLiteral(";") + QStringLiteral("  addMessage(options.source, options.content);") +
           QStringLiteral("})();");
}

void ChatViewer::AddMessage(const QString& source, const QString& content) {
    mLeaves = 0;
    mShown.append({source, content, QDateTime::currentMSecsSinceEpoch()});
    if (!mRestoring)
        mHost->ExecuteJavaScript(MessageScript(source, content));
}

void ChatViewer::ClearMessages() {
    mShown.clear();
    mHost->ExecuteJavaScript(QStringLiteral("clearMessages();"));
}

void ChatViewer::followLink(const QString& address) {
    // Asked after the engine's request has been answered: a dialog must not run inside it.
    QPointer<ChatViewer> self(this);
    QTimer::singleShot(0, this, [self, address] {
        if (self)
            self->mLinkPolicy.Follow(address, self->window());
    });
}

bool ChatViewer::MenuItemAction(const QString& itemName) {
    static const QList<QPair<QString, QWebEnginePage::WebAction>> actions = {
        {QStringLiteral("EditCopy"), QWebEnginePage::Copy},
        {QStringLiteral("EditCut"), QWebEnginePage::Cut},
        {QStringLiteral("EditPaste"), QWebEnginePage::Paste},
        {QStringLiteral("EditSelectAll"), QWebEnginePage::SelectAll},
    };
    for (const auto& [name, action] : actions) {
        if (name == itemName) {
            triggerPageAction(action);
            return true;
        }
    }
    return false;
}
