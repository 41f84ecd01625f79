/*
 * Runs one HTTP request at a time and reports its outcome by signal, or by return value or
 * exception from SendSync. Each send drops the request in progress and checks the address and
 * headers through refusal; start then connects the reply and timer to the slots. Arriving parts go
 * to mBody, or to mFile for a download. Every ending passes through cleanUp before its signal goes
 * out, so a handler may send again on the same object. Headers and content once set stay for later
 * requests.
 */
#include "platform/URLConnection.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <algorithm>

URLConnection::URLConnection(QObject* parent) : QObject(parent) {
    // Caches and cookies are of no use to any caller and must not keep credentials around.
    mManager.setCookieJar(nullptr);
    mManager.setCache(nullptr);
}

URLConnection::~URLConnection() {
    Disconnect();
}

bool URLConnection::IsWebURL(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Names match without regard to letter case and the first spelling stays: setting "Accept" and
// then "accept" leaves one entry, "Accept", with the second value.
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

void URLConnection::ClearRequestHeaders() {
    mHeaders.clear();
}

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
    // The previous request's results go first; mReceived must begin at zero because reply_Finished
    // compares it with the announced length.
    mUrl = url;
    mMethod = method.toUtf8().toUpper();
    mReceived = 0;
    mBody.clear();
    mStatus = 0;
    mResponseHeaders.clear();

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         mFollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                          : QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Stated rather than left to the default: no request of this program may go to a server whose
    // certificate does not check out, whatever a caller or a later default asks.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    for (const auto& header : mHeaders)
        request.setRawHeader(header.first, header.second);
    const bool hasContentType = request.hasRawHeader("Content-Type");
    if (!mContent.isEmpty() && !hasContentType && !mMediaType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, mMediaType);

    QNetworkReply* reply = nullptr;
    const QByteArray verb = method.toUtf8();
    // POST and PUT carry a body even when it is empty; another verb gets one only when there is
    // content.
    if (!mContent.isEmpty() || verb == "POST" || verb == "PUT") {
        reply = mManager.sendCustomRequest(request, verb, mContent);
    } else {
        reply = mManager.sendCustomRequest(request, verb);
    }
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &URLConnection::reply_ReadyRead);
    connect(reply, &QNetworkReply::finished, this, &URLConnection::reply_Finished);
    // Arriving data does not restart the timer, so it limits the whole transfer, not a pause in
    // it. Zero or less sets no limit.
    if (timeoutSeconds > 0) {
        mTimer = new QTimer(this);
        mTimer->setSingleShot(true);
        connect(mTimer, &QTimer::timeout, this, &URLConnection::timer_Action);
        mTimer->start(timeoutSeconds * 1000);
    }
    return reply;
}

// Gives the reason a request may not start, or nothing. A tab (0x09) is allowed in a header, but a
// line feed (0x0A) would end the header line early, and a colon in a name would move the split
// between name and value.
std::optional<NetworkException> URLConnection::refusal(const QString& url) const {
    if (!IsWebURL(url))
        return NetworkException(QStringLiteral("The address is not an http or https URL."), InvalidURL);
    const auto unsafe = [](const QByteArray& text) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t') || byte == 0x7f;
        });
    };
    for (const auto& header : mHeaders)
        if (header.first.isEmpty() || unsafe(header.first) || unsafe(header.second) ||
            header.first.contains(':'))
            return NetworkException(
                QStringLiteral("A request header contains a line break or another control "
                               "character."),
                InvalidHeader);
    return std::nullopt;
}

void URLConnection::failLater(const NetworkException& error) {
    // Callers expect the outcome after Send has returned, never inside it.
    const quint64 generation = mGeneration;
    QTimer::singleShot(0, this, [this, generation, error] {
        // cleanUp raises mGeneration, so after a Disconnect or a new send the numbers differ and
        // the stale error is dropped.
        if (generation == mGeneration)
            fail(error.Message(), error.ErrorNumber());
    });
}

void URLConnection::Send(const QString& method, const QString& url, int timeoutSeconds) {
    Disconnect();
    if (const auto refused = refusal(url)) {
        failLater(*refused);
        return;
    }
    start(method, url, timeoutSeconds);
}

// A file that cannot be opened is thrown from here, unlike a refused address, which arrives later
// as an Error signal. QSaveFile writes to a temporary file, so an existing file at filePath stays
// as it is until finishWithStatus commits.
void URLConnection::SendToFile(const QString& method, const QString& url, const QString& filePath,
                               int timeoutSeconds) {
    Disconnect();
    if (const auto refused = refusal(url)) {
        failLater(*refused);
        return;
    }
    auto* file = new QSaveFile(filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        const QString reason = file->errorString();
        delete file;
        throw NetworkException(QStringLiteral("The file %1 could not be written: %2").arg(filePath, reason),
                               FileNotWritable);
    }
    mFile = file;
    start(method, url, timeoutSeconds);
}

// Waits in a nested event loop for the signals that start's request produces and turns them into a
// result or an exception. Other slots and timers of the program can run meanwhile; only user input
// is held back. A refused address is thrown directly, and a timeout of zero or less becomes 60
// seconds.
QByteArray URLConnection::SendSync(const QString& method, const QString& url, int timeoutSeconds) {
    Disconnect();
    if (const auto refused = refusal(url))
        throw *refused;
    QEventLoop loop;
    bool failed = false;
    bool answered = false;
    QString message;
    int errorNumber = 0;
    QByteArray body;
    auto onContent = connect(this, &URLConnection::ContentReceived, &loop,
                             [&](URLConnection*, const QString&, int, const QByteArray& content) {
                                 body = content;
                                 answered = true;
                                 loop.quit();
                             });
    auto onError =
        connect(this, &URLConnection::Error, &loop, [&](URLConnection*, const NetworkException& e) {
            failed = true;
            message = e.Message();
            errorNumber = e.ErrorNumber();
            loop.quit();
        });
    start(method, url, timeoutSeconds > 0 ? timeoutSeconds : 60);
    // There is no wait when the request already ended inside start: its quit would have come
    // before exec and been lost.
    if (mReply)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(onContent);
    disconnect(onError);
    if (failed)
        throw NetworkException(message, errorNumber);
    // The program's quitting ends every wait: an empty body here would pass for the server's answer.
    if (mReply && !answered) {
        Disconnect();
        throw NetworkException(QStringLiteral("The request was dropped: the program is quitting."), Interrupted);
    }
    return body;
}

void URLConnection::reply_ReadyRead() {
    if (!mReply)
        return;
    const QByteArray chunk = mReply->readAll();
    if (mFile) {
        mReceived += chunk.size();
        if (mFile->write(chunk) != chunk.size()) {
            fail(QStringLiteral("The download could not be written: %1").arg(mFile->errorString()),
                 FileNotWritable);
            return;
        }
        // Reported for every part, not through the reply's own progress signal: that one stays
        // silent for parts arriving within 150 ms of its last report, so a download that stalls
        // right after such a part would show less than has arrived until it moves again.
        if (!chunk.isEmpty())
            emit ReceivingProgress(this, mReceived, announcedLength());
        return;
    }
    // The limit applies to bodies kept in memory, not to downloads. A body of exactly
    // mMaximumBodySize bytes still passes.
    if (mBody.size() + chunk.size() > mMaximumBodySize) {
        fail(QStringLiteral("The response is larger than %1 bytes.").arg(mMaximumBodySize), BodyTooLarge);
        return;
    }
    mReceived += chunk.size();
    mBody.append(chunk);
}

// The total for progress reports, or -1 when unknown: with 1000 bytes announced and 1500 received,
// the result is -1.
qint64 URLConnection::announcedLength() const {
    bool known = false;
    const qint64 length = mReply ? mReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known) : -1;
    // A body unpacked on arrival can outgrow its announced (packed) length.
    return known && length >= mReceived ? length : -1;
}

// An HTTP error such as 404 has a status and so goes on to finishWithStatus, not to an Error.
void URLConnection::reply_Finished() {
    QNetworkReply* reply = mReply;
    if (!reply)
        return;
    // Takes the bytes still unread, so that mReceived is complete before the comparison below.
    reply_ReadyRead();
    if (!mReply) // failed while reading the rest
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        fail(reply->errorString(), TransportFailed);
        return;
    }
    // A body cut off before its announced end is a failed transfer, not a reply to act on. A
    // server that closes the connection after a complete answer (or after the head of a HEAD
    // answer) has answered.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes announced, 400 received count as cut short and 1000 do not. A HEAD answer
    // may announce a length but carries no body.
    const bool cutShort = mMethod != "HEAD" && announced.isValid() && mReceived < announced.toLongLong();
    if ((reply->error() == QNetworkReply::RemoteHostClosedError ||
         reply->error() == QNetworkReply::UnknownNetworkError) &&
        cutShort) {
        fail(reply->errorString(), TransportFailed);
        return;
    }
    mStatus = status.toInt();
    mResponseHeaders = reply->rawHeaderPairs();
    finishWithStatus();
}

void URLConnection::finishWithStatus() {
    // Copies are taken because cleanUp empties mBody and deletes mFile, while the signals need the
    // values afterwards.
    const QString url = mUrl;
    const int status = mStatus;
    QString filePath;
    const bool toFile = mFile != nullptr;
    if (toFile) {
        filePath = mFile->fileName();
        if (!mFile->commit()) {
            fail(QStringLiteral("The download could not be written: %1").arg(mFile->errorString()),
                 FileNotWritable);
            return;
        }
    }
    const QByteArray body = mBody;
    cleanUp();
    if (toFile)
        emit FileReceived(this, url, status, filePath);
    else
        emit ContentReceived(this, url, status, body);
}

void URLConnection::timer_Action() {
    fail(QStringLiteral("The request timed out."), TimedOut);
}

void URLConnection::fail(const QString& message, int errorNumber) {
    cleanUp();
    emit Error(this, NetworkException(message, errorNumber));
}

// Returns the object to idle; calling it when nothing runs is allowed. Callers may be inside a
// signal of the very reply or timer, so these are released with deleteLater, not delete.
void URLConnection::cleanUp() {
    ++mGeneration;
    if (mTimer) {
        mTimer->stop();
        mTimer->deleteLater();
        mTimer = nullptr;
    }
    if (QNetworkReply* reply = mReply) {
        // abort emits finished at once; with mReply cleared and the slots disconnected, that
        // cannot re-enter reply_Finished.
        mReply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    if (mFile) {
        // An unfinished download never replaces the file it was meant for.
        mFile->cancelWriting();
        delete mFile;
        mFile = nullptr;
    }
    mBody.clear();
}

// Ends the request silently: no Error follows, and a refusal still queued by failLater is dropped.
void URLConnection::Disconnect() {
    cleanUp();
}
