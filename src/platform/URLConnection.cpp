#include "platform/URLConnection.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

URLConnection::URLConnection(QObject* parent) : QObject(parent) {
    // Caches and cookies are of no use to any caller and must not keep credentials around.
    mManager.setCookieJar(nullptr);
    mManager.setCache(nullptr);
}

URLConnection::~URLConnection() { Disconnect(); }

void URLConnection::SetRequestHeader(const QString& name, const QString& value) {
    const QByteArray key = name.toUtf8();
    for (auto& header : mHeaders) {
        if (header.first.compare(key, Qt::CaseInsensitive) == 0) {
            header.second = value.toUtf8();
            return;
        }
    }
    mHeaders.append({key, value.toUtf8()});
}

void URLConnection::ClearRequestHeaders() { mHeaders.clear(); }

void URLConnection::SetRequestContent(const QByteArray& content, const QString& mediaType) {
    mContent = content;
    mMediaType = mediaType;
}

QString URLConnection::ResponseHeader(const QString& name) const {
    const QByteArray key = name.toUtf8();
    for (const auto& header : mResponseHeaders)
        if (header.first.compare(key, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(header.second);
    return {};
}

QNetworkReply* URLConnection::start(const QString& method, const QString& url, int timeoutSeconds) {
    mUrl = url;
    mBody.clear();
    mStatus = 0;
    mResponseHeaders.clear();

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         mFollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                          : QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& header : mHeaders)
        request.setRawHeader(header.first, header.second);
    const bool hasContentType = request.hasRawHeader("Content-Type");
    if (!mContent.isEmpty() && !hasContentType && !mMediaType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, mMediaType);

    QNetworkReply* reply = nullptr;
    const QByteArray verb = method.toUtf8();
    if (!mContent.isEmpty() || verb == "POST" || verb == "PUT") {
        reply = mManager.sendCustomRequest(request, verb, mContent);
    } else {
        reply = mManager.sendCustomRequest(request, verb);
    }
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &URLConnection::reply_ReadyRead);
    connect(reply, &QNetworkReply::finished, this, &URLConnection::reply_Finished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == mReply && mFile)
            emit ReceivingProgress(this, received, total);
    });
    if (timeoutSeconds > 0) {
        mTimer = new QTimer(this);
        mTimer->setSingleShot(true);
        connect(mTimer, &QTimer::timeout, this, &URLConnection::timer_Action);
        mTimer->start(timeoutSeconds * 1000);
    }
    return reply;
}

void URLConnection::Send(const QString& method, const QString& url, int timeoutSeconds) {
    Disconnect();
    start(method, url, timeoutSeconds);
}

void URLConnection::SendToFile(const QString& method, const QString& url, const QString& filePath,
                               int timeoutSeconds) {
    Disconnect();
    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString reason = file->errorString();
        delete file;
        throw NetworkException(QStringLiteral("The file %1 could not be written: %2").arg(filePath, reason), 5);
    }
    mFile = file;
    start(method, url, timeoutSeconds);
}

QByteArray URLConnection::SendSync(const QString& method, const QString& url, int timeoutSeconds) {
    Disconnect();
    QEventLoop loop;
    bool failed = false;
    QString message;
    QByteArray body;
    auto onContent = connect(this, &URLConnection::ContentReceived, &loop,
                             [&](URLConnection*, const QString&, int, const QByteArray& content) {
                                 body = content;
                                 loop.quit();
                             });
    auto onError = connect(this, &URLConnection::Error, &loop, [&](URLConnection*, const NetworkException& e) {
        failed = true;
        message = e.Message();
        loop.quit();
    });
    start(method, url, timeoutSeconds > 0 ? timeoutSeconds : 60);
    if (mReply)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(onContent);
    disconnect(onError);
    if (failed)
        throw NetworkException(message);
    return body;
}

void URLConnection::reply_ReadyRead() {
    if (!mReply)
        return;
    const QByteArray chunk = mReply->readAll();
    if (mFile) {
        if (mFile->write(chunk) != chunk.size())
            fail(QStringLiteral("The download could not be written: %1").arg(mFile->errorString()));
        return;
    }
    if (mBody.size() + chunk.size() > mMaximumBodySize) {
        fail(QStringLiteral("The response is larger than %1 bytes.").arg(mMaximumBodySize));
        return;
    }
    mBody.append(chunk);
}

void URLConnection::reply_Finished() {
    QNetworkReply* reply = mReply;
    if (!reply)
        return;
    reply_ReadyRead();
    if (!mReply) // failed while reading the rest
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        fail(reply->errorString());
        return;
    }
    mStatus = status.toInt();
    mResponseHeaders = reply->rawHeaderPairs();
    finishWithStatus();
}

void URLConnection::finishWithStatus() {
    const QString url = mUrl;
    const int status = mStatus;
    QString filePath;
    const bool toFile = mFile != nullptr;
    if (toFile) {
        filePath = mFile->fileName();
        mFile->flush();
        mFile->close();
    }
    const QByteArray body = mBody;
    cleanUp();
    if (toFile)
        emit FileReceived(this, url, status, filePath);
    else
        emit ContentReceived(this, url, status, body);
}

void URLConnection::timer_Action() { fail(QStringLiteral("The request timed out.")); }

void URLConnection::fail(const QString& message) {
    if (mFile)
        mFile->close();
    cleanUp();
    emit Error(this, NetworkException(message));
}

void URLConnection::cleanUp() {
    if (mTimer) {
        mTimer->stop();
        mTimer->deleteLater();
        mTimer = nullptr;
    }
    if (QNetworkReply* reply = mReply) {
        mReply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    delete mFile;
    mFile = nullptr;
    mBody.clear();
}

void URLConnection::Disconnect() {
    if (mFile)
        mFile->close();
    cleanUp();
}
