#include "TestEnvironment.h"

#include "platform/IPCSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
class IPCChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("mutex"));
        mServer.setPath(mPath);
        connect();
    }

    void connect() {
        QObject::connect(&mServer, &IPCSocket::DataAvailable, [this](IPCSocket* socket) {
            EXPECT_EQ(socket, &mServer);
            mReceived += socket->ReadAll();
            ++mEvents;
        });
    }

    std::unique_ptr<QLocalSocket> peer() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(mPath);
        EXPECT_TRUE(socket->waitForConnected(10000)) << socket->errorString().toStdString();
        return socket;
    }

    static void send(QLocalSocket& socket, const QByteArray& bytes) {
        socket.write(bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(10000));
    }

    QString mPath;
    IPCSocket mServer;
    QByteArray mReceived;
    int mEvents = 0;
};
} // namespace

TEST_F(IPCChannelTest, AMessageSplitAcrossWritesArrivesWhole) {
    ASSERT_TRUE(mServer.Listen());
    auto socket = peer();
    send(*socket, "load=/home/us");
    // Nothing is handed on before the NUL.
    QTest::qWait(200);
    EXPECT_EQ(mEvents, 0);
    send(*socket, QByteArray("er/a b.md\0fo", 12));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/home/user/a b.md\0", 23), 10000);
    send(*socket, QByteArray("cus=Nil\0", 8));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/home/user/a b.md\0focus=Nil\0", 33), 10000);
}

TEST_F(IPCChannelTest, TwoMessagesInOneWriteAreBothHanded) {
    ASSERT_TRUE(mServer.Listen());
    auto socket = peer();
    send(*socket, QByteArray("load=/a.md\0focus=Nil\0", 21));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/a.md\0focus=Nil\0", 21), 10000);
    EXPECT_EQ(mServer.ReadAll(), QByteArray());
}

// A receiver may wait in a nested loop (a question, a page call) in which the later start that
// sent the message quits: its connection is deleted there, and the receiver's return must not
// land in that connection's own signal.
TEST_F(IPCChannelTest, AReceiverMayWaitWhileThePeerLeavesAndIsDeleted) {
    ASSERT_TRUE(mServer.Listen());
    auto socket = peer();
    bool peerGone = false;
    int handled = 0;
    QObject::connect(&mServer, &IPCSocket::DataAvailable, [&](IPCSocket* server) {
        if (handled++ > 0)
            return;
        QLocalSocket* connection = server->findChild<QLocalSocket*>();
        ASSERT_NE(connection, nullptr);
        QEventLoop loop;
        QObject::connect(connection, &QObject::destroyed, &loop, [&] {
            peerGone = true;
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        socket->disconnectFromServer();
        loop.exec();
    });
    send(*socket, QByteArray("load=/a.md\0", 11));
    QTRY_VERIFY_WITH_TIMEOUT(handled > 0, 10000);
    EXPECT_TRUE(peerGone);
    // The channel goes on: a later peer is heard.
    auto next = peer();
    send(*next, QByteArray("focus=Nil\0", 10));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/a.md\0focus=Nil\0", 21), 10000);
}

TEST_F(IPCChannelTest, ConnectionsAreBufferedApartAndLaterPeersAreAccepted) {
    ASSERT_TRUE(mServer.Listen());
    auto first = peer();
    auto second = peer();
    send(*first, "load=/one");
    send(*second, QByteArray("load=/two\0", 10));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/two\0", 10), 10000);
    send(*first, QByteArray(".md\0", 4));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/two\0load=/one.md\0", 23), 10000);

    // A peer that leaves without ending its message hands nothing on.
    send(*second, "load=/unfinished");
    second->disconnectFromServer();
    first->disconnectFromServer();
    auto third = peer();
    send(*third, QByteArray("focus=Nil\0", 10));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/two\0load=/one.md\0focus=Nil\0", 33), 10000);
}

TEST_F(IPCChannelTest, AStaleSocketFileDoesNotStopListening) {
    // What a crashed listener leaves: a socket file that nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(mPath);
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(mPath));

    ASSERT_TRUE(mServer.Listen());
    auto socket = peer();
    send(*socket, QByteArray("focus=Nil\0", 10));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("focus=Nil\0", 10), 10000);
    // Only the user may connect.
    EXPECT_EQ(QFile::permissions(mPath) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

TEST_F(IPCChannelTest, TheConnectingSideWritesToTheListener) {
    ASSERT_TRUE(mServer.Listen());
    IPCSocket client;
    client.setPath(mPath);
    EXPECT_EQ(client.Write("x"), -1);
    ASSERT_TRUE(client.Connect(10000));
    EXPECT_TRUE(client.IsConnected());
    client.Write(QByteArray("load=/c.md\0", 11));
    client.Flush();
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/c.md\0", 11), 10000);
    client.Close();
    EXPECT_FALSE(client.IsConnected());

    IPCSocket nobody;
    nobody.setPath(QDir(TestEnvironment::Root()).filePath(QStringLiteral("none")));
    EXPECT_FALSE(nobody.Connect(2000));
}

namespace {
// A connection made with the system's own calls, held open without a word: what a stuck or
// hostile local program does. -1 when the system gives no descriptor.
int rawConnection(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(qMin<qsizetype>(native.size(), 107)));
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
}

int openDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}
} // namespace

// 1,200 connections held open used up the descriptors: the server's accept failed, and the server
// closed and removed its socket file for good, so every later start lost its document.
TEST_F(IPCChannelTest, ListensAgainAfterTheDescriptorsRanOut) {
    ASSERT_TRUE(mServer.Listen());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(openDescriptors() + 150);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    QList<int> held;
    for (int i = 0; i < 1200; ++i) {
        const int fd = rawConnection(mServer.Address());
        if (fd >= 0)
            held << fd;
        QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    for (const int fd : std::as_const(held))
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QTRY_VERIFY_WITH_TIMEOUT(mServer.IsListening() && QFile::exists(mServer.Address()), 10000);
    auto socket = peer();
    send(*socket, QByteArray("load=/after.md\0", 15));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/after.md\0", 15), 10000);
}

TEST_F(IPCChannelTest, ListensAgainWhenItsSocketFileIsRemoved) {
    ASSERT_TRUE(mServer.Listen());
    ASSERT_TRUE(QFile::remove(mServer.Address()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mServer.Address()), 10000);
    auto socket = peer();
    send(*socket, QByteArray("focus=Nil\0", 10));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("focus=Nil\0", 10), 10000);
}

// Peers that never end a message, or never say anything, are dropped; the channel stays usable
// and holds a bounded number of connections.
TEST_F(IPCChannelTest, DropsPeersThatFloodOrStaySilent) {
    mServer.setIdleTimeout(400);
    ASSERT_TRUE(mServer.Listen());
    auto flood = peer();
    flood->write(QByteArray(IPCSocket::MaxPending + 4096, 'x'));
    auto silent = peer();
    QTRY_COMPARE_WITH_TIMEOUT(flood->state(), QLocalSocket::UnconnectedState, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QLocalSocket::UnconnectedState, 10000);

    mServer.setIdleTimeout(60000);
    QList<int> held;
    for (int i = 0; i < IPCSocket::MaxPeers + 20; ++i)
        held << rawConnection(mServer.Address());
    QTest::qWait(300);
    EXPECT_LE(mServer.findChildren<QLocalSocket*>().size(), IPCSocket::MaxPeers);
    auto socket = peer();
    send(*socket, QByteArray("load=/late.md\0", 14));
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/late.md\0", 14), 10000);
    for (const int fd : std::as_const(held))
        ::close(fd);
}

// An application-data path too long for a socket address (an 88-character XDG_CONFIG_HOME) made
// listening fail; the channel now stands under the runtime folder, where a later start with the
// same path finds it.
TEST_F(IPCChannelTest, ALongPathListensUnderTheRuntimeFolder) {
    const QString longPath =
        QDir(TestEnvironment::Root())
            .filePath(QString(88, u'c') + QStringLiteral("/com.tarveshdarevirazuruza.quendrel/mutex"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(longPath).path()));
    IPCSocket server;
    server.setPath(longPath);
    QByteArray received;
    QObject::connect(&server, &IPCSocket::DataAvailable,
                     [&received](IPCSocket* s) { received += s->ReadAll(); });
    ASSERT_TRUE(server.Listen());
    EXPECT_TRUE(server.Address().startsWith(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + u'/'))
        << server.Address().toStdString();

    IPCSocket later;
    later.setPath(longPath);
    EXPECT_EQ(later.Address(), server.Address());
    ASSERT_TRUE(later.Connect(10000));
    later.Write(QByteArray("load=/long.md\0", 14));
    later.Flush();
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("load=/long.md\0", 14), 10000);

    // Another application-data folder has a channel of its own.
    IPCSocket other;
    other.setPath(longPath + QStringLiteral("2"));
    EXPECT_NE(other.Address(), server.Address());
}
