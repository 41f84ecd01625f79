#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>

class QTcpServer;

// A small collector on 127.0.0.1 for the crash-report tests: records every request (request
// line, headers in order, body) and answers each with the next scripted reply, or 200 with
// {"id":"..."} when none is queued. Every reply closes its connection.
class SentryTestServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray Header(const QByteArray& name) const;
    };
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body = "{\"id\":\"\"}";
    };

    explicit SentryTestServer(QObject* parent = nullptr);
    ~SentryTestServer() override;

    // Listens on 127.0.0.1 (on port, or a free one when 0).
    bool Listen(quint16 port = 0);
    void Close();
    quint16 Port() const { return mPort; }
    // A DSN for this server with a fixed key and project 42.
    QString DSN() const;
    static constexpr const char* Key = "0123456789abcdef0123456789abcdef";

    void Enqueue(const Reply& reply) { mReplies.enqueue(reply); }
    const QList<Request>& Requests() const { return mRequests; }
    void ClearRequests() { mRequests.clear(); }
    // Spins the event loop until count requests have arrived or timeoutMs has passed.
    bool WaitForRequests(int count, int timeoutMs = 5000) const;

private:
    QTcpServer* mServer = nullptr;
    quint16 mPort = 0;
    QQueue<Reply> mReplies;
    QList<Request> mRequests;
};
