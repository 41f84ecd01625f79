/*
 * Answers HTTP requests on the loopback address with scripted replies, driven by Qt signals, so
 * the thread's event loop must run for a request to be received. The bytes of a connection gather
 * in mBuffers until parse finds a whole request in them; the request is then recorded, announced
 * through RequestReceived, matched to a reply and answered. A reply that stops part-way waits in
 * mHeld until Resume finishes it. Listen or ListenTls has to come before Port or Url, which read
 * the current server. Recorded requests and scripted replies outlive Close, so listening again
 * continues with them.
 */
#include "LocalHttpServer.h"

#include "EventWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Codes outside this list get a neutral word, so the status line still has a phrase.
QByteArray standardReason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QByteArray LocalHttpServer::Request::Header(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

// Tells a header that was not sent (0) from one sent empty, which Header returns alike, and shows
// one sent twice.
int LocalHttpServer::Request::HeaderCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

LocalHttpServer::Reply LocalHttpServer::Reply::Json(const QByteArray& body, int status) {
    return WithType("application/json", body, status);
}

LocalHttpServer::Reply LocalHttpServer::Reply::Text(const QByteArray& body, int status) {
    return WithType("text/plain", body, status);
}

// Sets only the type: answer adds Content-Length and Connection itself when it writes the head.
LocalHttpServer::Reply LocalHttpServer::Reply::WithType(const QByteArray& contentType, const QByteArray& body,
                                                        int status) {
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    return reply;
}

// The files live in a temporary folder that goes when this returns, so both are read into memory
// first. The outputs stay untouched when the command fails, but may already be overwritten when
// false comes from the last check.
bool LocalHttpServer::MakeSelfSignedCertificate(QSslCertificate& certificate, QSslKey& key) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QTemporaryDir folder;
    if (openssl.isEmpty() || !folder.isValid())
        return false;
    const QString certPath = folder.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
    QProcess process;
    // -nodes leaves the key without a passphrase, so QSslKey can read it with none given. The
    // address is also a subjectAltName because clients match an IP address against that entry.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    return !certificate.isNull() && !key.isNull();
}

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {}

LocalHttpServer::~LocalHttpServer() {
    Close();
}

// Closes a former server first, so calling this again moves to a new port. Port 0 lets the system
// choose; Port then tells which.
bool LocalHttpServer::Listen(quint16 port) {
    Close();
    mTls = false;
    mServer = new QTcpServer(this);
    connect(mServer, &QTcpServer::newConnection, this, &LocalHttpServer::server_NewConnection);
    return mServer->listen(QHostAddress::LocalHost, port);
}

bool LocalHttpServer::ListenTls(const QSslCertificate& certificate, const QSslKey& key) {
    Close();
    mTls = true;
    auto* server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    // A handshake the client gives up on still counts as a connection, not as a request.
    connect(server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket*) { ++mConnections; });
    mServer = server;
    // This signal comes once the handshake is done, so a client that refuses the certificate never
    // reaches server_NewConnection.
    connect(mServer, &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::server_NewConnection);
    return mServer->listen(QHostAddress::LocalHost, 0);
}

void LocalHttpServer::Close() {
    if (mServer) {
        mServer->close();
        // Deleted later rather than at once, as Close may be called from a slot that this server's
        // own signal is running.
        mServer->deleteLater();
        mServer = nullptr;
    }
}

quint16 LocalHttpServer::Port() const {
    return mServer ? mServer->serverPort() : 0;
}

QString LocalHttpServer::Url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(mTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(Port())
        .arg(path);
}

// Binding to port 0 makes the system pick a free port; the probe gives it up on return, so a
// connection there finds no listener.
quint16 LocalHttpServer::UnusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString LocalHttpServer::UnusedUrl(const QString& path) {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(UnusedPort()).arg(path);
}

void LocalHttpServer::Enqueue(const Reply& reply) {
    mQueue.append(reply);
}

void LocalHttpServer::Serve(const QByteArray& path, const Reply& reply) {
    mServed.insert(path, reply);
}

void LocalHttpServer::Serve(const QByteArray& method, const QByteArray& path, const Reply& reply) {
    // A target cannot hold a space, since parse splits the request line at spaces, so "GET /a"
    // never collides with a key that is a path alone.
    mServed.insert(method + ' ' + path, reply);
}

void LocalHttpServer::Resume() {
    const QList<Held> held = mHeld;
    // Emptied before writing, so that a reply held while the loop runs is kept for the next
    // Resume.
    mHeld.clear();
    for (const Held& reply : held) {
        if (!reply.socket)
            continue;
        // *last is empty if the timer has already sent it; clearing it here makes a timer still to
        // come write nothing, so the byte goes out once and in order.
        reply.socket->write(*reply.last + reply.rest);
        reply.last->clear();
        reply.socket->disconnectFromHost();
    }
}

int LocalHttpServer::Count(const QByteArray& method, const QByteArray& target) const {
    int count = 0;
    for (const Request& request : mRequests)
        count += request.method == method && request.target == target;
    return count;
}

// Counts what is already recorded too, so call ClearRequests first to wait for new ones only. A
// request counts before its reply is sent.
bool LocalHttpServer::WaitForRequests(int count, int timeoutMs) const {
    return EventWait::Until([&] { return mRequests.size() >= count; }, timeoutMs);
}

void LocalHttpServer::server_NewConnection() {
    // mServer is tested each time round because reading a request emits RequestReceived, and a
    // receiver may call Close.
    while (mServer && mServer->hasPendingConnections()) {
        QTcpSocket* socket = mServer->nextPendingConnection();
        // Over TLS the connection was already counted when its handshake started.
        if (!mTls)
            ++mConnections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { socket_ReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Drops the bytes of a request that never became whole; otherwise a later socket at the
        // same address would start with them.
        connect(socket, &QObject::destroyed, this, [this, socket] { mBuffers.remove(socket); });
        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            socket_ReadyRead(socket);
    }
}

void LocalHttpServer::socket_ReadyRead(QTcpSocket* socket) {
    // Appended in place: a body of many megabytes arrives in many small parts.
    QByteArray& buffer = mBuffers[socket];
    buffer += socket->readAll();
    Request request;
    if (!parse(buffer, request))
        return;
    // Ends the life of buffer, which must not be used below; request holds its own data.
    mBuffers.remove(socket);
    // One request per connection: whatever else arrives on it is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    mRequests.append(request);
    emit RequestReceived(request);
    // Chosen after the signal, so a directly connected receiver can still serve or enqueue the
    // reply to this very request.
    Reply reply = replyFor(request);
    if (request.method == "HEAD")
        reply.body.clear(); // nothing follows the head
    answer(socket, reply);
}

// A served reply leaves the queue as it is; only a request that matches none takes the next queued
// one.
LocalHttpServer::Reply LocalHttpServer::replyFor(const Request& request) {
    if (const auto served = mServed.constFind(request.method + ' ' + request.target);
        served != mServed.cend())
        return *served;
    if (const auto served = mServed.constFind(request.target); served != mServed.cend())
        return *served;
    return mQueue.isEmpty() ? mDefaultReply : mQueue.takeFirst();
}

void LocalHttpServer::answer(QTcpSocket* socket, const Reply& reply) {
    QPointer<QTcpSocket> target(socket);
    // Holds its own copy of the reply and a guarded pointer, as it may run after a delay, when the
    // client may have gone.
    auto send = [this, target, reply] {
        if (!target)
            return;
        if (reply.closeWithoutReply) {
            target->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                         (reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason) + "\r\n";
        for (const auto& header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        // A body of 10 bytes is announced as 36; the 16 keeps the claim too long even for an empty
        // body.
        const qint64 length = reply.truncateBody ? reply.body.size() * 2 + 16 : reply.body.size();
        if (reply.announceLength)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        out += "Connection: close\r\n\r\n";
        const QByteArray& body = reply.body;
        if (reply.holdAfter < 0 || reply.holdAfter >= body.size()) {
            target->write(out + body);
            // Closes only after the written bytes have gone out.
            target->disconnectFromHost();
            return;
        }
        // With body "abcdefghij" and holdAfter 5, "abcd" goes now, "e" after 300 ms and "fghij" on
        // Resume. With holdAfter 0 only the head goes and no timer is needed.
        const qsizetype early = qMax<qsizetype>(0, reply.holdAfter - 1);
        target->write(out + body.left(early));
        auto last = std::make_shared<QByteArray>(body.mid(early, reply.holdAfter - early));
        if (!last->isEmpty())
            QTimer::singleShot(300, target, [target, last] {
                if (target)
                    target->write(*last);
                last->clear();
            });
        mHeld.append({target, last, body.mid(reply.holdAfter)});
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

// Starts from the beginning of the data on each call and returns false while the request is
// incomplete; request may then be half filled and must not be used.
bool LocalHttpServer::parse(const QByteArray& data, Request& request) {
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    request = Request();
    request.line = lines.value(0).trimmed();
    const QList<QByteArray> parts = request.line.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    if (request.Header("Transfer-Encoding").toLower().contains("chunked")) {
        // For "5\r\nhello\r\n0\r\n\r\n", counted from the body's start, at goes from 0 to 3, takes
        // "hello", moves to 10, reads size 0, and ends at 15 behind the blank line.
        qsizetype at = bodyStart;
        QByteArray body;
        for (;;) {
            const qsizetype lineEnd = data.indexOf("\r\n", at);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // Sizes are hexadecimal and may carry an extension: "1a;x=1" gives 26.
            const qsizetype size =
                data.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            at = lineEnd + 2;
            if (size == 0) {
                const qsizetype trailerEnd = data.indexOf("\r\n", at);
                if (trailerEnd < 0)
                    return false;
                at = trailerEnd + 2;
                break;
            }
            // The 2 is the line break that follows the chunk's data.
            if (data.size() < at + size + 2)
                return false;
            body += data.mid(at, size);
            at += size + 2;
        }
        request.body = body;
        request.raw = data.left(at);
        return true;
    }
    // A missing header converts to 0, so a request without a body is whole as soon as its head is.
    const qsizetype length = request.Header("Content-Length").toLongLong();
    if (data.size() < bodyStart + length)
        return false;
    request.body = data.mid(bodyStart, length);
    request.raw = data.left(bodyStart + length);
    return true;
}
