#pragma once

#include "platform/Json.h"
#include "suite/base/TarveshSuiteObject.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>

class WebPageHost;

// A control whose whole interface is a page of its own in a web view. Opening builds the page from
// a fixed template, the subclass's head and body markup, the control's bridge scripts and a loading
// overlay, writes it to a new private folder of the temporary folder and loads it. The page then
// reports ready; from there on the control and the page talk through event packets (page to host)
// and wrapped scripts (host to page). Scripts sent before the page is ready wait in the control and
// run as one batch right after the subclass's set-up script.
//
// A subclass supplies the page through SetupHeader, SetupHTML and SetupJavascriptFramework and takes
// the page's own packets by overriding OnExecuteEvent. Each event of the control is raised through a
// virtual On<Event>: the default raises the signal to the owner, an override keeps it from the owner.
class TarveshWebUIControl : public QWebEngineView, public TarveshSuiteObject {
    Q_OBJECT

public:
    enum class MessageLevels : qint64 {
        Log = 0,
        Warning = 1,
        ScriptException = 2,
        Error = 3,
        InvalidPacket = 4
    };
    Q_ENUM(MessageLevels)

    explicit TarveshWebUIControl(QWidget* parent = nullptr);
    ~TarveshWebUIControl() override;

    // The opening pass: builds, writes and loads the page, then raises Opening. Runs once; showing
    // the control runs it when its owner has not.
    void Open();
    bool IsOpened() const { return mOpened; }

    // A deferred page is not loaded by Open: Opening is still raised then (and scripts queue as
    // before), but the page itself loads at the control's first show or at StartPage, whichever
    // comes first. A pane the user never sees then costs no page and no renderer. Set before Open.
    void setPageDeferred(bool value) { mPageDeferred = value; }
    // Loads the page now when it has been deferred and not yet loaded; nothing otherwise.
    void StartPage();
    // The page has been asked for and has not yet reported ready.
    bool IsPageLoading() const { return mPageStarted && !misReady; }
    // Opened with its page deferred, or lost with its renderer, and not yet made: whatever was given
    // to the control is all there is (nothing can have been typed).
    bool IsPageWaiting() const { return mOpened && (mPageDeferred || mPageLost) && !mPageStarted; }
    // The page's renderer ended (the system ended it, or it crashed) and took the page: a new one
    // is made at once (while the control is hidden, once it is shown or something needs it) and
    // gets the ready handshake as the first did. True from the loss until the new page is ready.
    bool IsPageRemade() const { return mPageLost; }
    // The page's renderer has ended and the control has not yet taken the loss (it does so out of
    // the engine's signal): it takes it now, so that what waits for the page waits for the one made
    // in its place. Nothing otherwise.
    void TakePageLoss();
    // A renderer that cannot run the page at all is not started again and again: past this many
    // losses in a row before a page reported ready, the next page is made once the control is
    // shown anew.
    static constexpr int MaxLossesBeforeReady = 3;

    bool isReady() const { return misReady; }
    // Raises UIReady when the value turns from false to true.
    void setIsReady(bool value);

    bool ShowLoaderOnEvents() const { return mShowLoaderOnEvents; }
    void setShowLoaderOnEvents(bool value) { mShowLoaderOnEvents = value; }

    // The page file, empty before Open.
    QString PageFile() const { return mFileLocation; }
    WebPageHost* Host() const { return mHost; }

    void LoaderShow();
    void LoaderHide();

    // Escapes text for a script string literal in single or double quotes. Line endings are kept as
    // they are (each CR and LF written as its escape), so a document's own line endings survive.
    static QString EscapeString(const QString& text);
    // 25 random letters.
    static QString GenerateUUID();

signals:
    void ControlReady();
    void DebugMessage(TarveshWebUIControl::MessageLevels level, const QString& message);
    void ExecuteEvent(const QString& name, const QJsonValue& content);
    void FileDropped(const QString& url);
    void FocusLost();
    void FocusReceived();
    void Opening();
    void Resized();
    void UIReady();

protected:
    // The page parts, asked for while the page is built (header, body) and at the ready handshake
    // (set-up script). Empty by default.
    virtual QString SetupHeader() { return {}; }
    virtual QString SetupHTML() { return {}; }
    virtual QString SetupJavascriptFramework() { return {}; }

    // The control's events as the subclass sees them; each default raises the signal to the owner.
    virtual void OnControlReady() { emit ControlReady(); }
    virtual void OnDebugMessage(MessageLevels level, const QString& message) {
        emit DebugMessage(level, message);
    }
    virtual void OnExecuteEvent(const QString& name, const Json::Value& content);
    virtual void OnFileDropped(const QString& url) { emit FileDropped(url); }
    virtual void OnFocusLost() { emit FocusLost(); }
    virtual void OnFocusReceived() { emit FocusReceived(); }
    virtual void OnOpening() { emit Opening(); }
    virtual void OnResized() { emit Resized(); }
    virtual void OnUIReady() { emit UIReady(); }
    // The page went with its renderer; its replacement is about to be made. The subclass forgets
    // what only that page held. True when the new page is needed at once even while the control is
    // hidden (something waits for it).
    virtual bool OnPageLost() { return false; }

    // Runs script in the page inside the try template, at once when the page is ready or force is
    // set, else queued (unwrapped) until the ready handshake.
    virtual void ExecuteJS(const QString& script, bool force);
    // Joins the lines with nothing between them and queues or runs them as one script.
    virtual void ExecuteJS(const QStringList& lines);

    // The request of a page bridge call; always answers empty text.
    QString JavaScriptRequest(const QString& method, const QJsonArray& parameters);
    // One event packet from the page, as its JSON text.
    void HandleEvent(const QString& packet);
    // One event packet from the page, as its name and content values (how the page's packet
    // function sends them).
    void HandleEvent(const QString& name, const QJsonValue& content);
    // Whether a navigation of the page is refused (and what is done with its URL instead).
    bool CancelLoad(const QUrl& url);
    // A new-window request of the page. No window is made; its URL follows the navigation rules,
    // and a web, mail or telephone address then goes to the system's handler once the user has
    // said yes to the link question (LinkQuestion); any other address goes nowhere.
    void NewWindow(const QUrl& url);
    // Steady clock in sixtieths of a second, for the duplicate-packet rule.
    virtual qint64 Ticks() const;

    // Head markup helpers for subclasses.
    static QString AddCSSFile(const QString& path);
    static QString AddJSFile(const QString& path);
    static QString ParseForIcon(const QString& text, const QImage& picture, int width, int height);
    static QMap<QString, QString> ParseHeaders(const QString& text);
    static QString ParseContent(const QString& text, const QString& unused = {});

    // The page text as Open writes it (template, head pieces, body wrapper, overlay).
    QString BuildPage();
    // The same for a control of that object name, head and body markup: what a page made ahead
    // for such a control loads.
    static QString AssemblePage(const QString& name, const QString& header, const QString& html);
    // A page made ahead with this control's page text, loaded (loaded set) or still loading; the
    // control takes it (and its parentage) in place of loading its own. None by default.
    virtual WebPageHost* TakePageMadeAhead(bool& /*loaded*/) { return nullptr; }
    // The try template around a script.
    static QString WrapScript(const QString& script);

    void showEvent(QShowEvent* event) override;

private:
    using RequestHandler = void (*)(TarveshWebUIControl&, const QJsonArray&);
    using PacketHandler = void (*)(TarveshWebUIControl&, const Json::Value&);
    static const QHash<QString, RequestHandler>& requestHandlers();
    static const QHash<QString, PacketHandler>& packetHandlers();
    void takePacket(const QString& name, const Json::Value& content);
    void RunBuffer();
    void readyHandshake();
    void markReadyWithoutSetup();
    void focusSignal(bool received);
    void runReadyHook();
    void loadPage();
    void attachHost();
    void adoptPage(WebPageHost* made, bool loaded);
    // The control's page becomes made, with what the owner set on the one it replaces.
    void takeHost(WebPageHost* made);
    void host_RendererEnded();
    void focusRemadePage();

    WebPageHost* mHost = nullptr;
    QStringList mBuffer;
    QString mFileLocation;
    bool mHasFocus = false;
    // The last packet taken: its text, or its name with its content (undefined for a text).
    QString mLastEvent;
    QJsonValue mLastEventContent = QJsonValue(QJsonValue::Undefined);
    qint64 mLastEventTime = 0;
    // How much of a refused packet a message quotes.
    static constexpr qsizetype MaxLoggedPacket = 500;
    bool misReady = false;
    bool mShowLoaderOnEvents = false;
    bool mOpened = false;
    bool mPageDeferred = false;
    bool mPageStarted = false;
    bool mPageLost = false;
    // The engine said the renderer ended; host_RendererEnded has not yet run.
    bool mLossPending = false;
    bool mRefocusing = false;
    int mLossesBeforeReady = 0;
    QMetaObject::Connection mFocusConnection;
};
