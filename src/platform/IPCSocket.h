#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;

// A local IPC socket addressed by a file path. The listening side accepts peers and buffers each
// connection until a NUL character: only whole messages are handed on, so a message split across
// reads, or several messages in one read, arrive intact. The connecting side writes raw bytes.
//
// The listener keeps going whatever its peers do: it holds at most MaxPeers connections (the
// longest idle one makes room for a new one), drops a peer that buffers more than MaxPending
// bytes without a NUL or stays silent for IdleTimeout(), and listens again when its server fails
// (the system ran out of descriptors) or its socket file disappears.
class IPCSocket : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxPeers = 32;
    static constexpr qsizetype MaxPending = 64 * 1024;

    explicit IPCSocket(QObject* parent = nullptr);
    ~IPCSocket() override;

    QString Path() const { return mPath; }
    void setPath(const QString& path) { mPath = path; }
    // Where the socket stands: Path() when it fits a socket address, else a short name derived
    // from Path() in the user's private runtime folder (the same for every start with the same
    // Path()); empty when neither is possible.
    QString Address() const;
    static QString AddressFor(const QString& path);

    // How long a connected peer may stay silent before it is dropped.
    int IdleTimeout() const { return mIdleTimeout; }
    void setIdleTimeout(int milliseconds) { mIdleTimeout = milliseconds; }

    // Starts listening at Address(). A socket file left there by a crashed process is removed
    // first, so only call this while holding the single-instance mutex. Only the user can connect.
    bool Listen();
    bool IsListening() const;

    // Connects to the listener at Address(), waiting at most timeoutMs; true when connected.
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
    // One or more whole messages have arrived; read them with ReadAll. Emitted from a queued call,
    // never while a peer's own signal is on the stack, so a receiver may run a nested event loop.
    // Peers are only ever deleted later (deleteLater).
    void DataAvailable(IPCSocket* socket);

private:
    struct Peer {
        QByteArray partial;
        QElapsedTimer quiet;
    };

    bool startServer(bool report);
    void stopServer();
    void watchServer();
    void acceptConnections();
    void readFrom(QLocalSocket* peer);
    void dropPeer(QLocalSocket* peer, const char* why);
    // Emits DataAvailable from the event loop, once for everything complete by then.
    void announce();

    QString mPath;
    QString mAddress;
    int mIdleTimeout = 10000;
    bool mWanted = false;
    bool mRetrying = false;
    QLocalServer* mServer = nullptr;
    QTimer mWatch;
    QPointer<QLocalSocket> mClient;
    // The incomplete tail of each connection, waiting for its NUL, and how long it has been quiet.
    QHash<QLocalSocket*, Peer> mPeers;
    QByteArray mComplete;
    bool mAnnounced = false;
};
