#include "platform/IPCSocket.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <utility>

IPCSocket::IPCSocket(QObject* parent) : QObject(parent) {}

IPCSocket::~IPCSocket() {
    Close();
}

bool IPCSocket::Listen() {
    if (mServer)
        return mServer->isListening();
    // The caller holds the single-instance mutex, so a socket file still standing here belongs to
    // no live listener: it is what a crashed instance left behind.
    if (QFileInfo(mPath).exists() && !QLocalServer::removeServer(mPath))
        qWarning().noquote() << "Cannot remove the old instance channel" << mPath;
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &IPCSocket::acceptConnections);
    if (!mServer->listen(mPath)) {
        qWarning().noquote() << "The instance channel cannot listen at" << mPath << ":"
                             << mServer->errorString();
        return false;
    }
    return true;
}

bool IPCSocket::IsListening() const {
    return mServer && mServer->isListening();
}

void IPCSocket::acceptConnections() {
    while (QLocalSocket* peer = mServer->nextPendingConnection()) {
        mPartial.insert(peer, QByteArray());
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readFrom(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
            readFrom(peer);
            if (!mPartial.value(peer).isEmpty())
                qWarning() << "Instance channel: a peer left without ending its message";
            mPartial.remove(peer);
            peer->deleteLater();
        });
        // Data may have arrived before the signals were connected.
        if (peer->bytesAvailable() > 0)
            readFrom(peer);
    }
}

void IPCSocket::readFrom(QLocalSocket* peer) {
    auto it = mPartial.find(peer);
    if (it == mPartial.end())
        return;
    it->append(peer->readAll());
    const qsizetype end = it->lastIndexOf('\0');
    if (end < 0)
        return;
    mComplete.append(it->left(end + 1));
    it->remove(0, end + 1);
    emit DataAvailable(this);
}

QByteArray IPCSocket::ReadAll() {
    return std::exchange(mComplete, QByteArray());
}

bool IPCSocket::Connect(int timeoutMs) {
    if (!mClient)
        mClient = new QLocalSocket(this);
    if (mClient->state() == QLocalSocket::ConnectedState)
        return true;
    mClient->connectToServer(mPath);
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
    for (QLocalSocket* peer : mPartial.keys())
        peer->disconnect(this);
    mPartial.clear();
    if (mServer) {
        mServer->close();
        delete mServer;
        mServer = nullptr;
    }
}
