#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <functional>
#include <optional>

class QWebChannel;
class WebBridge;

// The program's web page: the one QWebEnginePage subclass behind every web view (the rendered
// Markdown view, the source editor, the assistant's chat page). It gives the page two bridge
// functions, lets the host evaluate script synchronously, keeps navigation on the host's own
// pages and loads large pages from files.
//
// Page to host. Before any script of a document runs, the page gets two global functions:
//   executeInCorvel(method, ...parameters)      asynchronous, no result. Travels over a web channel
//                                               whose host object is registered on this page only;
//                                               calls made before the channel is up are queued in
//                                               the page and sent in order once it is.
//   executeInCorvelSync(method, ...parameters)  synchronous: the page's script waits for the host's
//                                               answer text. Carried by prompt() with a marker that
//                                               is random per process and the call as JSON;
//                                               prompts without the marker, or from another
//                                               origin than the page's own, go to the base class.
// Both reach the host's RequestHandler (method, parameters as JSON values, synchronous flag); its
// text is the synchronous caller's result (asynchronous results are dropped). An exception that
// escapes the handler goes to App's unhandled-exception handler, as one from an event would.
//
// Host to page.
//   ExecuteJavaScript(script)                   asynchronous, no result; scripts run in the order
//                                               sent.
//   Evaluate(script, timeoutMs)                 synchronous: runs the script and waits, in a local
//                                               event loop that takes no user input, for its value.
//                                               std::nullopt means no answer (time-out, page gone),
//                                               distinct from any value, the empty text included.
//   EvaluateText(script, timeoutMs)             the same, the value as text (undefined and null
//                                               give "", objects their JSON text).
//
// Loading.
//   LoadPage(filePath)                          loads a page file.
//   LoadHtml(html, baseUrl)                     loads page text; above 2 MB the text is written to a
//                                               file of the program's temporary folder and loaded
//                                               from there (the engine's setHtml limit), the file
//                                               being removed when the page shows another or goes.
//
// Navigation. A page may load what the host asked it to load (LoadPage, LoadHtml, reloads) and
// move within that document (fragments). Every other navigation goes to the NavigationHandler
// (url, type, main frame); without one it is refused. New windows are never created: the request
// is reported as NewWindowRequested and dropped.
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

    static constexpr qsizetype LargePageBytes = 2 * 1024 * 1024;
    static constexpr int DefaultTimeoutMs = 5000;

    explicit WebPageHost(Kind kind, QObject* parent = nullptr);
    ~WebPageHost() override;

    Kind kind() const { return mKind; }

    void setRequestHandler(RequestHandler handler) { mRequestHandler = std::move(handler); }
    void setNavigationHandler(NavigationHandler handler) { mNavigationHandler = std::move(handler); }

    void LoadPage(const QString& filePath);
    void LoadHtml(const QString& html, const QUrl& baseUrl = {});

    void ExecuteJavaScript(const QString& script);
    std::optional<QVariant> Evaluate(const QString& script, int timeoutMs = DefaultTimeoutMs);
    std::optional<QString> EvaluateText(const QString& script, int timeoutMs = DefaultTimeoutMs);

    // The marker of this process's synchronous bridge calls.
    static QString BridgeMarker();
    // The script injected at document creation (web channel client and bridge shim).
    static QString BridgeScript();
    // The URL the host loaded last (without fragment); empty before the first load.
    QUrl requestedUrl() const { return mRequestedUrl; }

signals:
    // A page asked for a new window; none was made.
    void NewWindowRequested(const QUrl& url, bool userInitiated);
    // The page's console output.
    void ConsoleMessage(int level, const QString& message, int line, const QString& source);

protected:
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QString dispatch(const QString& packet, bool synchronous);
    bool isOwnOrigin(const QUrl& origin) const;
    void removeLargePageFile();
    static QUrl withoutFragment(const QUrl& url);

    Kind mKind;
    QWebChannel* mChannel = nullptr;
    WebBridge* mBridge = nullptr;
    RequestHandler mRequestHandler;
    NavigationHandler mNavigationHandler;
    QUrl mRequestedUrl;
    bool mOwnLoadPending = false;
    QString mLargePageFile;
};
