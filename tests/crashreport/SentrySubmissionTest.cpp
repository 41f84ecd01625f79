/*
 * Follows reports from SubmitException to the wire, to the offline folder and back out of it. A
 * local server gives prepared replies in order, and the reply decides what happens: a delivered
 * report leaves the folder, a failed one is stored under its event id, a refused one is set aside,
 * and a 429 pauses all sending. SendOfflineExceptions sends what is stored. Requests run
 * asynchronously on the event loop, so the tests wait for conditions and then compare the server's
 * requests with the files on disk.
 */
#include "EventWait.h"
#include "SentryTestClient.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"

#include "services/EncryptionProvider.h"
#include "services/SettingsProvider.h"
#include "crashreport/SentryController.h"
#include "platform/KnownFolders.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const SentryError Failure(QStringLiteral("IOException"), QStringLiteral("disk gone"), 5,
                          {{QStringLiteral("windowMain::Save"), 4096}});

// Keeps handling events for the given time, so that a request that should not be sent has the
// chance to show up. A plain sleep would leave this thread's events unhandled and prove nothing.
void spin(int msec) {
    QDeadlineTimer deadline(msec);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

bool waitUntil(const std::function<bool()>& condition, int msec = 30000) {
    return EventWait::Until(condition, msec);
}

// Lists files only, so a report moved into the "rejected" subfolder no longer counts as stored.
QStringList storedReports() {
    return QDir(SentryOfflineStore::DefaultFolder()).entryList(QDir::Files);
}

// A stored report is a file named after its event id, without an extension.
QByteArray storedReport(const QString& id) {
    return TestEnvironment::ReadFile(QDir(SentryOfflineStore::DefaultFolder()).filePath(id));
}

// A port on which nothing listens.
class SentrySubmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        ASSERT_TRUE(server.Listen());
    }
    SentryTestServer server;
};

} // namespace

TEST_F(SentrySubmissionTest, StoreRequestOnTheWire) {
    SentryTestClient client(server.DSN());
    client.Options().app_name = QStringLiteral("Zozove_Darozoz");
    client.AddTag(QStringLiteral("once"), QStringLiteral("yes"));
    client.AddExtraKeyValue(QStringLiteral("line"), 3);
    client.SubmitException(Failure, QString(), QStringLiteral("typed"), SentryController::error);
    // The count rises on submission, before any reply has come in.
    EXPECT_EQ(client.errorCount, 1);
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto& request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/42/store/");
    ASSERT_GE(request.headers.size(), 3);
    EXPECT_EQ(request.Header("User-Agent"), "Corvel-Sentry/0.9");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    static const QRegularExpression auth(
        QStringLiteral("^Sentry "
                       "sentry_version=7,sentry_client=Corvel-Sentry/"
                       "0.9,sentry_timestamp=[0-9]{10},sentry_key=[0-9a-f]{32}$"));
    EXPECT_TRUE(auth.match(QString::fromUtf8(request.Header("X-Sentry-Auth"))).hasMatch())
        << request.Header("X-Sentry-Auth").toStdString();
    // The posted document is the event as built, compact, with its member order.
    const auto event = Json::Parse(request.body);
    ASSERT_TRUE(event);
    // Parsing and dumping again gives the same bytes only if the body had no extra white space and
    // its members kept their order.
    EXPECT_EQ(Json::DumpUtf8(*event), request.body);
    EXPECT_EQ((*event)["event_id"], Json::Std(client.lastUUID()));
    EXPECT_EQ((*event)["release"], "Zozove_Darozoz@1.1.1+39");
    EXPECT_EQ((*event)["message"], "typed");
    // The tag tells a report sent at once from one that went through the offline folder.
    EXPECT_EQ((*event)["tags"]["offline"], false);
    EXPECT_EQ((*event)["tags"]["once"], "yes");
    EXPECT_EQ((*event)["extra"]["line"], 3);
    EXPECT_EQ((*event)["exception"][0]["stacktrace"]["frames"].back()["function"], "windowMain::Save");

    // Tags and extra values were for that report only.
    client.SubmitException(Failure, QString(), QString(), SentryController::warning);
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto second = Json::Parse(server.Requests()[1].body);
    EXPECT_FALSE((*second)["tags"].contains("once"));
    EXPECT_FALSE(second->contains("extra"));
    // Still 1 after two reports: a warning is sent but not counted as an error.
    EXPECT_EQ(client.errorCount, 1);
    // A failed report is stored only when its reply is handled, so the folder can be judged only
    // after no request is left.
    EXPECT_TRUE(waitUntil([&] { return client.PendingRequests() == 0; }));
    EXPECT_TRUE(storedReports().isEmpty());
}

TEST_F(SentrySubmissionTest, UndeliveredReportIsStoredMarkedOfflineInAPrivateFolder) {
    // A server error counts as not delivered, which makes the client keep the report.
    server.Enqueue(LocalHttpServer::Reply::Json({}, 500));
    SentryTestClient client(server.DSN());
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    const QString id = client.lastUUID();
    ASSERT_TRUE(waitUntil([&] { return storedReports().contains(id); }));
    const auto stored = Json::Parse(storedReport(id));
    ASSERT_TRUE(stored);
    // The stored copy is marked while the posted one was not, so the tag is changed at the time of
    // storing.
    EXPECT_EQ((*stored)["tags"]["offline"], true);
    EXPECT_EQ(Json::Parse(server.Requests()[0].body).value()["tags"]["offline"], false);
    EXPECT_FALSE(storedReport(id).endsWith('\n'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SentryOfflineStore::DefaultFolder()).constData(), &st), 0);
    // The mask leaves the permission bits only. 0700 gives the owner full access and group and
    // others none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Saved twice: the first content stays.
    client.SaveOfflineException(id, Json::Value{{"other", 1}});
    EXPECT_EQ(Json::Parse(storedReport(id)).value(), *stored);
}

TEST_F(SentrySubmissionTest, ReportSavedBeforeSendingIsDeletedOnceDelivered) {
    SentryTestClient client(server.DSN());
    client.Options().save_before_sending = true;
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    const QString id = client.lastUUID();
    // Looked at right after the submission, because handling the server's reply deletes the file.
    EXPECT_TRUE(storedReports().contains(id));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_TRUE(waitUntil([&] { return storedReports().isEmpty(); }));
}

TEST_F(SentrySubmissionTest, QueueDrainsOneByOneWhenTheServiceComesBack) {
    // Connections to this port fail at first, which fills the folder. The port is used again
    // below, so that the same DSN reaches a working server later.
    const quint16 port = LocalHttpServer::UnusedPort();
    const QString dsn = SentryTestServer::DSN(port);
    QStringList ids;
    {
        // This client is gone before the next one is created, so the reports can only come from
        // disk and not from its memory.
        SentryTestClient offline(dsn);
        for (int i = 0; i < 3; ++i) {
            offline.SubmitException(Failure, QString(), QString(), SentryController::error);
            ids << offline.lastUUID();
        }
        ASSERT_TRUE(waitUntil([&] { return storedReports().size() == 3; }));
    }
    // Files that are not reports stay where they are and are never sent.
    TestEnvironment::WriteFile(
        QDir(SentryOfflineStore::DefaultFolder()).filePath(QString(31, QLatin1Char('a'))), "{}");
    // Names of 31 and 33 characters sit right beside the 32 of an event id, so a check that is off
    // by one would send one of these files.
    TestEnvironment::WriteFile(
        QDir(SentryOfflineStore::DefaultFolder()).filePath(QString(33, QLatin1Char('a'))), "{}");

    SentryTestServer back;
    ASSERT_TRUE(back.Listen(port));
    SentryTestClient client(dsn);
    client.SendOfflineExceptions();
    ASSERT_TRUE(back.WaitForRequests(3, 60000));
    // The two files left are those that are not reports.
    EXPECT_TRUE(waitUntil([&] { return storedReports().size() == 2; }));
    QStringList sent;
    for (const auto& request : back.Requests())
        sent << Json::String(Json::Parse(request.body).value(), "event_id");
    // Both lists are sorted because the order in which the reports go out is not part of this
    // test.
    sent.sort();
    ids.sort();
    EXPECT_EQ(sent, ids);
    // Leaves time for a request too many, for instance for one of the two foreign files, before
    // the count is checked again.
    spin(300);
    EXPECT_EQ(back.Requests().size(), 3);
}

TEST_F(SentrySubmissionTest, DamagedAndRefusedReportsAreSetAsideWithoutStoppingTheQueue) {
    const QDir folder(SentryOfflineStore::DefaultFolder());
    // The test stops here if the store has no folder to offer, since the files below are written
    // there.
    ASSERT_FALSE(SentryOfflineStore(folder.path()).Folder().isEmpty());
    // The name has the proper 32 characters but the content is cut off, so the file is taken for a
    // report and fails only when it is parsed.
    const QString damaged = QString(32, QLatin1Char('d'));
    TestEnvironment::WriteFile(folder.filePath(damaged), "{\"event_id\": ");
    const QStringList ids{QString(32, QLatin1Char('1')), QString(32, QLatin1Char('2')),
                          QString(32, QLatin1Char('3'))};
    for (const QString& id : ids)
        TestEnvironment::WriteFile(folder.filePath(id),
                                   Json::DumpUtf8(Json::Value{{"event_id", Json::Std(id)}}));

    // The replies are used in the order of the requests, so the second report, ids[1], gets the
    // 400. The third must still be sent after it.
    server.Enqueue(LocalHttpServer::Reply::Json({}));
    server.Enqueue(LocalHttpServer::Reply::Json("{\"detail\":\"invalid event\"}", 400));
    server.Enqueue(LocalHttpServer::Reply::Json({}));
    SentryTestClient client(server.DSN());
    client.SendOfflineExceptions();
    ASSERT_TRUE(server.WaitForRequests(3, 60000));
    // The delivered reports are deleted and the refused one is moved, but the damaged file stays
    // in place. It was never posted either: four files lead to three requests.
    EXPECT_TRUE(waitUntil([&] { return storedReports() == QStringList{damaged}; }));
    EXPECT_EQ(folder.entryList({QStringLiteral("rejected")}, QDir::Dirs),
              QStringList{QStringLiteral("rejected")});
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("rejected/") + ids[1])));
    spin(300);
    EXPECT_EQ(server.Requests().size(), 3);
}

TEST_F(SentrySubmissionTest, TooManyRequestsPausesForRetryAfterThenResumes) {
    const QDir folder(SentryOfflineStore::DefaultFolder());
    ASSERT_FALSE(SentryOfflineStore(folder.path()).Folder().isEmpty());
    const QString first = QString(32, QLatin1Char('a')), second = QString(32, QLatin1Char('b'));
    for (const QString& id : {first, second})
        TestEnvironment::WriteFile(folder.filePath(id),
                                   Json::DumpUtf8(Json::Value{{"event_id", Json::Std(id)}}));

    LocalHttpServer::Reply tooMany = LocalHttpServer::Reply::Json({}, 429);
    tooMany.headers.append({QByteArray("Retry-After"), QByteArray("2")});
    server.Enqueue(tooMany);
    SentryTestClient client(server.DSN());
    // The pause runs two seconds from the refusal, which came after the request arrived and
    // before the client shows the pause: bounds that hold however long the machine takes between.
    QDateTime arrived;
    // Only the first arrival is recorded; the later requests leave the time as it is.
    QObject::connect(&server, &LocalHttpServer::RequestReceived, &server, [&arrived] {
        if (arrived.isNull())
            arrived = QDateTime::currentDateTimeUtc();
    });
    client.SendOfflineExceptions();
    ASSERT_TRUE(server.WaitForRequests(1));
    ASSERT_TRUE(waitUntil([&] { return client.pauseUntil.isValid(); }));
    // The refusal came after the arrival, so the pause ends at least 2000 ms after it. Ten
    // milliseconds are allowed here and in the next check.
    EXPECT_GE(arrived.msecsTo(client.pauseUntil), 1990);
    EXPECT_LE(QDateTime::currentDateTimeUtc().msecsTo(client.pauseUntil), 2010);

    // While paused: a new report waits on disk, session updates are dropped.
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    // Checked without waiting: during a pause the report goes to disk within the call itself.
    EXPECT_TRUE(storedReports().contains(client.lastUUID()));
    client.SendSessionInfo(SentryController::ok, 0);
    // Looked at until shortly before the pause ends; a count read while the pause still ran
    // must be the refused request alone.
    const QDateTime pauseEnd = client.pauseUntil;
    while (QDateTime::currentDateTimeUtc().msecsTo(pauseEnd) > 300) {
        // The count is read before the clock. The other way round, the pause could end between the
        // two, and a rightly resumed request would fail the test.
        const qsizetype seen = server.Requests().size();
        if (QDateTime::currentDateTimeUtc() < pauseEnd)
            EXPECT_EQ(seen, 1);
        spin(50);
    }

    // Afterwards every stored report goes, the refused one again.
    ASSERT_TRUE(server.WaitForRequests(4, 30000));
    // Four requests have come in: the refused one, its repeat, the second stored report and the
    // one submitted during the pause.
    EXPECT_GE(arrived.msecsTo(QDateTime::currentDateTimeUtc()), 1990);
    EXPECT_TRUE(waitUntil([&] { return storedReports().isEmpty(); }));
    // Session updates go to the envelope address, so this also shows that the one made during the
    // pause was dropped and not just delayed.
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.target, "/api/42/store/");
}

TEST_F(SentrySubmissionTest, AReportInThePausesLastSecondGoesWhenThePauseEnds) {
    SentryTestClient client(server.DSN());
    // Less than a second is left, which would be zero if counted in whole seconds. The report must
    // neither be sent too early nor be left lying.
    client.pauseUntil = QDateTime::currentDateTimeUtc().addMSecs(600);
    const QDateTime pause = client.pauseUntil;
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    // Submitting during a pause must not lengthen or clear it.
    EXPECT_EQ(client.pauseUntil, pause);
    // Nothing here asks for the stored reports to be sent, so the client has to resume by itself.
    ASSERT_TRUE(server.WaitForRequests(1, 60000));
    EXPECT_TRUE(waitUntil([&] { return storedReports().isEmpty(); }));
}

TEST_F(SentrySubmissionTest, TooManyRequestsWithoutRetryAfterPausesForAMinute) {
    SentryTestClient client(server.DSN());
    // A missing header, one that is no number and a negative number all lead to the same pause of
    // 60 seconds.
    for (const QByteArray& retryAfter : {QByteArray(), QByteArray("soon"), QByteArray("-5")}) {
        // Lifts the pause of the round before. Without this the next update would be dropped, and
        // the wait below would be satisfied by the old time.
        client.pauseUntil = QDateTime();
        LocalHttpServer::Reply reply = LocalHttpServer::Reply::Json({}, 429);
        if (!retryAfter.isEmpty())
            reply.headers.append({"Retry-After", retryAfter});
        server.Enqueue(reply);
        // A refused session update pauses the client just as a refused report does.
        client.SendSessionInfo(SentryController::ok, 0);
        ASSERT_TRUE(waitUntil([&] { return client.pauseUntil.isValid(); })) << retryAfter.toStdString();
        EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(client.pauseUntil), 60, 2);
    }
}

TEST_F(SentrySubmissionTest, SamplingDropsAReportButStillCountsIt) {
    SentryTestClient client(server.DSN());
    client.Options().sample_rate = 0.5;
    // A rate of 0.5 sets the limit at 50: the draw of 51 drops the first report, and 50, exactly
    // on the limit, lets the second one go.
    client.draws = {51, 50};
    client.AddTag(QStringLiteral("t"), 1);
    client.DefineRequest(QStringLiteral("GET"), QStringLiteral("u"), {}, {});
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    EXPECT_EQ(client.errorCount, 1);
    // No identifier was made, so the report was dropped before its event was built.
    EXPECT_TRUE(client.lastUUID().isEmpty());
    // What was set for the dropped report is cleared as if it had been sent; otherwise it would
    // turn up in the next one.
    EXPECT_TRUE(client.tempTags->isEmpty());
    EXPECT_FALSE(client.lastRequest.has_value());
    client.SubmitException(Failure, QString(), QString(), SentryController::fatal);
    // A fatal report counts as an error too.
    EXPECT_EQ(client.errorCount, 2);
    ASSERT_TRUE(server.WaitForRequests(1));
    spin(200);
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(SentrySubmissionTest, SecretsNeverLeaveInReportsBreadcrumbsOrAttachments) {
    const QString key = QStringLiteral("sk-test-6f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const QString endpoint = QStringLiteral("https://llm.internal.example/v1/chat/completions");
    SettingsProvider settings(QString::fromLatin1(KnownFolders::ApplicationIdentifier));
    // Stored as the settings window stores them: encrypted, in Base64.
    auto store = [&settings](const char* setting, const char* name, const QString& value) {
        EncryptionProvider provider(QString::fromLatin1(KnownFolders::ApplicationIdentifier),
                                    QString::fromLatin1(name));
        settings.setValue(QString::fromLatin1(setting),
                          QString::fromLatin1(provider.encryptContent(value.toUtf8()).toBase64()));
    };
    store("AgentKey", "agentKey", key);
    store("AgentEndpoint", "agentEndpoint", endpoint);

    SentryTestClient client(server.DSN());
    client.Options().save_before_sending = true;
    // The function refers to the local settings object, which is declared before the client and
    // therefore outlives it.
    client.setSecretSource([&settings] { return SentrySecretFilter::AgentSecrets(settings); });
    // From here on the secrets are put into each text that can leave: a breadcrumb with its data,
    // an extra value, the error message, the user's text, an attachment and the feedback.
    client.AddBreadcrumb(QStringLiteral("net"), QStringLiteral("POST ") + endpoint, 3,
                         {{QStringLiteral("auth"), QStringLiteral("Bearer ") + key}});
    client.AddExtraKeyValue(QStringLiteral("k"), key);
    client.SubmitException(
        SentryError(QStringLiteral("NetworkException"),
                    QStringLiteral("Connection error: ") + endpoint + QStringLiteral(" key ") + key, 3),
        QString(), QStringLiteral("my key is ") + key, SentryController::error);
    const QString id = client.lastUUID();
    // Read before the delivered post deletes it.
    QByteArrayList everything{storedReport(id)};
    client.SendAttachment(id, QStringLiteral("token=") + key, QStringLiteral("log.txt"),
                          QStringLiteral("text/plain"));
    client.SendUserFeedback(id, {}, {}, QStringLiteral("used ") + key, std::nullopt, {});
    // An empty text would pass the searches below without showing anything, so the stored report
    // has to have been read.
    ASSERT_FALSE(everything[0].isEmpty());
    // One request each for the report, the attachment and the feedback.
    ASSERT_TRUE(server.WaitForRequests(3));

    for (const auto& request : server.Requests())
        everything << request.body;
    for (const QByteArray& text : everything) {
        // The endpoint is searched for by its host alone, so that a partly replaced address is
        // noticed as well.
        EXPECT_FALSE(text.contains(key.toUtf8())) << text.toStdString();
        EXPECT_FALSE(text.contains("llm.internal.example")) << text.toStdString();
    }
    // Only the secret is replaced: the words around it stay, so the report remains useful.
    EXPECT_TRUE(everything[0].contains("Connection error: [Filtered]"));
}

TEST_F(SentrySubmissionTest, QuittingWaitsABoundedTimeAndLeavesTheReportQueued) {
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    SentryTestClient client(SentryTestServer::DSN(silent.serverPort()));
    client.Options().save_before_sending = true;
    client.SubmitException(Failure, QString(), QString(), SentryController::error);
    const QString id = client.lastUUID();
    client.SendSessionInfo(SentryController::abnormal, 0);
    // Submission itself never waits: both requests are still out (the server never answers).
    EXPECT_EQ(client.PendingRequests(), 2);
    QElapsedTimer clock;
    clock.start();
    // The wait ends at its limit: one that ignored it would never end, and the run's own time
    // limit would end the test.
    EXPECT_FALSE(client.WaitForPendingRequests(400));
    // Stays 50 ms below the limit, since a timer may fire a little early.
    EXPECT_GE(clock.elapsed(), 350);
    // The report was saved before sending and is deleted only on delivery, so it is still there
    // for a later attempt.
    EXPECT_TRUE(storedReports().contains(id));
}
