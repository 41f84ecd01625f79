#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests: fixed answers by method and path,
// every request recorded, and answers that stop part-way until the test resumes them.
class TarveshUpdaterTestServer {
public:
    struct Response {
        int Status = 200;
        QByteArray Body;
        QByteArray ContentType = "application/octet-stream";
        // Without Content-Length the body ends when the connection closes.
        bool AnnounceLength = true;
        // Sends the headers and this many bytes of the body, then waits for Resume(); -1 sends all.
        qsizetype HoldAfter = -1;
        // Closes the connection without any answer.
        bool Drop = false;

        static Response With(int status, const QByteArray& body = {}) {
            Response response;
            response.Status = status;
            response.Body = body;
            return response;
        }
        static Response Dropped() {
            Response response;
            response.Drop = true;
            return response;
        }
        static Response Held(const QByteArray& body, qsizetype after,
                             const QByteArray& contentType = "text/plain") {
            Response response;
            response.Body = body;
            response.HoldAfter = after;
            response.ContentType = contentType;
            return response;
        }
    };
    struct Request {
        QByteArray Method;
        QByteArray Path;
        QHash<QByteArray, QByteArray> Headers; // names in lower case
    };

    TarveshUpdaterTestServer() {
        mServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, &mServer, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }
    // Answers path for every method; ServeMethod answers one method only and comes first.
    void Serve(const QByteArray& path, const Response& response) { mRoutes.insert(path, response); }
    void ServeMethod(const QByteArray& method, const QByteArray& path, const Response& response) {
        mRoutes.insert(method + ' ' + path, response);
    }

    const QList<Request>& Requests() const { return mRequests; }
    int Count(const QByteArray& method, const QByteArray& path) const {
        int count = 0;
        for (const Request& request : mRequests)
            count += request.Method == method && request.Path == path;
        return count;
    }
    bool Holding() const { return !mHeld.isEmpty(); }
    // Sends the rest of every held answer.
    void Resume() {
        const QList<Held> held = mHeld;
        mHeld.clear();
        for (const Held& answer : held)
            if (answer.Socket) {
                answer.Socket->write(*answer.Last + answer.Rest);
                answer.Last->clear();
                answer.Socket->disconnectFromHost();
            }
    }

    // An address on which nothing listens.
    static QString UnusedUrl(const QString& path) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

private:
    struct Held {
        QPointer<QTcpSocket> Socket;
        std::shared_ptr<QByteArray> Last;
        QByteArray Rest;
    };

    void read(QTcpSocket* socket) {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        mBuffers.remove(socket);
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        mRequests.append(request);

        Response response;
        response.Status = 404;
        if (mRoutes.contains(request.Method + ' ' + request.Path))
            response = mRoutes.value(request.Method + ' ' + request.Path);
        else if (mRoutes.contains(request.Path))
            response = mRoutes.value(request.Path);
        if (response.Drop) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + " Status\r\n";
        head += "Content-Type: " + response.ContentType + "\r\n";
        if (response.AnnounceLength)
            head += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        const QByteArray body = request.Method == "HEAD" ? QByteArray() : response.Body;
        if (response.HoldAfter >= 0 && response.HoldAfter < body.size()) {
            // The last byte before the stop goes 300 ms after the rest: the client reports
            // progress at most every 150 ms, so that byte's report shows where the answer stopped.
            const qsizetype early = qMax<qsizetype>(0, response.HoldAfter - 1);
            socket->write(head + body.left(early));
            // Shared with Resume, which sends it first when the timer has not yet.
            auto last = std::make_shared<QByteArray>(body.mid(early, response.HoldAfter - early));
            const QPointer<QTcpSocket> guarded(socket);
            if (!last->isEmpty())
                QTimer::singleShot(300, &mServer, [guarded, last] {
                    if (guarded)
                        guarded->write(*last);
                    last->clear();
                });
            mHeld.append({socket, last, body.mid(response.HoldAfter)});
            return;
        }
        socket->write(head + body);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QHash<QByteArray, Response> mRoutes;
    QHash<QTcpSocket*, QByteArray> mBuffers;
    QList<Request> mRequests;
    QList<Held> mHeld;
};
