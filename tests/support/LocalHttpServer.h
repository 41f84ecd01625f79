#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <memory>

class QTcpServer;
class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests of the program's network clients. It records every
// request whole (the raw bytes, the request line, the headers in the order sent and the body)
// and answers each with the reply served for its method and path, else its path, else the next
// scripted reply, else the default reply. Every reply closes its connection, so each request
// arrives on a connection of its own. A reply may stop part-way until the test resumes it.
//
// With a certificate and key it speaks TLS instead; a client that refuses the certificate then
// leaves no request behind.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray raw;  // everything received, head and body
        QByteArray line; // "POST /path HTTP/1.1"
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (letter case ignored), or nothing.
        QByteArray Header(const QByteArray& name) const;
        int HeaderCount(const QByteArray& name) const;
    };

    struct Reply {
        int status = 200;
        QByteArray reason; // empty: a standard phrase for the status
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0; // wait this long before answering
        // Drop the connection instead of answering. Qt's client sends a request again once when
        // its connection drops before any reply, so make this the default reply as well to
        // drop the retry too.
        bool closeWithoutReply = false;
        // Claim a longer body than is sent, then close: a reply cut off in the middle.
        bool truncateBody = false;
        // Without Content-Length the body ends where the connection closes.
        bool announceLength = true;
        // Sends the head and this many bytes of the body, then holds the rest until Resume();
        // -1 sends it all. The last byte before the stop goes 300 ms after the others: Qt's
        // client reports download progress at most every 150 ms, so that byte's report shows
        // exactly where the reply stopped.
        qsizetype holdAfter = -1;

        static Reply Json(const QByteArray& body, int status = 200);
        static Reply Text(const QByteArray& body, int status = 200);
        static Reply WithType(const QByteArray& contentType, const QByteArray& body, int status = 200);
    };

    // A fresh self-signed certificate for 127.0.0.1 and its key, made with the openssl command;
    // false when the command is not there or fails.
    static bool MakeSelfSignedCertificate(QSslCertificate& certificate, QSslKey& key);

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Starts listening on 127.0.0.1 at port, or at a free one when 0; false when it cannot.
    bool Listen(quint16 port = 0);
    // The same over TLS with this certificate and key.
    bool ListenTls(const QSslCertificate& certificate, const QSslKey& key);
    void Close();

    quint16 Port() const;
    // "http://127.0.0.1:<port>" + path ("https" when listening with TLS).
    QString Url(const QString& path = QStringLiteral("/")) const;
    // A port on 127.0.0.1 on which nothing listens, and an address there.
    static quint16 UnusedPort();
    static QString UnusedUrl(const QString& path = QStringLiteral("/"));

    void Enqueue(const Reply& reply);
    void setDefaultReply(const Reply& reply) { mDefaultReply = reply; }
    // Answers every request for path (the target as sent) with reply, of any method or of method
    // only; a method's own reply comes first. Served replies stay, queued ones are used once.
    void Serve(const QByteArray& path, const Reply& reply);
    void Serve(const QByteArray& method, const QByteArray& path, const Reply& reply);
    // Sends the rest of every reply held part-way.
    void Resume();

    const QList<Request>& Requests() const { return mRequests; }
    void ClearRequests() { mRequests.clear(); }
    // The requests received with that method and target.
    int Count(const QByteArray& method, const QByteArray& target) const;
    // Spins the event loop until count requests have arrived or timeoutMs has passed.
    bool WaitForRequests(int count, int timeoutMs = 30000) const;
    // Connections accepted so far, with or without a complete request.
    int ConnectionCount() const { return mConnections; }

signals:
    void RequestReceived(const LocalHttpServer::Request& request);

private:
    void server_NewConnection();
    void socket_ReadyRead(QTcpSocket* socket);
    Reply replyFor(const Request& request);
    void answer(QTcpSocket* socket, const Reply& reply);
    static bool parse(const QByteArray& data, Request& request);

    struct Held {
        QPointer<QTcpSocket> socket;
        // Shared with the timer that sends it, so that Resume sends it first when the timer has not.
        std::shared_ptr<QByteArray> last;
        QByteArray rest;
    };

    QTcpServer* mServer = nullptr;
    bool mTls = false;
    QHash<QByteArray, Reply> mServed; // by "METHOD path", or by path alone
    QList<Held> mHeld;
    QHash<QTcpSocket*, QByteArray> mBuffers; // what has arrived of each request
    QList<Reply> mQueue;
    Reply mDefaultReply;
    QList<Request> mRequests;
    int mConnections = 0;
};
