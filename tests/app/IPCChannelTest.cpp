/*
 * Exercises IPCSocket over real local sockets: plain QLocalSocket peers write bytes cut at awkward
 * places, and the fixture gathers what the listener hands on. Messages end with a NUL, and the
 * expected values keep those NULs. Delivery needs the event loop, so the tests wait with
 * QTRY_COMPARE_WITH_TIMEOUT instead of comparing at once.
 */
#include "TestEnvironment.h"

#include "platform/IPCSocket.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
class IPCChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("mutex"));
        // Only the path is set here. Each test calls Listen() itself, because the stale file test
        // must first put something at that path.
        mServer.setPath(mPath);
        connect();
    }

    void connect() {
        QObject::connect(&mServer, &IPCSocket::DataAvailable, [this](IPCSocket* socket) {
            EXPECT_EQ(socket, &mServer);
            // Bytes are appended and never cleared, so later expectations in a test contain the
            // earlier messages too.
            mReceived += socket->ReadAll();
            ++mEvents;
        });
    }

    std::unique_ptr<QLocalSocket> peer() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(mPath);
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a pointer does not allow.
        EXPECT_TRUE(socket->waitForConnected(10000)) << socket->errorString().toStdString();
        return socket;
    }

    static void send(QLocalSocket& socket, const QByteArray& bytes) {
        socket.write(bytes);
        // Waiting pushes the bytes out before the next send, which keeps the writes apart. A
        // failed ASSERT leaves only this helper, not the test calling it.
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
    // A plain literal converts to a QByteArray without its closing NUL, so this message is left
    // open.
    send(*socket, "load=/home/us");
    // Nothing is handed on before the NUL.
    QTest::qWait(200);
    EXPECT_EQ(mEvents, 0);
    // The length is given because conversion from a plain literal would stop at the first NUL. The
    // 12 bytes are 9 to finish the path, the NUL, and 2 that begin the next message.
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
    // The handler has already taken both messages, so nothing is left to read.
    EXPECT_EQ(mServer.ReadAll(), QByteArray());
}

TEST_F(IPCChannelTest, ConnectionsAreBufferedApartAndLaterPeersAreAccepted) {
    ASSERT_TRUE(mServer.Listen());
    auto first = peer();
    auto second = peer();
    // Left open while the other peer sends a whole message; with one shared buffer the two texts
    // would run together.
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
    // The total is 23 + 10 bytes, which proves that the unfinished text neither surfaced nor got
    // in front of this message.
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/two\0load=/one.md\0focus=Nil\0", 33), 10000);
}

TEST_F(IPCChannelTest, AStaleSocketFileDoesNotStopListening) {
    // What a crashed listener leaves: a socket file that nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(mPath);
    // Strictly less leaves room for a zero after the path, which the zero-initialised address
    // supplies.
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // Closing the descriptor does not remove the file that bind created, and the test depends on
    // that.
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
    // Writing before Connect must report -1.
    EXPECT_EQ(client.Write("x"), -1);
    ASSERT_TRUE(client.Connect(10000));
    EXPECT_TRUE(client.IsConnected());
    client.Write(QByteArray("load=/c.md\0", 11));
    client.Flush();
    QTRY_COMPARE_WITH_TIMEOUT(mReceived, QByteArray("load=/c.md\0", 11), 10000);
    client.Close();
    EXPECT_FALSE(client.IsConnected());

    IPCSocket nobody;
    // No listener uses this name, so Connect has to return false.
    nobody.setPath(QDir(TestEnvironment::Root()).filePath(QStringLiteral("none")));
    EXPECT_FALSE(nobody.Connect(2000));
}
