#pragma once

#include <QByteArrayView>
#include <QList>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QPageLayout>
#include <QPageRanges>
#include <QVariant>
#include <QWebEnginePage>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QTemporaryDir;
class QTimer;
class QWebChannel;
class WebPageHostFileGuard;
class RuntimeException;
class WebBridge;

// The program's web page: the one QWebEnginePage subclass behind every web view (the rendered
// Markdown view, the source editor, the assistant's chat page). It gives the page two bridge
// functions, lets the host evaluate script synchronously, keeps navigation on the host's own
// pages and loads large pages from files.
//
// Page to host. Before any script of a document runs, the page gets two global functions:
//   executeInCorvel(method, ...parameters)      asynchronous, no result. Travels over a web channel
//                                               whose host object is registered on this page only,
//                                               as the method and the parameters' values (written
//                                               as JSON once, by the channel, and read once);
//                                               calls made before the channel is up are queued in
//                                               the page and sent in order once it is. Taken only
//                                               while the page shows the document the host loaded;
//                                               a call that is not a method name and an array of
//                                               parameters is refused with a warning.
//   executeInCorvelSync(method, ...parameters)  synchronous: the page's script waits for the host's
//                                               answer text. Carried by prompt() with a marker that
//                                               is random per process and the call as JSON;
//                                               a bridge prompt from another origin than the
//                                               page's own, or any prompt of a page the host did
//                                               not load, is refused without a dialog; other
//                                               prompts of the page go to the base class.
// Both reach the host's RequestHandler (method, parameters as JSON values, synchronous flag); its
// text is the synchronous caller's result (asynchronous results are dropped). An exception that
// escapes the handler goes, once the call has returned, to the ErrorSink the owner gave (without
// one it is logged), as one from an event would.
//
// Host to page.
//   ExecuteJavaScript(script)                   asynchronous, no result; scripts run in the order
//                                               sent.
//   Evaluate(script, timeoutMs)                 synchronous: runs the script and waits, in a local
//                                               event loop that takes no user input, for its value.
//                                               std::nullopt means no answer (time-out, page or
//                                               its renderer gone),
//                                               distinct from any value, the empty text included.
//                                               Inside the handling of this page's own message the
//                                               page cannot answer until the handler returns:
//                                               there it gives no answer at once, without waiting.
//   EvaluateText(script, timeoutMs)             the same, the value as text (undefined and null
//                                               give "", objects their JSON text).
//
// Loading.
//   LoadPage(filePath)                          loads a page file.
//   LoadPageText(html)                          writes the page to a new "<uuid>.html" of the
//                                               host's private folder (made on first use below the
//                                               program's temporary folder) and loads it.
//   LoadHtml(html, baseUrl)                     loads page text; above 2 MB (the engine's setHtml
//                                               limit) it goes through a page file as above.
//                                               Without a base URL the page's base is TextPageBase(),
//                                               where nothing is: a page made from text reads no
//                                               file (see Local files) and lists no folder.
// Page files are the host's alone: each one is removed once a later one has been shown, and all of
// them with the private folder when the host goes.
//
// Navigation. A page may load what the host asked it to load (LoadPage, LoadPageText, LoadHtml)
// and move within that document (fragments). A form submission or a reload that the page starts
// is refused (it would show the page's original file, not what the host has put in it since).
// Every other navigation goes to the NavigationHandler (url, type, main frame); without one it is
// refused. New windows are never created: the request is reported as NewWindowRequested and
// dropped. Some navigations never ask (the engine puts a blank page in place of an address it
// cannot read): a page that moves anywhere but within what the host loaded is reported (PageLeft)
// and taken back to it, its page file or its text, never to its base (a page made from text on a
// web address's base stays where it went).
//
// Local files. Rendered pages may not read files by script; their sub-resources from file URLs
// are only images that are regular files. A page made from text loads no file at all. No page of
// either kind loads a file URL that is not a regular file (a FIFO or a device would stall the load
// for good), and no page shows a folder.
//
// Script text. Quote(text) is the one way a text goes into a script: a JSON string literal, which
// the page reads back as the same text whatever it holds.
//
// Kinds. Kind::Rendered pages use WebProfiles::Rendered(), Kind::Control pages
// WebProfiles::Controls() (which carries the controls' user agent).
class WebPageHost : public QWebEnginePage {
    Q_OBJECT

public:
    enum class Kind { Rendered, Control };

    // method, parameters, synchronous → answer text
    using RequestHandler = std::function<QString(const QString&, const QJsonArray&, bool)>;
    // url, navigation type, main frame → allow
    using NavigationHandler = std::function<bool(const QUrl&, NavigationType, bool)>;
    // An error that escaped a page call.
    using ErrorSink = std::function<void(const RuntimeException&)>;

    static constexpr qsizetype LargePageBytes = 2 * 1024 * 1024;
    static constexpr int DefaultTimeoutMs = 5000;

    explicit WebPageHost(Kind kind, QObject* parent = nullptr);
    ~WebPageHost() override;

    Kind kind() const { return mKind; }

    void setRequestHandler(RequestHandler handler) { mRequestHandler = std::move(handler); }
    void setNavigationHandler(NavigationHandler handler) { mNavigationHandler = std::move(handler); }
    void setErrorSink(ErrorSink sink) { mErrorSink = std::move(sink); }
    const ErrorSink& errorSink() const { return mErrorSink; }

    void LoadPage(const QString& filePath);
    // Writes html to a new page file and loads it; gives the file's path. Raises IOException when
    // the file cannot be written (nothing is loaded then).
    QString LoadPageText(const QByteArray& html);
    void LoadHtml(const QString& html, const QUrl& baseUrl = {});
    // The base of pages made from text: a folder in the program's private temporary folder that
    // is never made.
    static QUrl TextPageBase();

    void ExecuteJavaScript(const QString& script);
    std::optional<QVariant> Evaluate(const QString& script, int timeoutMs = DefaultTimeoutMs);
    std::optional<QString> EvaluateText(const QString& script, int timeoutMs = DefaultTimeoutMs);

    // Idle is idle: a page whose view stays hidden is frozen (its renderer runs no task for it:
    // no timer, no animation, no layout) once `settled` says it has done what it was asked
    // (loaded, rendered), and made active again when its view shows. Scripts sent to a frozen page
    // wake it first, so an answer never waits for the page to be shown; it freezes again a while
    // after. The page keeps its whole state (text, scroll position, selection) while frozen.
    void setFreezeWhenHidden(std::function<bool()> settled);
    // Makes a frozen page active (before a script is sent to it by other means than the ones here).
    void Wake();
    // What setFreezeWhenHidden was given (empty when the page does not rest while hidden).
    const std::function<bool()>& freezeWhenHidden() const { return mFreezeSettled; }

    // Lays the page out as PDF (printToPdf) and hands the bytes (none on failure) to done, later.
    // Until then the page counts the print as pending: its renderer is not ended meanwhile (see
    // EndRenderer), and an owner that goes keeps the page until it has answered (the engine ends
    // the program when a page goes mid-print). A renderer that ends all the same (the system ends
    // it, or it crashes) ends the print: done gets no bytes then, once, when the engine has let go
    // of the page. The engine is asked only once the renderer has just answered a script: a renderer
    // that ends between the engine's request and the renderer's taking it up ends the program.
    void PrintToPdf(const std::function<void(const QByteArray&)>& done, const QPageLayout& layout,
                    const QPageRanges& ranges = {});
    int pendingPrints() const { return mPendingPrints; }
    // The pending prints the engine has been asked for: their renderer takes them up next, so an
    // end of the renderer is survivable once it has worked a moment past this.
    int printsInEngine() const { return mPrintsInEngine; }
    // Whether some page of the renderer process pid is laying itself out for a print.
    static bool IsRendererPrinting(qint64 pid);
    // Whether some page of the process is laying itself out for a print.
    static bool AnyPrinting();
    // At the program's end, for prints that did not answer in time: ends the renderers of the pages
    // still laying themselves out, whose prints then answer with no bytes (see PrintToPdf).
    static void EndPrintingRenderers();
    // Forgets every call-back its owner gave (requests, navigation, errors, freezing) for an owner
    // that goes while the page stays (a print not yet answered): none may reach the owner after it.
    // A page without an owner does not freeze.
    void DropOwner();

    // Ends the page's renderer process at once: a page caught in a loop holds it for good, and
    // with it every page that shares it, and a page made meanwhile would land in it too. Every
    // page of that renderer then reports renderProcessTerminated. False when the page has no
    // renderer, or when a page of that renderer is printing (the print would be lost: a renderer
    // busy laying a page out for print is busy, not hung).
    bool EndRenderer();
    // The processor time the page's renderer process has used so far, in milliseconds; -1 when it
    // has none or it cannot be read.
    qint64 RendererCpuMs() const;
    // Takes the page out of the view that shows it, for a view that goes: the view is hidden
    // first. A page taken out of a shown view sets its renderer to work through its whole document
    // once more (a layout for no view, by all signs): for a long rendered document read to its end,
    // seconds, growing faster than the document, in which every page sharing that renderer waits.
    // Out of a hidden view it costs next to nothing.
    void LeaveView();
    // Whether the renderer the page lost last was ended by EndRenderer (for this page or another
    // that shared it), not by a crash of its own.
    bool lostRendererOnPurpose() const { return mLostRendererOnPurpose; }
    // Whether the page's renderer has ended and no other has taken it up since: the page shows and
    // answers nothing until it is loaded again.
    bool hasLostRenderer() const { return mRendererLost; }
    static constexpr int FreezeDelayMs = 3000;

    // text as a script string literal (JSON, quotes included).
    static QString Quote(const QString& text);
    // Pages alive in this process: what shows whether closed documents let theirs go.
    static int LiveCount();

    // The marker of this process's synchronous bridge calls.
    static QString BridgeMarker();
    // The script injected at document creation (web channel client and bridge shim).
    static QString BridgeScript();
    // Whether one of the page's messages is being handled now (a read of the page would not be
    // answered before it returns).
    bool IsHandlingMessage() const { return mHandlingDepth > 0; }
    // Inside Evaluate's wait for the page's answer (its local event loop runs queued calls).
    bool IsWaitingForAnswer() const { return mAnswerWaits > 0; }
    // The URL the host loaded last (without fragment); empty before the first load.
    QUrl requestedUrl() const { return mRequestedUrl; }
    // For a view that has just shown this page and gives it its first load a moment later. A page
    // shown before it has loaded anything has the engine make it a blank document at the next turn
    // of the loop, in a renderer of its own; its first load then moves it to the renderer its kind
    // of page shares, and the blank one ends: a process started and ended for nothing, each time.
    // Before the first load this takes the show back (the load shows the page with its view);
    // after it, it does nothing.
    void ShowWithFirstLoad();
    // The folder of this host's page files; empty until the first one is written.
    QString PageFolder() const;

signals:
    // A page asked for a new window; none was made.
    void NewWindowRequested(const QUrl& url, bool userInitiated);
    // The page moved away from what the host loaded, to url; the host takes it back to its page
    // file or its text unless the owner loads another page in answer.
    void PageLeft(const QUrl& url);
    // The page's console output.
    void ConsoleMessage(int level, const QString& message, int line, const QString& source);
    // The last of the waits in Evaluate has ended.
    void AnswerWaitsEnded();

protected:
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // A synchronous call: the JSON text of [method, parameters...].
    QString dispatch(const QString& packet, bool synchronous);
    // An asynchronous call from the web channel, as the values it read.
    void post(const QJsonValue& method, const QJsonValue& parameters);
    QString handle(const QString& method, const QJsonArray& parameters, bool synchronous);
    bool isOwnPage() const;
    bool isOwnOrigin(const QUrl& origin) const;
    void urlChangedTo(const QUrl& url);
    QString writePageFile(std::initializer_list<QByteArrayView> parts);
    void removePageFilesBefore(const QString& shown);
    void removePageFiles();
    static QUrl withoutFragment(const QUrl& url);
    // html with the bridge script as its first script (see LoadHtml).
    static QByteArray withBridge(const QByteArray& html);
    // Where in html the bridge script goes, and the script block itself.
    static qsizetype bridgeAt(const QByteArray& html);
    static const QByteArray& bridgeBlock();

    Kind mKind;
    // How many of the page's messages are being handled (nested through a handler's own waits).
    int mHandlingDepth = 0;
    int mAnswerWaits = 0;
    QWebChannel* mChannel = nullptr;
    WebBridge* mBridge = nullptr;
    RequestHandler mRequestHandler;
    NavigationHandler mNavigationHandler;
    ErrorSink mErrorSink;
    WebPageHostFileGuard* mFileGuard = nullptr;
    QUrl mRequestedUrl;
    // The text the host loaded last with LoadHtml (mRequestedFromText), which a page that left is
    // taken back to.
    QString mRequestedHtml;
    bool mRequestedFromText = false;
    bool mOwnLoadPending = false;
    // The page file the host asked for last and has not yet seen requested.
    QUrl mPendingUrl;
    // Whether the host let its own load through and waits for it to show.
    bool mOwnLoadAccepted = false;
    // The page the host loaded as shown (without fragment); empty while another is shown.
    QUrl mShownUrl;
    std::unique_ptr<QTemporaryDir> mPageFolder;
    // Page files written by this host, oldest first.
    QStringList mPageFiles;
    // Freezing while hidden; no timer when the owner did not ask for it.
    QTimer* mFreezeTimer = nullptr;
    std::function<bool()> mFreezeSettled;
    void freezeIfIdle();
    // The page's renderer process, kept after it ended (the engine forgets it then).
    qint64 mRendererPid = 0;
    bool mLostRendererOnPurpose = false;
    bool mRendererLost = false;
    int mPendingPrints = 0;
    // Prints the engine has been asked for and has not answered.
    int mPrintsInEngine = 0;
    void answerOnceEngineLetsGo(const QList<std::shared_ptr<std::function<void(const QByteArray&)>>>& prints);
    // The prints not yet answered, each answered once: by the engine, or by the renderer's end.
    QList<std::shared_ptr<std::function<void(const QByteArray&)>>> mPrintsOut;
};
