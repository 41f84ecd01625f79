/*
 * A small HTTP server on the loopback address that records each complete request and answers it
 * with the next queued reply, or a default one. It runs on Qt signals in the thread that uses it:
 * a connection gets its own buffer, which fills until headers and body are complete, and is closed
 * after one answer. Nothing is received unless that thread's event loop turns, which
 * WaitForRequests sees to.
 */
#include "SentryTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Names match regardless of case and the first match wins. A missing header gives an empty value,
// the same as an empty header.
QByteArray SentryTestServer::Request::Header(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

SentryTestServer::SentryTestServer(QObject* parent) : QObject(parent) {}

SentryTestServer::~SentryTestServer() {
    Close();
}

// Closes an earlier listener first, so it can be called again. Port 0 lets the system choose a
// free port, which is why the port is read back after listening.
bool SentryTestServer::Listen(quint16 port) {
    Close();
    mServer = new QTcpServer(this);
    if (!mServer->listen(QHostAddress::LocalHost, port))
        return false;
    mPort = mServer->serverPort();
    connect(mServer, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the loop runs until none is
        // left.
        while (QTcpSocket* socket = mServer->nextPendingConnection()) {
            // A request may arrive in several pieces. The slot holds this buffer through a shared
            // pointer, so the pieces add up over its calls.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                qsizetype length = 0;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const qsizetype colon = line.indexOf(':');
                    if (colon < 0)
                        continue;
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                    if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                        length = line.mid(colon + 1).trimmed().toLongLong();
                }
                // The 4 is the blank line's "\r\n\r\n". With the header end at 100 and a length of
                // 5, the request is complete at 109 bytes. Without a Content-Length the body
                // counts as empty.
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                // Emptied so that a further read doesn't record the same request again.
                buffer->clear();
                mRequests.append(request);
                const Reply reply = mReplies.isEmpty() ? Reply() : mReplies.dequeue();
                QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
                for (const auto& header : reply.headers)
                    answer += header.first + ": " + header.second + "\r\n";
                answer += "Content-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                          reply.body;
                socket->write(answer);
                // Closes only after the pending answer is written; the disconnected signal then
                // deletes the socket.
                socket->disconnectFromHost();
            });
        }
    });
    return true;
}

// Requests recorded so far stay readable, and a second call does nothing.
void SentryTestServer::Close() {
    if (mServer) {
        mServer->close();
        delete mServer;
        mServer = nullptr;
    }
}

QString SentryTestServer::DSN() const {
    return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(Key)).arg(mPort);
}

// Server and client share this thread, so waiting has to process events. More requests than asked
// for also count as success; false means the time ran out.
bool SentryTestServer::WaitForRequests(int count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (mRequests.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return mRequests.size() >= count;
}
