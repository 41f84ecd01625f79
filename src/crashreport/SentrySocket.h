#pragma once

#include "crashreport/SentryResponse.h"
#include "platform/URLConnection.h"

#include <QVariantMap>
#include <functional>

// The request carrier of the crash-report client: one request per socket. When the request ends
// it calls callBack once (with the answer's body, or with the transport error), swallows whatever
// the callback raises, drops the callback, raises Completed and deletes itself later, so the
// sender need keep no reference to it.
class SentrySocket : public URLConnection {
    Q_OBJECT

public:
    using SentryDelegate = std::function<void(const QString& content, const RuntimeException* error,
                                              const SentryResponse& response)>;

    explicit SentrySocket(QObject* parent = nullptr);
    ~SentrySocket() override;

    SentryDelegate callBack;
    // The sender's own data, read back by the completion.
    QVariantMap tag;

signals:
    void Completed(SentrySocket* socket);

private:
    void socket_ContentReceived(URLConnection* connection, const QString& url, int httpStatus,
                                const QByteArray& content);
    void socket_Error(URLConnection* connection, const NetworkException& error);
    void finish(const QString& content, const RuntimeException* error, const SentryResponse& response);
};
