#pragma once

#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <optional>

class QNetworkReply;
class QSaveFile;
class QTimer;

// The program's one HTTP client: one request at a time on its own network manager.
//
// A reply that carries an HTTP status is "content received" whatever the status; only a reply
// without one (refused, reset, TLS failure, time-out, a body over the size limit) is an Error.
// Certificates are always verified. Redirects are followed only when the owner switches them on.
// The time-out counts the whole request, from sending to the last byte.
//
// Only http and https URLs are sent, and only headers without line breaks or other control
// characters (which would otherwise start headers of their own); anything else fails the request
// with an Error and nothing goes out.
//
// Disconnect() detaches before it aborts: once it returns, no event of that request is raised.
class URLConnection : public QObject {
    Q_OBJECT

public:
    // Error numbers of the NetworkException that Error carries.
    static constexpr int TransportFailed = 1; // refused, reset, TLS failure, no status
    static constexpr int TimedOut = 2;
    static constexpr int BodyTooLarge = 3;
    static constexpr int InvalidURL = 4;
    static constexpr int FileNotWritable = 5;
    static constexpr int InvalidHeader = 6;
    // SendSync's wait was ended from outside (the program is quitting) before any outcome.
    static constexpr int Interrupted = 7;

    // True for an absolute http or https URL with a host.
    static bool IsWebURL(const QString& url);

    explicit URLConnection(QObject* parent = nullptr);
    ~URLConnection() override;

    // Request set-up, used by the next Send.
    void SetRequestHeader(const QString& name, const QString& value);
    void ClearRequestHeaders();
    void SetRequestContent(const QByteArray& content, const QString& mediaType);

    bool FollowRedirects() const { return mFollowRedirects; }
    void setFollowRedirects(bool value) { mFollowRedirects = value; }
    // Largest body kept in memory; a longer one fails the request with an Error. Downloads into a
    // file are not limited by it.
    qint64 MaximumBodySize() const { return mMaximumBodySize; }
    void setMaximumBodySize(qint64 value) { mMaximumBodySize = value; }

    // Starts a request and returns at once; the outcome arrives as ContentReceived or Error, also
    // for a URL that is refused before sending (always after the call has returned).
    // timeoutSeconds <= 0 sets no time limit. A request still running is disconnected first.
    void Send(const QString& method, const QString& url, int timeoutSeconds = 0);
    // Starts a download into filePath with ReceivingProgress events; the outcome arrives as
    // FileReceived (any HTTP status) or Error. The body is written into a temporary file beside
    // filePath, which replaces filePath only when the whole body has arrived: a failed, timed-out
    // or dropped download leaves an existing file as it was. Raises NetworkException when the
    // folder cannot be written.
    void SendToFile(const QString& method, const QString& url, const QString& filePath,
                    int timeoutSeconds = 0);
    // Sends and waits (user input is not processed meanwhile); returns the body whatever the HTTP
    // status. Raises NetworkException when no status arrives within the time-out, the request
    // is refused before sending, or the wait is cut short because the program is quitting
    // (Interrupted: the request is dropped and nothing is known of the server).
    QByteArray SendSync(const QString& method, const QString& url, int timeoutSeconds);

    // Drops the running request, if any; no event of it follows.
    void Disconnect();
    bool IsBusy() const { return !mReply.isNull(); }

    // Of the last completed request.
    int HTTPStatusCode() const { return mStatus; }
    QString ResponseHeader(const QString& name) const;

signals:
    void ContentReceived(URLConnection* connection, const QString& url, int httpStatus,
                         const QByteArray& content);
    void FileReceived(URLConnection* connection, const QString& url, int httpStatus, const QString& filePath);
    void ReceivingProgress(URLConnection* connection, qint64 bytesReceived, qint64 totalBytes);
    void Error(URLConnection* connection, const NetworkException& error);

private:
    // Why a request to url with the headers set up cannot go out, or nothing.
    std::optional<NetworkException> refusal(const QString& url) const;
    QNetworkReply* start(const QString& method, const QString& url, int timeoutSeconds);
    void failLater(const NetworkException& error);
    // The Content-Length of the running reply when the body has not outgrown it, else -1.
    qint64 announcedLength() const;
    void reply_ReadyRead();
    void reply_Finished();
    void timer_Action();
    void fail(const QString& message, int errorNumber);
    void finishWithStatus();
    void cleanUp();

    QNetworkAccessManager mManager;
    QList<QPair<QByteArray, QByteArray>> mHeaders;
    QByteArray mContent;
    QString mMediaType;
    bool mFollowRedirects = false;
    qint64 mMaximumBodySize = 64LL * 1024 * 1024;

    QPointer<QNetworkReply> mReply;
    QTimer* mTimer = nullptr;
    QSaveFile* mFile = nullptr;
    // Counts requests started and dropped, so that an Error queued for a refused URL is not raised
    // once the connection has moved on.
    quint64 mGeneration = 0;
    QString mUrl;
    QByteArray mMethod;
    qint64 mReceived = 0;
    QByteArray mBody;
    int mStatus = 0;
    QList<QPair<QByteArray, QByteArray>> mResponseHeaders;
};
