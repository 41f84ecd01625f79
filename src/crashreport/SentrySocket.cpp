/*
 * Joins the two outcomes of a URLConnection, an answer or a transport error, into one completion.
 * Both slots end in finish, which calls the callback, emits Completed and schedules the socket's
 * deletion.
 */
#include "crashreport/SentrySocket.h"

#include <QDebug>

SentrySocket::SentrySocket(QObject* parent) : URLConnection(parent) {
    connect(this, &URLConnection::ContentReceived, this, &SentrySocket::socket_ContentReceived);
    connect(this, &URLConnection::Error, this, &SentrySocket::socket_Error);
}

SentrySocket::~SentrySocket() = default;

void SentrySocket::socket_ContentReceived(URLConnection*, const QString& url, int httpStatus,
                                          const QByteArray& content) {
    finish(QString::fromUtf8(content), nullptr,
           SentryResponse(url, httpStatus, this, ResponseHeader(QStringLiteral("Retry-After"))));
}

void SentrySocket::socket_Error(URLConnection*, const NetworkException& error) {
    // The handler gets a pointer to the signal's argument, so it must not keep it after returning.
    finish(QString(), &error, SentryResponse(QString(), 0, this));
}

void SentrySocket::finish(const QString& content, const RuntimeException* error,
                          const SentryResponse& response) {
    // Taking the callback out first means it runs at most once, even if finish is entered again
    // while the handler runs.
    SentryDelegate handler = std::move(callBack);
    callBack = nullptr;
    if (handler) {
        // The crash reporter must never become a crash of its own.
        try {
            handler(content, error, response);
        } catch (const std::exception& e) {
            qDebug().noquote() << "❌ Corvel_Sentry.SentrySocket completion failed:" << e.what();
        } catch (...) {
        }
    }
    // Emitted even when the handler threw or none was set, so listeners can rely on it. Deletion
    // is deferred because this object's own code is still running.
    emit Completed(this);
    deleteLater();
}
