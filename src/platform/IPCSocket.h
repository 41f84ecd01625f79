#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// A local IPC socket addressed by a file path. The listening side accepts any number of peers and
// buffers each connection until a NUL character: only whole messages are handed on, so a message
// split across reads, or several messages in one read, arrive intact. The connecting side writes
// raw bytes.
class IPCSocket : public QObject {
    Q_OBJECT

public:
    explicit IPCSocket(QObject* parent = nullptr);
    ~IPCSocket() override;

    QString Path() const { return mPath; }
    void setPath(const QString& path) { mPath = path; }

    // Starts listening at Path(). A socket file left there by a crashed process is removed first,
    // so only call this while holding the single-instance mutex. Only the user can connect.
    bool Listen();
    bool IsListening() const;

    // Connects to the listener at Path(), waiting at most timeoutMs; true when connected.
    bool Connect(int timeoutMs = 1000);
    bool IsConnected() const;
    // Queues bytes for the peer; -1 when not connected.
    qint64 Write(const QByteArray& bytes);
    // Writes what is queued without waiting for the peer to read it.
    void Flush();
    // Closes the connection after writing what is still queued, or stops listening.
    void Close();

    // The whole messages received since the last call, each still ended by its NUL.
    QByteArray ReadAll();

signals:
    // One or more whole messages have arrived; read them with ReadAll.
    void DataAvailable(IPCSocket* socket);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* peer);

    QString mPath;
    QLocalServer* mServer = nullptr;
    QPointer<QLocalSocket> mClient;
    // The incomplete tail of each connection, waiting for its NUL.
    QHash<QLocalSocket*, QByteArray> mPartial;
    QByteArray mComplete;
};
