#pragma once

#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QFile;
class QNetworkReply;
class QTimer;

// The program's one HTTP client: one request at a time on its own network manager.
//
// A reply that carries an HTTP status is "content received" whatever the status; only a reply
// without one (refused, reset, TLS failure, time-out, a body over the size limit) is an Error.
// Certificates are always verified. Redirects are followed only when the owner switches them on.
// The time-out counts the whole request, from sending to the last byte.
//
// Disconnect() detaches before it aborts: once it returns, no event of that request is raised.
class URLConnection : public QObject {
    Q_OBJECT

public:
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

    // Starts a request and returns at once; the outcome arrives as ContentReceived or Error.
    // timeoutSeconds <= 0 sets no time limit. A request still running is disconnected first.
    void Send(const QString& method, const QString& url, int timeoutSeconds = 0);
    // Starts a download into filePath (written as it arrives) with ReceivingProgress events; the
    // outcome arrives as FileReceived (any HTTP status) or Error. The file is replaced.
    void SendToFile(const QString& method, const QString& url, const QString& filePath, int timeoutSeconds = 0);
    // Sends and waits (user input is not processed meanwhile); returns the body whatever the HTTP
    // status. Raises NetworkException when no status arrives within the time-out.
    QByteArray SendSync(const QString& method, const QString& url, int timeoutSeconds);

    // Drops the running request, if any; no event of it follows.
    void Disconnect();
    bool IsBusy() const { return !mReply.isNull(); }

    // Of the last completed request.
    int HTTPStatusCode() const { return mStatus; }
    QString ResponseHeader(const QString& name) const;

signals:
    void ContentReceived(URLConnection* connection, const QString& url, int httpStatus, const QByteArray& content);
    void FileReceived(URLConnection* connection, const QString& url, int httpStatus, const QString& filePath);
    void ReceivingProgress(URLConnection* connection, qint64 bytesReceived, qint64 totalBytes);
    void Error(URLConnection* connection, const NetworkException& error);

private:
    QNetworkReply* start(const QString& method, const QString& url, int timeoutSeconds);
    void reply_ReadyRead();
    void reply_Finished();
    void timer_Action();
    void fail(const QString& message);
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
    QFile* mFile = nullptr;
    QString mUrl;
    QByteArray mBody;
    int mStatus = 0;
    QList<QPair<QByteArray, QByteArray>> mResponseHeaders;
};
