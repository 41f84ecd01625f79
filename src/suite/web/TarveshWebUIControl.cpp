#include "suite/web/TarveshWebUIControl.h"

#include "platform/LinkQuestion.h"
#include "platform/RuntimeException.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

namespace {

const QString kTemplateHead = QStringLiteral(
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\">\n<title></title>\n"
    "<meta name=\"description\" content=\"\">\n"
    "<meta http-equiv=\"Cache-Control\" content=\"no-cache, no-store, must-revalidate\">\n"
    "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n<meta http-equiv=\"Expires\" content=\"0\">\n"
    "<style>html,body {overflow:hidden;display:block;box-sizing:border-box;width:100%;"
    "height:calc(100% - 1px);padding: 0 !important;margin: 0 !important;}</style>\n");

const QString kTemplateTail = QStringLiteral("#HEAD#\n</head>\n<body>\n#CONTENT#\n</body>\n</html>\n");

// The scripts of every control page's head: the packet sender, the console and the resize report.
const QString& controlScripts() {
    static const QString scripts = WebLibraries::ScriptBlock(WebLibraries::Own(QStringLiteral("web/control.js")));
    return scripts;
}

const QString kLoaderStyle = QStringLiteral(
    "<style>#loader{display:block;position:absolute;left:0;top:0;width:100%;height:100%;"
    "background-color:rgba(0,0,0,0.5);z-index:10000;text-align:center;vertical-align:middle;}"
    "#loader_content{position:absolute;top:50%;left:50%;transform:translate(-50%, -50%);}"
    ".lds-ring{display:inline-block;position:relative;width:64px;height:64px;}"
    ".lds-ring div{box-sizing:border-box;display:block;position:absolute;width:51px;height:51px;margin:6px;"
    "border:6px solid #fff;border-radius:50%;animation:lds-ring 1.2s cubic-bezier(0.5, 0, 0.5, 1) infinite;"
    "border-color:#fff transparent transparent transparent;}"
    ".lds-ring div:nth-child(1){animation-delay:-0.45s;}"
    ".lds-ring div:nth-child(2){animation-delay:-0.3s;}"
    ".lds-ring div:nth-child(3){animation-delay:-0.15s;}"
    "@keyframes lds-ring{0%{transform:rotate(0deg);}100%{transform:rotate(360deg);}}</style>");

const QString kLoaderMarkup = QStringLiteral(
    "<div id='loader'><div id='loader_content'><div class='lds-ring'><div></div><div></div><div></div>"
    "<div></div></div></div></div>");

const QString kTryTemplate =
    QStringLiteral("try {\n    ##JS##\n} catch (e) {\n"
                   "    if (e instanceof TypeError) {\n"
                   "        triggerServerEvent('exception',['type',e.linenumber,e.message,e.stack]);\n"
                   "    } else if (e instanceof RangeError) {\n"
                   "        triggerServerEvent('exception',['range',e.linenumber,e.message, e.stack]);\n"
                   "    } else if (e instanceof EvalError) {\n"
                   "        triggerServerEvent('exception',['eval',e.linenumber,e.message, e.stack]);\n"
                   "    } else {\n"
                   "        triggerServerEvent('exception',['unknown',e.linenumber,e.message, e.stack]);\n"
                   "    }\n}");

const QString kReadyHook = QStringLiteral("$(document).ready(function() {\n  if (executeInCorvel) {\n"
                                          "    executeInCorvel('ready','true');\n  } else {\n"
                                          "    document.title = 'ready:true';\n  }\n});");

const QString kFocusHooks =
    QStringLiteral("document.body.onblur = function() {\n     executeInCorvel('bodyBlur');\n};\n\n"
                   "document.body.onfocus = function() {\n     executeInCorvel('bodyFocus');\n};");

const QString kLoaderHide = QStringLiteral("$('#loader').css('display','none');");
const QString kLoaderShow = QStringLiteral("$('#loader').css('display','block');");

// Replaces the first occurrence only, as the page assembly asks.
QString replaceFirst(const QString& text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at < 0)
        return text;
    QString result = text;
    result.replace(at, placeholder.size(), value);
    return result;
}

// The file: URL of an existing file; empty for no path, a missing file or a folder.
QString fileUrl(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {};
    return QUrl::fromLocalFile(info.absoluteFilePath()).toString();
}

} // namespace

TarveshWebUIControl::TarveshWebUIControl(QWidget* parent) : QWebEngineView(parent) {
    qRegisterMetaType<TarveshWebUIControl::MessageLevels>();
    // The controls' profile carries the controls' user agent.
    mHost = new WebPageHost(WebPageHost::Kind::Control, this);
    setPage(mHost);
    attachHost();
    mFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (mRefocusing)
            return;
        const auto mine = [this](QWidget* widget) {
            return widget && (widget == this || isAncestorOf(widget));
        };
        // The engine's widget of a page that goes (its renderer ended, another page took its
        // place) takes the keyboard with it to nothing, and what the user types meanwhile would
        // reach the window and be lost: the control keeps it, unheard by its owner. The widget is
        // being destroyed, so it is no longer the control's focus proxy (one that stays is again,
        // unless the engine has given the control another meanwhile).
        if (old && old == focusProxy() && !now && isVisible() && QApplication::activeWindow() == window()) {
            const bool refocusing = std::exchange(mRefocusing, true);
            setFocusProxy(nullptr);
            QWidget::setFocus(Qt::OtherFocusReason);
            mRefocusing = refocusing;
            QTimer::singleShot(0, this, [this, proxy = QPointer<QWidget>(old)] {
                if (proxy && !focusProxy() && isAncestorOf(proxy))
                    setFocusProxy(proxy);
            });
            return;
        }
        if (mine(now) && !mine(old))
            focusSignal(true);
        else if (mine(old) && !mine(now))
            focusSignal(false);
    });
}

// The control's handlers on its page, the one it made or one it took ready-made.
void TarveshWebUIControl::attachHost() {
    mHost->setRequestHandler([this](const QString& method, const QJsonArray& parameters, bool) {
        return JavaScriptRequest(method, parameters);
    });
    mHost->setNavigationHandler(
        [this](const QUrl& url, QWebEnginePage::NavigationType, bool) { return !CancelLoad(url); });
    connect(mHost, &WebPageHost::NewWindowRequested, this, [this](const QUrl& url, bool) { NewWindow(url); });
    connect(mHost, &QWebEnginePage::loadFinished, this, [this](bool) {
        OnResized();
        runReadyHook();
    });
    // Nothing more goes to a page whose renderer ended: scripts wait for the page made in its
    // place, which is made out of the page's own signal.
    connect(mHost, &QWebEnginePage::renderProcessTerminated, this, [this, host = QPointer<WebPageHost>(mHost)] {
        if (host != mHost)
            return;
        misReady = false;
        mPageLost = true;
        mLossPending = true;
        QTimer::singleShot(0, this, [this, host] {
            if (host && host == mHost && mLossPending)
                host_RendererEnded();
        });
    });
}

void TarveshWebUIControl::TakePageLoss() {
    if (mLossPending)
        host_RendererEnded();
}

void TarveshWebUIControl::host_RendererEnded() {
    mLossPending = false;
    mPageLost = true;
    // The keyboard stays with the control while the engine's widget of the lost page goes: what
    // the user types meanwhile waits for the new page.
    // The engine's widget of the lost page may have gone already, and the keyboard with it, to
    // nothing: the control takes it back.
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus ? focus == this || isAncestorOf(focus) : isVisible() && isActiveWindow();
    takeHost(new WebPageHost(WebPageHost::Kind::Control, this));
    if (focused)
        QWidget::setFocus();
    mPageStarted = false;
    const bool needed = OnPageLost();
    if (++mLossesBeforeReady > MaxLossesBeforeReady) {
        qWarning().noquote() << QStringLiteral("A control's page lost its renderer %1 times in a row before it was "
                                               "ready; a new page is made once the control is shown anew")
                                    .arg(mLossesBeforeReady);
        mLossesBeforeReady = 0;
        return;
    }
    qInfo().noquote() << "A control's page lost its renderer; a new page is made"
                      << (needed || isVisible() ? "now" : "once shown");
    if (needed || isVisible())
        loadPage();
}

TarveshWebUIControl::~TarveshWebUIControl() {
    // No late request or focus change may reach a half-destroyed control.
    disconnect(mFocusConnection);
    mHost->disconnect(this);
    mHost->setRequestHandler({});
    mHost->setNavigationHandler({});
}

void TarveshWebUIControl::setIsReady(bool value) {
    const bool old = misReady;
    misReady = value;
    if (!old && value)
        OnUIReady();
}

void TarveshWebUIControl::showEvent(QShowEvent* event) {
    if (!mOpened)
        Open();
    StartPage();
    QWebEngineView::showEvent(event);
}

// The page is the template with the head in place of its first "#HEAD#", and then the body in place
// of the first "#CONTENT#" of that text (in the head, should it hold one). An editor's head is
// megabytes of libraries: the page is written once into a string of its final size, from the
// pieces it is made of, instead of copying the whole for each step. No placeholder can run across
// two pieces: the template has a line end on each side of "#HEAD#", and each of the head's fixed
// parts starts with "<".
QString TarveshWebUIControl::BuildPage() {
    const QString header = SetupHeader();
    return AssemblePage(objectName(), header, SetupHTML());
}

QString TarveshWebUIControl::AssemblePage(const QString& name, const QString& header, const QString& html) {
    const QString body =
        QStringLiteral("<div id='") + name +
        QStringLiteral("' style='z-index:1;position:absolute;top:0;left:0;width:100%;height:100%;"
                       "overflow:hidden;'>") +
        html + QStringLiteral("</div>") + kLoaderMarkup;
    const QString page =
        kTemplateHead +
        WebLibraries::ScriptBlock(WebLibraries::Text(QStringLiteral("jquery/jquery.min.js"))) +
        QStringLiteral("\n") + kTemplateTail;
    const QString headMark = QStringLiteral("#HEAD#");
    const QString contentMark = QStringLiteral("#CONTENT#");
    const qsizetype headAt = page.indexOf(headMark);
    QList<QStringView> pieces;
    if (headAt < 0)
        pieces = {page};
    else
        pieces = {QStringView(page).left(headAt),
                  header,
                  controlScripts(),
                  kLoaderStyle,
                  QStringView(page).mid(headAt + headMark.size())};
    qsizetype size = body.size();
    for (const QStringView piece : pieces)
        size += piece.size();
    QString result;
    result.reserve(size);
    bool filled = false;
    for (const QStringView piece : pieces) {
        const qsizetype at = filled ? -1 : piece.indexOf(contentMark);
        if (at < 0) {
            result += piece;
            continue;
        }
        result += piece.left(at);
        result += body;
        result += piece.mid(at + contentMark.size());
        filled = true;
    }
    return result;
}

void TarveshWebUIControl::Open() {
    if (mOpened)
        return;
    mOpened = true;
    if (!mPageDeferred)
        loadPage();
    OnDebugMessage(MessageLevels::Log, QStringLiteral("Raising Open."));
    OnOpening();
}

void TarveshWebUIControl::StartPage() {
    if (mOpened && !mPageStarted)
        loadPage();
}

void TarveshWebUIControl::loadPage() {
    mPageStarted = true;
    bool loaded = false;
    if (WebPageHost* made = TakePageMadeAhead(loaded)) {
        adoptPage(made, loaded);
        return;
    }
    const QString page = BuildPage();

    OnDebugMessage(MessageLevels::Log, QStringLiteral("Setting up temporary file"));
    // The host writes the page to a new file of a folder of its own, reachable by the user only,
    // and removes both when it goes.
    OnDebugMessage(MessageLevels::Log, QStringLiteral("Loading content."));
    mFileLocation = mHost->LoadPageText(page.toUtf8());
    OnDebugMessage(MessageLevels::Log,
                   QStringLiteral("Loading from: ") + QDir::toNativeSeparators(mFileLocation));
}

// A page made ahead from the same page text: the control takes it in place of the one it would
// load, keeping what its owner set on its own page (what to do with errors, when to rest while
// hidden). A page that has loaded gets the ready handshake at once; one still loading gets it as
// the control's own page would, when its load is done.
void TarveshWebUIControl::adoptPage(WebPageHost* made, bool loaded) {
    takeHost(made);
    mHost->Wake();
    mFileLocation = mHost->requestedUrl().toLocalFile();
    OnDebugMessage(MessageLevels::Log, (loaded ? QStringLiteral("Taking the page made ahead: ")
                                               : QStringLiteral("Taking the page being made ahead: ")) +
                                           QDir::toNativeSeparators(mFileLocation));
    if (!loaded)
        return;
    OnResized();
    readyHandshake();
}

// The control kept the keyboard while its page was made again, so the engine's input widget never
// lost it and the new page was never told: it is, or it would take no key.
void TarveshWebUIControl::focusRemadePage() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(focus == this || isAncestorOf(focus)))
        return;
    // Out and in again, which the owner does not hear of: the control keeps the keyboard.
    const bool refocusing = std::exchange(mRefocusing, true);
    focus->clearFocus();
    focus->setFocus(Qt::OtherFocusReason);
    mRefocusing = refocusing;
}

void TarveshWebUIControl::takeHost(WebPageHost* made) {
    WebPageHost* unused = mHost;
    unused->disconnect(this);
    unused->setRequestHandler({});
    unused->setNavigationHandler({});
    made->setParent(this);
    made->setErrorSink(unused->errorSink());
    if (unused->freezeWhenHidden())
        made->setFreezeWhenHidden(unused->freezeWhenHidden());
    mHost = made;
    setPage(mHost);
    attachHost();
    unused->deleteLater();
}

QString TarveshWebUIControl::EscapeString(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 8 + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            result += QStringLiteral("\\\\");
            break;
        case '"':
            result += QStringLiteral("\\\"");
            break;
        case '\'':
            result += QStringLiteral("\\'");
            break;
        case '\r':
            result += QStringLiteral("\\r");
            break;
        case '\n':
            result += QStringLiteral("\\n");
            break;
        case 0x2028: // line and paragraph separators end a string literal in older engines
            result += QStringLiteral("\\u2028");
            break;
        case 0x2029:
            result += QStringLiteral("\\u2029");
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString TarveshWebUIControl::GenerateUUID() {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString result;
    result.reserve(25);
    for (int i = 0; i < 25; ++i)
        result += letters.at(QRandomGenerator::global()->bounded(int(letters.size())));
    return result;
}

QString TarveshWebUIControl::AddCSSFile(const QString& path) {
    const QString url = fileUrl(path);
    return url.isEmpty() ? QString()
                         : QStringLiteral("<link rel='stylesheet' href='") + url + QStringLiteral("'>");
}

QString TarveshWebUIControl::AddJSFile(const QString& path) {
    const QString url = fileUrl(path);
    return url.isEmpty() ? QString() : QStringLiteral("<script src='") + url + QStringLiteral("'></script>");
}

QString TarveshWebUIControl::ParseForIcon(const QString& text, const QImage& picture, int width, int height) {
    static const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
    QString result;
    qsizetype last = 0;
    auto it = tag.globalMatch(text);
    if (!it.hasNext())
        return text;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        const QString found = match.captured();
        if (found.left(3).compare(QStringLiteral("<fa"), Qt::CaseInsensitive) == 0) {
            result +=
                QStringLiteral("<i class='") + found.mid(1, found.size() - 2) + QStringLiteral("'></i>");
        } else if (found.compare(QStringLiteral("<icon>"), Qt::CaseInsensitive) == 0 && !picture.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            result += QStringLiteral("<img src='data:image/png;base64,") +
                      QString::fromLatin1(png.toBase64()) +
                      QStringLiteral("' style='width:%1px;height:%2px;'>").arg(width).arg(height);
        } else {
            result += found;
        }
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

QMap<QString, QString> TarveshWebUIControl::ParseHeaders(const QString& text) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    const QString separator = QStringLiteral(": ");
    QMap<QString, QString> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty())
            break;
        const qsizetype first = line.indexOf(separator);
        if (first < 0) {
            headers.insert(line, QString());
            continue;
        }
        const qsizetype valueStart = first + separator.size();
        const qsizetype second = line.indexOf(separator, valueStart);
        headers.insert(line.left(first),
                       second < 0 ? line.mid(valueStart) : line.mid(valueStart, second - valueStart));
    }
    return headers;
}

QString TarveshWebUIControl::ParseContent(const QString& text, const QString&) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString gap = QStringLiteral("\n\n");
    const qsizetype first = normalized.indexOf(gap);
    if (first < 0)
        return {};
    const qsizetype start = first + gap.size();
    const qsizetype second = normalized.indexOf(gap, start);
    return second < 0 ? normalized.mid(start) : normalized.mid(start, second - start);
}

void TarveshWebUIControl::LoaderShow() {
    ExecuteJS(kLoaderShow, false);
}

void TarveshWebUIControl::LoaderHide() {
    ExecuteJS(kLoaderHide, false);
}

QString TarveshWebUIControl::WrapScript(const QString& script) {
    return replaceFirst(kTryTemplate, QStringLiteral("##JS##"), script);
}

void TarveshWebUIControl::ExecuteJS(const QString& script, bool force) {
    if (misReady || force)
        mHost->ExecuteJavaScript(WrapScript(script));
    else
        mBuffer.append(script);
}

void TarveshWebUIControl::ExecuteJS(const QStringList& lines) {
    ExecuteJS(lines.join(QString()), false);
}

void TarveshWebUIControl::RunBuffer() {
    if (mBuffer.isEmpty())
        return;
    const QString batch = mBuffer.join(QString());
    mBuffer.clear();
    ExecuteJS(batch, true);
}

void TarveshWebUIControl::runReadyHook() {
    mHost->ExecuteJavaScript(kReadyHook);
}

void TarveshWebUIControl::readyHandshake() {
    mHost->ExecuteJavaScript(WrapScript(kFocusHooks) + WrapScript(SetupJavascriptFramework()));
    RunBuffer();
    if (std::exchange(mPageLost, false))
        focusRemadePage();
    mLossesBeforeReady = 0;
    if (!misReady) {
        setIsReady(true);
        OnControlReady();
        mHost->ExecuteJavaScript(kLoaderHide);
    }
}

void TarveshWebUIControl::markReadyWithoutSetup() {
    if (std::exchange(mPageLost, false))
        focusRemadePage();
    mLossesBeforeReady = 0;
    setIsReady(true);
    OnControlReady();
    mHost->ExecuteJavaScript(kLoaderHide);
}

// Bridge calls of the control's page by method, lower-cased: names are compared without regard
// to letter case.
const QHash<QString, TarveshWebUIControl::RequestHandler>& TarveshWebUIControl::requestHandlers() {
    static const QHash<QString, RequestHandler> handlers{
        {QStringLiteral("event"),
         [](TarveshWebUIControl& self, const QJsonArray& parameters) {
             if (parameters.isEmpty())
                 return;
             const QJsonValue first = parameters.first();
             if (first.isString()) {
                 self.HandleEvent(first.toString());
                 return;
             }
             // Not what the page sends; taken as the JSON text of the value.
             const QByteArray wrapped = QJsonDocument(QJsonArray{first}).toJson(QJsonDocument::Compact);
             self.HandleEvent(QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2)));
         }},
        {QStringLiteral("packet"),
         [](TarveshWebUIControl& self, const QJsonArray& parameters) {
             if (parameters.size() != 2 || !parameters.first().isString()) {
                 const QByteArray text = QJsonDocument(parameters).toJson(QJsonDocument::Compact);
                 self.OnDebugMessage(MessageLevels::InvalidPacket,
                                     QStringLiteral("Invalid packet received: ") +
                                         QString::fromUtf8(text.left(MaxLoggedPacket)));
                 return;
             }
             self.HandleEvent(parameters.at(0).toString(), parameters.at(1));
         }},
        {QStringLiteral("ready"),
         [](TarveshWebUIControl& self, const QJsonArray&) {
             if (!self.misReady)
                 self.readyHandshake();
         }},
        {QStringLiteral("ui"),
         [](TarveshWebUIControl& self, const QJsonArray&) {
             if (!self.misReady)
                 self.markReadyWithoutSetup();
         }},
        {QStringLiteral("support"),
         [](TarveshWebUIControl& self, const QJsonArray& parameters) {
             if (!self.misReady && !parameters.isEmpty())
                 self.runReadyHook();
         }},
        {QStringLiteral("bodyblur"),
         [](TarveshWebUIControl& self, const QJsonArray&) { self.focusSignal(false); }},
        {QStringLiteral("bodyfocus"),
         [](TarveshWebUIControl& self, const QJsonArray&) { self.focusSignal(true); }},
    };
    return handlers;
}

QString TarveshWebUIControl::JavaScriptRequest(const QString& method, const QJsonArray& parameters) {
    if (const RequestHandler handler = requestHandlers().value(method.toLower()))
        handler(*this, parameters);
    return {};
}

qint64 TarveshWebUIControl::Ticks() const {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed() * 60 / 1000;
}

void TarveshWebUIControl::HandleEvent(const QString& packet) {
    if (packet.isEmpty() || packet == QStringLiteral("{}"))
        return;
    const qint64 now = Ticks();
    // The time first: a text report is megabytes long, and the comparison walks it.
    if (now - mLastEventTime <= 19 && mLastEventContent.isUndefined() &&
        packet.compare(mLastEvent, Qt::CaseInsensitive) == 0)
        return;
    mLastEvent = packet;
    mLastEventContent = QJsonValue(QJsonValue::Undefined);
    mLastEventTime = now;

    const std::optional<Json::Value> parsed = Json::Parse(packet);
    if (!parsed) {
        OnDebugMessage(MessageLevels::InvalidPacket,
                       QStringLiteral("eventContent is not a valid JSON string: ") + packet);
        return;
    }
    if (!parsed->is_object() || !parsed->contains("name") || !parsed->contains("content")) {
        OnDebugMessage(MessageLevels::InvalidPacket,
                       QStringLiteral("Invalid JSON packet received: ") + packet);
        return;
    }
    takePacket(Json::ToText((*parsed)["name"]), (*parsed)["content"]);
}

void TarveshWebUIControl::HandleEvent(const QString& name, const QJsonValue& content) {
    const qint64 now = Ticks();
    // The same rule for a packet that came as its values: the same name (letter case ignored) and
    // the same content within a third of a second is a repeat. The time first, as above.
    if (now - mLastEventTime <= 19 && !mLastEventContent.isUndefined() &&
        name.compare(mLastEvent, Qt::CaseInsensitive) == 0 && content == mLastEventContent)
        return;
    mLastEvent = name;
    // Undefined marks a packet taken as text; a page's value is never undefined (null stands in).
    mLastEventContent = content.isUndefined() ? QJsonValue() : content;
    mLastEventTime = now;

    const std::optional<Json::Value> converted = Json::FromQt(content);
    if (!converted) {
        OnDebugMessage(MessageLevels::InvalidPacket,
                       QStringLiteral("Invalid JSON packet received: the content of \"") + name +
                           QStringLiteral("\" nests too deeply"));
        return;
    }
    takePacket(name, *converted);
}

void TarveshWebUIControl::takePacket(const QString& name, const Json::Value& content) {
    if (const PacketHandler handler = packetHandlers().value(name.toLower()))
        handler(*this, content);
    else
        OnExecuteEvent(name, content);
}

// The packets the base class takes itself, by lower-cased name; every other packet is the
// subclass's (OnExecuteEvent).
const QHash<QString, TarveshWebUIControl::PacketHandler>& TarveshWebUIControl::packetHandlers() {
    static const auto console = [](TarveshWebUIControl& self, MessageLevels level,
                                   const Json::Value& content) {
        if (!content.is_null())
            self.OnDebugMessage(level, Json::Dump(content));
    };
    static const QHash<QString, PacketHandler> handlers{
        {QStringLiteral("consolelog"),
         [](TarveshWebUIControl& self, const Json::Value& content) {
             console(self, MessageLevels::Log, content);
         }},
        {QStringLiteral("consolewarn"),
         [](TarveshWebUIControl& self, const Json::Value& content) {
             console(self, MessageLevels::Warning, content);
         }},
        {QStringLiteral("consoleerror"),
         [](TarveshWebUIControl& self, const Json::Value& content) {
             console(self, MessageLevels::Error, content);
         }},
        {QStringLiteral("resize"), [](TarveshWebUIControl& self, const Json::Value&) { self.OnResized(); }},
        {QStringLiteral("exception"),
         [](TarveshWebUIControl& self, const Json::Value& content) {
             self.OnDebugMessage(MessageLevels::ScriptException, Json::Dump(content));
         }},
    };
    return handlers;
}

void TarveshWebUIControl::OnExecuteEvent(const QString& name, const Json::Value& content) {
    const QJsonDocument wrapped = QJsonDocument::fromJson(Json::DumpUtf8(Json::Value::array({content})));
    emit ExecuteEvent(name, wrapped.array().isEmpty() ? QJsonValue() : wrapped.array().first());
}

bool TarveshWebUIControl::CancelLoad(const QUrl& url) {
    const QString text = url.toString();
    OnDebugMessage(MessageLevels::Log, QStringLiteral("CancelLoad on '") + text + QStringLiteral("'"));
    // Until the handshake the page's own load and whatever it loads on the way are allowed.
    if (!misReady)
        return false;
    // Once ready the control's page stays: no navigation replaces it.
    if (text.left(4).compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0) {
        // A dropped file: reported, never opened by the system's default handler.
        OnFileDropped(text);
    }
    return true;
}

// Every request is judged on its own: an earlier one never lets a later address out unasked.
void TarveshWebUIControl::NewWindow(const QUrl& url) {
    // The host makes no windows; the request's URL follows the navigation rules as if it had been
    // loaded here. Before the handshake that would replace the page being loaded, so it is dropped.
    if (!CancelLoad(url) || !misReady)
        return;
    // A web, mail or telephone address goes to the system only after the question every page of
    // the program asks first, asked once the engine's request is over (the control may go while it
    // is on screen). Any other address goes nowhere.
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!LinkQuestion::LeavesProgram(url.scheme().toLower())) {
        OnDebugMessage(MessageLevels::Log, QStringLiteral("A new window was refused: '") + text + QStringLiteral("'"));
        return;
    }
    QTimer::singleShot(0, this, [this, text] {
        const LinkQuestion question(text);
        if (question.Ask(this))
            QDesktopServices::openUrl(question.Url());
    });
}

void TarveshWebUIControl::focusSignal(bool received) {
    if (received && !mHasFocus) {
        mHasFocus = true;
        OnFocusReceived();
    } else if (!received && mHasFocus) {
        mHasFocus = false;
        OnFocusLost();
    }
}
