/*
 * Runs URLConnection against an HTTP server in the same process and checks both what reaches the
 * server and what the connection reports. A typical test prepares a reply, attaches an Outcomes
 * recorder, sends, and lets the event loop run until the expected number of outcomes has arrived;
 * the server's recorded requests then show what was transmitted. Replies have to be prepared
 * before the send they answer. An asynchronous request ends in one content, error or file event,
 * while SendSync returns the body or throws NetworkException.
 */
#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include "platform/URLConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Every event of one connection, in the order raised.
struct Outcomes {
    struct Content {
        QString url;
        int status = 0;
        QByteArray body;
    };
    QList<Content> contents;
    QList<NetworkException> errors;
    QList<QPair<int, QString>> files;
    // Running totals of bytes received, not the size of each step, so the last entry of a finished
    // download equals its full length.
    QList<qint64> progress;
    bool raisedDuringSend = false;

    // The handlers hold a pointer to this recorder, so it must stay where it was built and not be
    // copied or moved while the connection can still raise events. The connection is also the
    // context object, which makes Qt drop the handlers along with it.
    explicit Outcomes(URLConnection& connection) {
        QObject::connect(&connection, &URLConnection::ContentReceived, &connection,
                         [this](URLConnection*, const QString& url, int status, const QByteArray& body) {
                             contents.append({url, status, body});
                         });
        QObject::connect(&connection, &URLConnection::Error, &connection,
                         [this](URLConnection*, const NetworkException& e) { errors.append(e); });
        QObject::connect(&connection, &URLConnection::FileReceived, &connection,
                         [this](URLConnection*, const QString&, int status, const QString& path) {
                             files.append({status, path});
                         });
        QObject::connect(&connection, &URLConnection::ReceivingProgress, &connection,
                         [this](URLConnection*, qint64 received, qint64) { progress.append(received); });
    }
    // Counts the events that end a request. Progress is left out because one download may report
    // it several times, and the tests wait for this number to grow by exactly one per send.
    int Count() const { return contents.size() + errors.size() + files.size(); }
};

} // namespace

TEST(URLConnectionTest, SendsTheRequestAsSetAndReportsEveryStatusAsContent) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    URLConnection connection;
    Outcomes outcomes(connection);

    // Set and then cleared, so that its absence from the request further down shows that clearing
    // works.
    connection.SetRequestHeader(QStringLiteral("X-Stale"), QStringLiteral("old"));
    connection.ClearRequestHeaders();
    connection.SetRequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer first"));
    // Header names are matched without regard to letter case: this replaces the value set one line
    // earlier, and the server must see a single Authorization header holding "Bearer second".
    connection.SetRequestHeader(QStringLiteral("authorization"), QStringLiteral("Bearer second"));
    connection.SetRequestHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    // The two escaped bytes are one character in UTF-8, so the body is 19 characters but 20 bytes.
    // Content-Length has to be 20; a count of characters would cut off the closing brace.
    const QByteArray body = QByteArray("{\"a\":\"\xC3\xA9\",\"b\":[1,2]}");
    connection.SetRequestContent(body, QStringLiteral("text/plain"));

    struct Case {
        int status;
        QByteArray body;
    };
    const QList<Case> cases = {
        {200, "ok"}, {201, "made"}, {401, "{\"error\":\"no\"}"}, {404, ""}, {500, "boom"}};
    // Headers and body are set once before the loop and stay in force from one send to the next.
    // The connection is reused as well, so its status and response headers must be replaced by
    // each new reply.
    for (const Case& c : cases) {
        server.Enqueue(LocalHttpServer::Reply::Text(c.body, c.status));
        const int before = outcomes.Count();
        connection.Send(QStringLiteral("POST"), server.Url(QStringLiteral("/v1/chat?x=1")), 10);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), before + 1, 10000);
        // No error or file may have been recorded so far, so the contents alone must account for
        // the whole count. A 500 reported as an error would satisfy the wait above but fail here.
        ASSERT_EQ(outcomes.contents.size(), before + 1) << "status " << c.status;
        EXPECT_EQ(outcomes.contents.last().status, c.status);
        EXPECT_EQ(outcomes.contents.last().body, c.body);
        EXPECT_EQ(outcomes.contents.last().url, server.Url(QStringLiteral("/v1/chat?x=1")));
        EXPECT_EQ(connection.HTTPStatusCode(), c.status);
        EXPECT_EQ(connection.ResponseHeader(QStringLiteral("content-type")), QStringLiteral("text/plain"));
    }

    // One request per send: an error status such as 401 or 500 must not cause the request to be
    // repeated.
    ASSERT_EQ(server.Requests().size(), cases.size());
    const LocalHttpServer::Request& request = server.Requests().first();
    EXPECT_EQ(request.line, QByteArray("POST /v1/chat?x=1 HTTP/1.1"));
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.HeaderCount("Authorization"), 1);
    EXPECT_EQ(request.Header("Authorization"), QByteArray("Bearer second"));
    EXPECT_EQ(request.HeaderCount("Content-Type"), 1) << "an explicit header wins over the media type";
    EXPECT_EQ(request.Header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.HeaderCount("X-Stale"), 0);
    EXPECT_EQ(request.Header("Content-Length"), QByteArray::number(body.size()));
    // The body must follow the blank line after the headers directly, with nothing added behind
    // it.
    EXPECT_TRUE(request.raw.endsWith("\r\n\r\n" + body));
}

TEST(URLConnectionTest, RedirectsAreFollowedOnlyWhenSwitchedOn) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    URLConnection connection;
    Outcomes outcomes(connection);
    LocalHttpServer::Reply moved = LocalHttpServer::Reply::Text("moved", 302);
    moved.headers.append({"Location", server.Url(QStringLiteral("/elsewhere")).toUtf8()});

    server.Enqueue(moved);
    connection.Send(QStringLiteral("GET"), server.Url(QStringLiteral("/start")), 10);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 10000);
    ASSERT_EQ(outcomes.contents.size(), 1);
    EXPECT_EQ(outcomes.contents[0].status, 302);
    // Gives a redirect followed by mistake time to reach the server; without the pause the count
    // could be checked too early and pass.
    QTest::qWait(200);
    EXPECT_EQ(server.Requests().size(), 1) << "the redirect was followed";

    // Now the 302 itself is not reported. The send costs two requests but yields one outcome, the
    // final 200, which brings the server's total to 1 + 2 = 3 and puts "/elsewhere" at index 2.
    connection.setFollowRedirects(true);
    server.Enqueue(moved);
    server.Enqueue(LocalHttpServer::Reply::Text("there"));
    connection.Send(QStringLiteral("GET"), server.Url(QStringLiteral("/start")), 10);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 2, 10000);
    ASSERT_EQ(outcomes.contents.size(), 2);
    EXPECT_EQ(outcomes.contents[1].status, 200);
    EXPECT_EQ(outcomes.contents[1].body, QByteArray("there"));
    ASSERT_EQ(server.Requests().size(), 3);
    EXPECT_EQ(server.Requests()[2].target, QByteArray("/elsewhere"));
}

TEST(URLConnectionTest, RequestsWithoutAStatusEndAsErrors) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());

    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
        // Limit in bytes. The case that exceeds it sends 5000 against 4096; the others allow 1 <<
        // 20, far more than their replies need, so the limit plays no part in them.
        qint64 maximumBody;
        int timeoutSeconds;
        int errorNumber;
    };
    LocalHttpServer::Reply dropped;
    dropped.closeWithoutReply = true;
    LocalHttpServer::Reply cutOff = LocalHttpServer::Reply::Text("only half of it");
    cutOff.truncateBody = true;
    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Text("late");
    // The reply comes after 4 seconds and the case using it allows 1, so the time-out must strike
    // first.
    slow.delayMs = 4000;
    const QList<Case> cases = {
        {"closed without a reply", dropped, 1 << 20, 10, URLConnection::TransportFailed},
        {"body cut off", cutOff, 1 << 20, 10, URLConnection::TransportFailed},
        {"body over the limit", LocalHttpServer::Reply::Text(QByteArray(5000, 'x')), 4096, 10,
         URLConnection::BodyTooLarge},
        {"time-out", slow, 1 << 20, 1, URLConnection::TimedOut},
    };
    for (const Case& c : cases) {
        URLConnection connection;
        Outcomes outcomes(connection);
        connection.setMaximumBodySize(c.maximumBody);
        server.setDefaultReply(c.reply); // a retry meets the same reply
        connection.Send(QStringLiteral("GET"), server.Url(), c.timeoutSeconds);
        // The wait asks for exactly one outcome, so a retry made inside the connection must not
        // surface as an error of its own.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 10000);
        ASSERT_EQ(outcomes.errors.size(), 1) << c.name;
        EXPECT_EQ(outcomes.errors[0].ErrorNumber(), c.errorNumber) << c.name;
        EXPECT_FALSE(outcomes.errors[0].Message().isEmpty()) << c.name;
        // The connection must be idle again once its error has been reported, ready for another
        // send.
        EXPECT_FALSE(connection.IsBusy()) << c.name;
    }

    // Nothing listens at this address, so the connection attempt itself fails. It is reported with
    // the same number as a connection closed without a reply.
    URLConnection refused;
    Outcomes outcomes(refused);
    refused.Send(QStringLiteral("GET"), LocalHttpServer::UnusedUrl(), 10);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 10000);
    ASSERT_EQ(outcomes.errors.size(), 1);
    EXPECT_EQ(outcomes.errors[0].ErrorNumber(), URLConnection::TransportFailed);
}

TEST(URLConnectionTest, UnsafeAddressesAndHeadersAreRefusedAfterSendReturnsAndNothingGoesOut) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    const QString port = QString::number(server.Port());
    // In turn: a null string, blanks only, an address without a scheme, two schemes other than
    // http and https, a scheme without a host, and plain text.
    const QStringList refused = {QString(),
                                 QStringLiteral("   "),
                                 QStringLiteral("127.0.0.1:") + port,
                                 QStringLiteral("ftp://127.0.0.1:") + port + QStringLiteral("/"),
                                 QStringLiteral("file:///etc/passwd"),
                                 QStringLiteral("http://"),
                                 QStringLiteral("not a url at all")};
    for (const QString& url : refused) {
        EXPECT_FALSE(URLConnection::IsWebURL(url)) << url.toStdString();
        URLConnection connection;
        Outcomes outcomes(connection);
        connection.Send(QStringLiteral("POST"), url, 5);
        // The event loop has not run since Send, so a count above zero would mean the error was
        // raised from within the call. Callers may rely on Send returning before they hear of a
        // refusal.
        EXPECT_EQ(outcomes.Count(), 0) << "raised inside Send: " << url.toStdString();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 5000);
        ASSERT_EQ(outcomes.errors.size(), 1);
        EXPECT_EQ(outcomes.errors[0].ErrorNumber(), URLConnection::InvalidURL);
        // With no event to wait for, the synchronous form throws the refusal to its caller.
        EXPECT_THROW(connection.SendSync(QStringLiteral("GET"), url, 5), NetworkException);
    }
    // Sent as given, a line break in a header would start a header of its own.
    const QList<QPair<QString, QString>> badHeaders = {
        {QStringLiteral("X-A"), QStringLiteral("a\r\nX-Injected: 1")},
        {QStringLiteral("X-A"), QStringLiteral("a\nb")},
        {QStringLiteral("X-A"), QString::fromLatin1("a\0b", 3)},
        {QStringLiteral("X-A\r\nX-B"), QStringLiteral("v")},
        {QStringLiteral("X-A: b"), QStringLiteral("v")},
    };
    // Both parts are checked: a line break or NUL in the value, and a line break or colon in the
    // name. The NUL case passes its length, 3, because the literal would otherwise end after the
    // first letter.
    for (const auto& [name, value] : badHeaders) {
        URLConnection connection;
        Outcomes outcomes(connection);
        // A bad header is accepted here without an exception; the refusal comes with the send, as
        // InvalidHeader.
        connection.SetRequestHeader(name, value);
        connection.Send(QStringLiteral("GET"), server.Url(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 5000);
        ASSERT_EQ(outcomes.errors.size(), 1);
        EXPECT_EQ(outcomes.errors[0].ErrorNumber(), URLConnection::InvalidHeader);
        // The message must not repeat the header's value, since values such as Authorization carry
        // credentials and error texts tend to end up in logs or on screen.
        EXPECT_FALSE(outcomes.errors[0].Message().contains(QStringLiteral("Injected")));
        EXPECT_THROW(connection.SendSync(QStringLiteral("GET"), server.Url(), 5), NetworkException);
    }
    EXPECT_TRUE(URLConnection::IsWebURL(server.Url()));
    // The scheme is accepted in capitals too. Names under .invalid never resolve, so the answer
    // has to come from the text of the address alone.
    EXPECT_TRUE(URLConnection::IsWebURL(QStringLiteral("HTTPS://example.invalid/v1/chat/completions")));
    // Leaves time for a stray connection to arrive. The zero below then covers both loops: neither
    // the refused addresses nor the refused headers opened a connection.
    QTest::qWait(100);
    EXPECT_EQ(server.ConnectionCount(), 0);

    // A refusal still queued is dropped with the request it belonged to.
    URLConnection connection;
    Outcomes outcomes(connection);
    connection.Send(QStringLiteral("GET"), QStringLiteral("ftp://x/"), 5);
    // Called before the event loop gets a turn, so the refusal is still waiting to be delivered at
    // this point.
    connection.Disconnect();
    QTest::qWait(100);
    EXPECT_EQ(outcomes.Count(), 0);
}

TEST(URLConnectionTest, DisconnectDropsTheRequestSoNoLateEventFollows) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    URLConnection connection;
    Outcomes outcomes(connection);
    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Text("late");
    slow.delayMs = 300;
    server.Enqueue(slow);
    connection.Send(QStringLiteral("GET"), server.Url(), 1);
    // Makes sure the request is really under way. Disconnecting earlier would only show that an
    // unsent request can be dropped.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_TRUE(connection.IsBusy());
    connection.Disconnect();
    EXPECT_FALSE(connection.IsBusy());
    // The reply is due after 300 ms and the time-out after 1 second, so 1.5 seconds leaves room
    // for either to show up as a late event.
    QTest::qWait(1500); // past the reply and past the time-out
    EXPECT_EQ(outcomes.Count(), 0);

    // A new Send drops the one before it the same way.
    LocalHttpServer::Reply first = LocalHttpServer::Reply::Text("first");
    first.delayMs = 300;
    server.Enqueue(first);
    server.Enqueue(LocalHttpServer::Reply::Text("second"));
    connection.Send(QStringLiteral("GET"), server.Url(QStringLiteral("/1")), 5);
    // The number is the server's total, counting the request dropped above, so 2 means that "/1"
    // has arrived. Its reply is held back for 300 ms, which leaves the next Send time to overtake
    // it.
    ASSERT_TRUE(server.WaitForRequests(2));
    connection.Send(QStringLiteral("GET"), server.Url(QStringLiteral("/2")), 5);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 5000);
    // Waits beyond the delay of the first reply; if that were still delivered, there would be a
    // second entry in the contents.
    QTest::qWait(500);
    ASSERT_EQ(outcomes.contents.size(), 1);
    EXPECT_EQ(outcomes.contents[0].body, QByteArray("second"));
}

TEST(URLConnectionTest, SendSyncReturnsTheBodyOrRaises) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    URLConnection connection;
    server.Enqueue(LocalHttpServer::Reply::Text("not here", 404));
    // A reply to HEAD carries no body, so the result is empty even though the prepared reply has
    // text. The 404 does not throw: as with Send, a status is an answer, and the caller has to
    // look at HTTPStatusCode.
    EXPECT_EQ(connection.SendSync(QStringLiteral("HEAD"), server.Url(QStringLiteral("/feed")), 5),
              QByteArray());
    EXPECT_EQ(connection.HTTPStatusCode(), 404);
    server.Enqueue(LocalHttpServer::Reply::Text("body"));
    EXPECT_EQ(connection.SendSync(QStringLiteral("GET"), server.Url(QStringLiteral("/feed")), 5),
              QByteArray("body"));
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Requests()[0].line, QByteArray("HEAD /feed HTTP/1.1"));

    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Text("late");
    slow.delayMs = 3000;
    server.Enqueue(slow);
    try {
        // The reply is held for 3 seconds against a limit of 1, so returning at all would be
        // wrong, and FAIL catches that.
        connection.SendSync(QStringLiteral("GET"), server.Url(), 1);
        FAIL() << "no exception";
    } catch (const NetworkException& e) {
        EXPECT_EQ(e.ErrorNumber(), URLConnection::TimedOut);
    }
    EXPECT_THROW(connection.SendSync(QStringLiteral("GET"), LocalHttpServer::UnusedUrl(), 5),
                 NetworkException);
}

// The program quitting ends every wait, SendSync's too: that is no answer of the server, however
// empty the body looks.
TEST(URLConnectionTest, SendSyncCutShortByQuittingRaisesInterrupted) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Text("late");
    // Neither the reply after 30 seconds nor the time-out after 60 can end the wait first, which
    // leaves quitting as the only cause.
    slow.delayMs = 30000;
    server.Enqueue(slow);
    // Quits once the request has arrived, when SendSync is already waiting for the answer.
    // QCoreApplication::exit ends the nested event loops along with the main one.
    QObject::connect(&server, &LocalHttpServer::RequestReceived, [] { QCoreApplication::exit(0); });
    URLConnection connection;
    // Tells three endings apart: no value means SendSync never came back, 0 means it returned
    // normally, and anything else is the number of the exception it threw.
    std::optional<int> errorNumber;
    // Put off until exec is running, because exit has no effect without a running main loop. The
    // call to SendSync thus waits inside exec, as it would in the live program.
    QTimer::singleShot(0, [&] {
        try {
            connection.SendSync(QStringLiteral("GET"), server.Url(), 60);
            errorNumber = 0;
        } catch (const NetworkException& e) {
            errorNumber = e.ErrorNumber();
        }
    });
    QCoreApplication::exec();
    ASSERT_TRUE(errorNumber.has_value());
    EXPECT_EQ(*errorNumber, URLConnection::Interrupted);
}

TEST(URLConnectionTest, DownloadsReplaceTheFileOnlyWhenComplete) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("setup.bin"));
    // Known content to compare with: after each failed attempt the file must still hold exactly
    // these bytes.
    TestEnvironment::WriteFile(path, "the earlier download");
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    URLConnection connection;
    Outcomes outcomes(connection);

    LocalHttpServer::Reply cutOff = LocalHttpServer::Reply::Text(QByteArray(20000, 'y'));
    cutOff.truncateBody = true;
    LocalHttpServer::Reply dropped;
    dropped.closeWithoutReply = true;
    for (const auto& failing : {cutOff, dropped}) {
        server.setDefaultReply(failing); // a retry meets the same reply
        const int before = outcomes.Count();
        connection.SendToFile(QStringLiteral("GET"), server.Url(QStringLiteral("/setup.bin")), path, 5);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), before + 1, 10000);
        // Only failures have happened up to now, so the errors must make up the whole count, and a
        // partial download must not be reported as a file.
        EXPECT_EQ(outcomes.errors.size(), before + 1);
        EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("the earlier download"));
    }

    // Dropped midway by the caller: the file stays as well.
    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Text("never");
    slow.delayMs = 2000;
    server.setDefaultReply(slow);
    // Taken as a base because the failing sends may have been retried, so the number of requests
    // so far is not fixed.
    const int sent = static_cast<int>(server.Requests().size());
    connection.SendToFile(QStringLiteral("GET"), server.Url(), path, 5);
    ASSERT_TRUE(server.WaitForRequests(sent + 1));
    connection.Disconnect();
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("the earlier download"));

    const QByteArray content(300000, 'z');
    server.setDefaultReply(LocalHttpServer::Reply::Text(content));
    connection.SendToFile(QStringLiteral("GET"), server.Url(), path, 10);
    // This is the first file event of the whole test, so the wait also confirms that none of the
    // earlier attempts reported one.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.files.size(), 1, 10000);
    EXPECT_EQ(outcomes.files[0].first, 200);
    EXPECT_EQ(outcomes.files[0].second, path);
    EXPECT_EQ(TestEnvironment::ReadFile(path), content);
    ASSERT_FALSE(outcomes.progress.isEmpty());
    // The last progress report must give the full 300000 bytes.
    EXPECT_EQ(outcomes.progress.last(), content.size());
    // The folder may hold the target and nothing else, after two failures, one dropped download
    // and one success, so each of these endings has to remove whatever it wrote on the side.
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("setup.bin")})
        << "a temporary was left";

    // A target whose folder does not exist is thrown straight from the call, unlike network
    // failures, which arrive later as events.
    EXPECT_THROW(connection.SendToFile(QStringLiteral("GET"), server.Url(),
                                       QDir(root).filePath(QStringLiteral("missing/folder/x.bin")), 5),
                 NetworkException);
}

TEST(URLConnectionTest, AServerWhoseCertificateDoesNotCheckOutGetsNoRequest) {
    QSslCertificate certificate;
    QSslKey key;
    // The certificate is made with an outside command, so a machine without it skips the test and
    // does not fail it.
    if (!LocalHttpServer::MakeSelfSignedCertificate(certificate, key))
        GTEST_SKIP() << "the openssl command is not available";
    LocalHttpServer server;
    ASSERT_TRUE(server.ListenTls(certificate, key));

    URLConnection connection;
    Outcomes outcomes(connection);
    // Header and body stand for what must not leak: the handshake has to fail before either is
    // written, so the server may count a connection but no request.
    connection.SetRequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer secret"));
    connection.SetRequestContent("{}", QStringLiteral("application/json"));
    connection.Send(QStringLiteral("POST"), server.Url(QStringLiteral("/v1/chat/completions")), 10);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.Count(), 1, 10000);
    ASSERT_EQ(outcomes.errors.size(), 1);
    EXPECT_EQ(outcomes.errors[0].ErrorNumber(), URLConnection::TransportFailed);
    EXPECT_TRUE(server.Requests().isEmpty()) << "the key went to an unchecked server";
    EXPECT_GE(server.ConnectionCount(), 1) << "the refusal must come from the handshake";

    // The same server once its certificate is trusted: the refusal above was the certificate's.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate);
    // The default configuration applies to the whole process. It is changed before the second
    // connection is created, so that its handshake already finds the certificate among the
    // authorities.
    QSslConfiguration::setDefaultConfiguration(trusting);
    server.Enqueue(LocalHttpServer::Reply::Json("{}"));
    URLConnection trusted;
    Outcomes trustedOutcomes(trusted);
    trusted.Send(QStringLiteral("GET"), server.Url(), 10);
    QTRY_COMPARE_WITH_TIMEOUT(trustedOutcomes.Count(), 1, 10000);
    // Restored before the assertion below, because a failing ASSERT leaves the test at once and
    // later tests would then go on accepting this certificate.
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_EQ(trustedOutcomes.contents.size(), 1)
        << (trustedOutcomes.errors.isEmpty() ? "" : trustedOutcomes.errors[0].Message().toStdString());
    EXPECT_EQ(trustedOutcomes.contents[0].status, 200);
}
