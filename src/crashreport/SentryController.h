#pragma once

#include "crashreport/SentryAttachment.h"
#include "crashreport/SentryError.h"
#include "crashreport/SentryOfflineStore.h"
#include "crashreport/SentryOptions.h"
#include "crashreport/SentryResponse.h"
#include "crashreport/SentrySecretFilter.h"
#include "crashreport/SentryUser.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class SentrySocket;
class SentrySpan;
class SentryTrace;

// The crash-report client, one per process (GetInstance). It turns failures into event documents
// and posts them to the service's store endpoint, keeps undelivered reports on disk and sends
// them again at the next start, reports sessions, and offers breadcrumbs, tags, extra values, a
// request description, a user, tracing, attachments and user feedback.
//
// It never lets its own failures reach the user, never blocks the interface (every request is
// asynchronous; WaitForPendingRequests gives a bounded wait before the program quits), obeys the
// service's 429 answers (pauseUntil, from Retry-After) and filters the assistant's key and
// endpoint out of everything it sends or stores.
class SentryController : public QObject {
    Q_OBJECT

public:
    enum errorLevel : int { fatal = 0, error = 1, warning = 2, info = 3, debug = 4 };
    enum sessionStatus : qint64 { ok = 0, exited = 1, crashed = 2, abnormal = 3 };

    static constexpr const char* UserAgent = "Corvel-Sentry/0.9";
    // How long a 429 answer without a usable Retry-After pauses sending.
    static constexpr int DefaultPauseSeconds = 60;
    // The delay between two stored reports.
    static constexpr int QueueDelayMilliseconds = 100;
    static constexpr qint64 AttachmentLimit = SentryAttachment::Limit;
    static constexpr const char* IssuesSiteURL = "https://sentry.io";

    // The single client; the first call creates it from dsn (raising NilObjectException when the
    // DSN cannot be parsed, and keeping no instance then); later calls ignore their dsn.
    static SentryController* GetInstance(const QString& dsn);
    ~SentryController() override;

    // ---- Client, DSN, options
    SentryOptions& Options();
    bool HasOptions() const { return mOptions.has_value(); }
    void setOptions(std::optional<SentryOptions> options) { mOptions = std::move(options); }
    QString lastUUID() const { return mlastUUID; }
    QString ProjectID() const { return mProjectID; }
    QString DSN() const { return mDSN; }

    QDateTime pauseUntil;
    std::shared_ptr<SentryUser> user;

    // ---- Submission and queue
    // Reports one failure; never raises.
    void SubmitException(const SentryError& error, const QString& function, const QString& message, int level,
                         const QVariant& extra = {});
    void RemoveAllExtra();
    void RemoveAllTags();
    // The start-up scan of stored reports; ends by sending the first.
    void SendOfflineExceptions();
    // Requests of this client still running.
    int PendingRequests() const { return mPendingRequests; }
    // Runs the event loop (without user input) until no request of this client is running or
    // msec have passed; true when none is left.
    bool WaitForPendingRequests(int msec);

    // ---- Sessions
    virtual void SendSessionInfo(sessionStatus status, int duration);
    void TerminateSession();

    // ---- Breadcrumbs
    void AddBreadcrumb(const QString& category, const QString& message, int level,
                       const QVariantMap& data = {});
    void AddBreadcrumb(const QString& type, const QString& category, const QString& message, int level,
                       const QVariantMap& data);
    void AddBreadcrumbNavigation(const QString& from, const QString& to, const QString& message);
    // The newest breadcrumb, or nothing.
    std::optional<Json::Value> LastBreadcrumb(const QString& unused = {}) const;
    void RemoveLastBreadcrumb(const QString& unused = {});
    const Json::Value& Breadcrumbs() const { return breadcrumbs; }

    // ---- Context values
    void AddGlobalTag(const QString& key, const QVariant& value);
    void AddTag(const QString& key, const QVariant& value);
    void RemoveAllGlobalTags();
    virtual void AddExtraKeyValue(const QString& key, const QVariant& value);
    void AddLineNumber(int line);
    void RemoveExtraKeyValue(const QString& key);
    void DefineRequest(const QString& method, const QString& url, const QString& body,
                       const QVariantMap& headers = {});
    void RemoveLastRequest();
    void AddWebUser(const std::shared_ptr<SentryUser>& webUser, const QString& key);

    // ---- Tracing
    std::shared_ptr<SentryTrace> StartTracing(const QString& op, const QString& description, int level);
    std::shared_ptr<SentrySpan> StartSpan(std::shared_ptr<SentryTrace> trace, const QString& op,
                                          const QString& description, const QString& parentSpanID = {});
    void StopSpan(SentrySpan& span);
    void StopTracing(SentryTrace* trace, const QString& message, const QVariant& extra, int level);
    std::shared_ptr<SentryTrace> CurrentTrace() const { return currentTrace; }
    const QStringList& CurrentSpansIDs() const { return currentSpansIDs; }

    // ---- Attachments, feedback, test exception
    void SendAttachment(const QString& eventID, const QFileInfo& file, const QString& contentType);
    void SendAttachment(const QString& eventID, const QString& content, const QString& fileName,
                        const QString& contentType);
    void SendTestException();
    void SendUserFeedback(const QString& eventID, const QString& email, const QString& name,
                          const QString& comments, const std::optional<QFileInfo>& file,
                          const QString& contentType);

    // Where the test exception opens the issue list (tests replace the system browser).
    void setURLOpener(std::function<void(const QUrl&)> opener) { mURLOpener = std::move(opener); }
    // The secrets to filter out of every report; none until set. The application object hands in
    // the assistant's key and endpoint from its settings.
    void setSecretSource(std::function<QStringList()> source) { mSecretSource = std::move(source); }

    // Whether a stack frame belongs to the raising or capturing machinery rather than to the code
    // that failed.
    static bool IsSupportFrame(const QString& name);
    // Level texts "fatal" to "debug"; empty outside 0 to 4.
    static QString LevelText(int level);
    // "yyyy-MM-ddTHH:mm:ssZ" of a moment in UTC.
    static QString DateTimeText(const QDateTime& moment);
    static double GetCurrentTimestamp();

protected:
    explicit SentryController(const QString& dsn, QObject* parent = nullptr);

    // Event document builders.
    Json::Value GenerateJSON(const SentryError& error, const QString& function, const QString& message,
                             int level, const QVariant& extra);
    virtual Json::Value GenerateTags(const QString& culprit, const QString& unused);
    virtual Json::Value GenerateOSInfo();
    // Nothing when there is no user.
    virtual std::optional<Json::Value> GenerateUserData(const QString& unused);
    virtual QString GenerateUUID();
    virtual QString getAppVersion(bool includeBuild) const;
    virtual QString GetEnvelopeHeader() const;
    // The executable's file name.
    virtual QString ExecutableName() const;

    // Submission hooks and sampling.
    virtual bool CancelSend(const SentryError& error, Json::Value& event);
    virtual void BeforeSend(const SentryError& error, Json::Value& event);
    virtual void AfterSend(const SentryError& error, const Json::Value& event);
    // A whole number from 0 to 100 inclusive.
    virtual int DrawPercent();

    // Offline queue.
    virtual QString GetSentryFolder();
    virtual void SaveOfflineException(const QString& eventID, const Json::Value& eventData);
    virtual void ProcessQueue();

    virtual void CleanupBreadcrumbs(Json::Value& list);
    virtual void StartSession_Process(const QString& content, const RuntimeException* error,
                                      const SentryResponse& response);

    // Whether sending is paused by a 429 answer now.
    bool IsPaused() const;
    // Pauses sending after a 429 answer: for Retry-After (seconds or an HTTP date) when it gives
    // a moment in the future, else for DefaultPauseSeconds; the queue resumes afterwards.
    void PauseSending(const QString& retryAfter);
    // Starts the timer that resumes sending when the current pause ends.
    void armResume();

    Json::Value breadcrumbs = Json::Value::array();
    QStringList currentSpansIDs;
    std::shared_ptr<SentryTrace> currentTrace;
    int errorCount = 0;
    std::optional<QVariantMap> globalTags;
    std::optional<Json::Value> lastRequest;
    QDateTime now;
    std::optional<QMap<QString, QString>> queue;
    QString sessionID;
    QDateTime sessionStartTime;
    std::optional<QVariantMap> tempExtra;
    std::optional<QVariantMap> tempTags;
    QString URI;
    QMap<QString, std::shared_ptr<SentryUser>> webUsers;

private:
    void ParseDSN(const QString& dsn);
    // Tag rules: key at most 32 characters; a text, number or Boolean of at most 200 characters.
    static void addTagTo(std::optional<QVariantMap>& tags, const QString& key, const QVariant& value);
    void appendBreadcrumb(const std::optional<QString>& type, const QString& category, const QString& message,
                          int level, const QVariantMap& data);
    void SendToSentry(const QString& eventID, const QString& jsonText);
    void SendToSentry_Process(const QString& content, const RuntimeException* error,
                              const SentryResponse& response);
    void Socket_ContentReceived(const QString& content, const RuntimeException* error,
                                const SentryResponse& response);
    QByteArray GenerateAttachmentEnvelope(const QFileInfo& file, const QString& contentType);
    QByteArray GenerateAttachmentEnvelope(const QString& content, const QString& fileName,
                                          const QString& contentType);

    // A new socket with the client's headers, counted until it completes.
    SentrySocket* newSocket(const QString& contentType);
    // Posts an envelope body asynchronously; resumesQueue: the answer's id names a stored report.
    void postEnvelope(const QByteArray& body, bool resumesQueue, int timeoutSeconds = 60);
    SentrySecretFilter secretFilter() const;
    Json::Value eventIdHeader(const QString& eventID) const;
    void scheduleProcessQueue(int msec);

    std::optional<SentryOptions> mOptions;
    QString mDSN;
    QString mlastUUID;
    QString mProjectID;
    QString PublicKey;
    QDateTime startTime;
    std::optional<Json::Value> mOSInfo;
    int mPendingRequests = 0;
    bool mDestroying = false;
    QTimer mResumeTimer;
    std::function<void(const QUrl&)> mURLOpener;
    std::function<QStringList()> mSecretSource;
};
