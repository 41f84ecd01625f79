#include "platform/IPCSocket.h"

#include "platform/KnownFolders.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/un.h>
#include <utility>

namespace {
// How often the listener looks at its server and its peers. Each look wakes the program, which
// otherwise sleeps between its windows' once-a-second file polls while a document is read; a
// failed server is rare, and a silent peer is dropped after seconds anyway.
constexpr int WatchInterval = 2000;

bool fitsSocketAddress(const QString& path) {
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}
} // namespace

IPCSocket::IPCSocket(QObject* parent) : QObject(parent) {
    mWatch.setInterval(WatchInterval);
    connect(&mWatch, &QTimer::timeout, this, &IPCSocket::watchServer);
}

IPCSocket::~IPCSocket() {
    Close();
}

QString IPCSocket::AddressFor(const QString& path) {
    if (path.isEmpty() || fitsSocketAddress(path))
        return path;
    // A long application-data path cannot be a socket address. Every start with the same path
    // derives the same short name in the user's own private folder, so a later start finds it.
    const QString folder = KnownFolders::SharedPrivate();
    if (folder.isEmpty())
        return {};
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex().left(24);
    const QString shortPath = QDir(folder).filePath(QStringLiteral("ipc-") + QString::fromLatin1(digest));
    return fitsSocketAddress(shortPath) ? shortPath : QString();
}

QString IPCSocket::Address() const {
    return AddressFor(mPath);
}

bool IPCSocket::Listen() {
    mWanted = true;
    mWatch.start();
    if (mServer && mServer->isListening())
        return true;
    return startServer(true);
}

bool IPCSocket::startServer(bool report) {
    stopServer();
    mAddress = Address();
    if (mAddress.isEmpty()) {
        if (report)
            qWarning().noquote() << "The instance channel has no usable address for" << mPath;
        return false;
    }
    // The caller holds the single-instance mutex, so a socket file still standing here belongs to
    // no live listener: it is what a crashed instance (or our own failed server) left behind.
    const QFileInfo existing(mAddress);
    if ((existing.exists() || existing.isSymLink()) && !QLocalServer::removeServer(mAddress))
        qWarning().noquote() << "Cannot remove the old instance channel" << mAddress;
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &IPCSocket::acceptConnections);
    if (!mServer->listen(mAddress)) {
        if (report)
            qWarning().noquote() << "The instance channel cannot listen at" << mAddress << ":"
                                 << mServer->errorString();
        return false;
    }
    return true;
}

void IPCSocket::stopServer() {
    if (!mServer)
        return;
    mServer->disconnect(this);
    mServer->close();
    mServer->deleteLater();
    mServer = nullptr;
}

void IPCSocket::watchServer() {
    // A server whose accept failed (no descriptors left) closes itself and removes its socket
    // file without a signal; a socket file removed by someone else leaves the server deaf. Either
    // way later starts could no longer reach this one: listen again.
    const bool deaf = !mServer || !mServer->isListening() || !QFileInfo::exists(mAddress);
    if (mWanted && deaf && !Address().isEmpty()) {
        // Told once per failure, not on every retry.
        if (!mRetrying)
            qWarning().noquote() << "The instance channel stopped listening; listening again at" << Address();
        mRetrying = !startServer(!mRetrying);
        if (!mRetrying)
            qInfo().noquote() << "The instance channel listens again at" << mAddress;
    }
    const QList<QLocalSocket*> peers = mPeers.keys();
    for (QLocalSocket* peer : peers)
        if (mPeers.value(peer).quiet.hasExpired(mIdleTimeout))
            dropPeer(peer, "stayed silent");
}

bool IPCSocket::IsListening() const {
    return mServer && mServer->isListening();
}

void IPCSocket::acceptConnections() {
    while (QLocalSocket* peer = mServer->nextPendingConnection()) {
        if (mPeers.size() >= MaxPeers) {
            // The longest silent peer makes room, so a flood of idle connections cannot keep a
            // later start out.
            QLocalSocket* oldest = nullptr;
            qint64 longest = -1;
            for (auto it = mPeers.cbegin(); it != mPeers.cend(); ++it)
                if (it->quiet.elapsed() > longest) {
                    longest = it->quiet.elapsed();
                    oldest = it.key();
                }
            dropPeer(oldest, "made room for a new one");
        }
        // Peers outlive a server that is replaced after a failure.
        peer->setParent(this);
        Peer& entry = mPeers[peer];
        entry.quiet.start();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readFrom(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
            readFrom(peer);
            if (auto it = mPeers.find(peer); it != mPeers.end()) {
                if (!it->partial.isEmpty())
                    qWarning() << "Instance channel: a peer left without ending its message";
                mPeers.erase(it);
            }
            peer->deleteLater();
        });
        // Data may have arrived before the signals were connected.
        if (peer->bytesAvailable() > 0)
            readFrom(peer);
    }
}

void IPCSocket::dropPeer(QLocalSocket* peer, const char* why) {
    if (!peer || !mPeers.contains(peer))
        return;
    qWarning().noquote() << "Instance channel: dropped a peer that" << why;
    mPeers.remove(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

void IPCSocket::readFrom(QLocalSocket* peer) {
    auto it = mPeers.find(peer);
    if (it == mPeers.end())
        return;
    const QByteArray arrived = peer->readAll();
    if (arrived.isEmpty())
        return;
    it->quiet.restart();
    it->partial.append(arrived);
    const qsizetype end = it->partial.lastIndexOf('\0');
    if (end >= 0) {
        mComplete.append(it->partial.left(end + 1));
        it->partial.remove(0, end + 1);
    }
    // A message is a short path; a peer piling up more than that without ending it is no later
    // start of this program.
    const bool overflow = it->partial.size() > MaxPending;
    if (overflow)
        dropPeer(peer, "sent too much without ending its message");
    if (end >= 0)
        announce();
}

void IPCSocket::announce() {
    // Handed on from the event loop, never inside the peer's own signal: a receiver may run a nested
    // loop (a question, a page call) in which this peer leaves and is deleted.
    if (mAnnounced)
        return;
    mAnnounced = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mAnnounced = false;
            if (!mComplete.isEmpty())
                emit DataAvailable(this);
        },
        Qt::QueuedConnection);
}

QByteArray IPCSocket::ReadAll() {
    return std::exchange(mComplete, QByteArray());
}

bool IPCSocket::Connect(int timeoutMs) {
    if (!mClient)
        mClient = new QLocalSocket(this);
    if (mClient->state() == QLocalSocket::ConnectedState)
        return true;
    const QString address = Address();
    if (address.isEmpty())
        return false;
    mClient->connectToServer(address);
    return mClient->waitForConnected(timeoutMs);
}

bool IPCSocket::IsConnected() const {
    return mClient && mClient->state() == QLocalSocket::ConnectedState;
}

qint64 IPCSocket::Write(const QByteArray& bytes) {
    if (!IsConnected())
        return -1;
    return mClient->write(bytes);
}

void IPCSocket::Flush() {
    if (mClient)
        mClient->flush();
}

void IPCSocket::Close() {
    if (mClient) {
        if (mClient->state() != QLocalSocket::UnconnectedState) {
            mClient->disconnectFromServer();
            if (mClient->state() != QLocalSocket::UnconnectedState)
                mClient->waitForDisconnected(1000);
        }
        delete mClient;
    }
    mWanted = false;
    mWatch.stop();
    for (auto it = mPeers.cbegin(); it != mPeers.cend(); ++it) {
        it.key()->disconnect(this);
        it.key()->deleteLater();
    }
    mPeers.clear();
    if (mServer) {
        mServer->disconnect(this);
        mServer->close();
        delete mServer;
        mServer = nullptr;
    }
}
