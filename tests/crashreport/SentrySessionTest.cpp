/*
 * Sends session updates to a local server and checks the envelopes that arrive. SendSessionInfo
 * opens a session if none is running, continues a running one under the same sid, and closes it
 * when the status is final; TerminateSession closes it as "exited". The tests follow the client's
 * sessionID, sessionStartTime and errorCount through these steps and compare them with the
 * documents received. Requests are looked up by their position since the server was last cleared,
 * so the order of the calls matters.
 */
#include "SentryTestClient.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class SentrySessionTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a
    // listening server.
    void SetUp() override {
        TestEnvironment::Reset();
        ASSERT_TRUE(server.Listen());
    }

    // The session document of request i, after checking its envelope frame.
    Json::Value session(int i) {
        // The index starts at zero, so request i is there once i + 1 requests have arrived.
        EXPECT_TRUE(server.WaitForRequests(i + 1));
        // If the request never came, value() gives an empty one, and the checks below fail instead
        // of reading past the end.
        const auto& request = server.Requests().value(i);
        EXPECT_EQ(request.target, "/api/42/envelope/");
        EXPECT_EQ(request.Header("Content-Type"), "application/x-sentry-envelope");
        EXPECT_EQ(request.Header("User-Agent"), "Corvel-Sentry/0.9");
        // The envelope has three lines: an empty envelope header, the item header with the type,
        // and the session document. No line break follows the document.
        const QByteArray prefix = "{}\n{\"type\":\"session\"}\n";
        EXPECT_TRUE(request.body.startsWith(prefix)) << request.body.toStdString();
        EXPECT_TRUE(request.body.endsWith('}'));
        const auto document = Json::Parse(request.body.mid(prefix.size()));
        EXPECT_TRUE(document);
        // A document that could not be parsed has already failed the check above; the empty value
        // lets the helper return all the same.
        return document.value_or(Json::Value());
    }

    // Belongs to the fixture, so it outlives the clients, which are locals of the test bodies.
    SentryTestServer server;
};

std::vector<std::string> keys(const Json::Value& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

} // namespace

TEST_F(SentrySessionTest, AbnormalEndAfterAReportStartsAndEndsInOneEnvelope) {
    SentryTestClient client(server.DSN());
    client.Options().app_name = QStringLiteral("Zozove_Darozoz");
    client.Options().save_before_sending = true;
    client.SubmitException(SentryError(), QString(), QString(), SentryController::error);
    ASSERT_TRUE(server.WaitForRequests(1));
    // Drops the report's own request, so that session(0) finds the envelope sent next.
    server.ClearRequests();
    client.SendSessionInfo(SentryController::abnormal, 0);
    const Json::Value document = session(0);
    // No session was running, so this single document both opens it (init, started) and closes it
    // (abnormal). It has no duration, and the one error comes from the report submitted above.
    EXPECT_EQ(keys(document),
              (std::vector<std::string>{"sid", "init", "started", "errors", "status", "attrs"}));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(Json::String(document, "sid")).hasMatch());
    EXPECT_EQ(document["init"], true);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(Json::String(document, "started"))
                    .hasMatch());
    EXPECT_EQ(document["errors"], 1);
    EXPECT_EQ(document["status"], "abnormal");
    EXPECT_EQ(Json::Dump(document["attrs"]),
              QStringLiteral("{\"release\":\"Zozove_Darozoz@1.1.1+39\",\"environment\":\"Linux\"}"));
    // A final status clears the session and its error count, so the next update starts afresh.
    EXPECT_TRUE(client.sessionID.isEmpty());
    EXPECT_EQ(client.errorCount, 0);
}

TEST_F(SentrySessionTest, SessionContinuesThenEndsAndANewOneStarts) {
    SentryTestClient client(server.DSN());
    client.SendSessionInfo(SentryController::ok, 0);
    const Json::Value first = session(0);
    // With no errors counted and no user set, the members errors and did are left out.
    EXPECT_EQ(keys(first), (std::vector<std::string>{"sid", "init", "started", "status", "attrs"}));
    // Ten seconds later.
    client.sessionStartTime = client.sessionStartTime.addSecs(-10);
    // A duration of 0 means that the client works it out from the start time. The start was moved
    // back by ten seconds, so 10 is sent.
    client.SendSessionInfo(SentryController::ok, 0);
    const Json::Value second = session(1);
    EXPECT_EQ(second["sid"], first["sid"]);
    EXPECT_EQ(keys(second), (std::vector<std::string>{"sid", "duration", "status", "attrs"}));
    EXPECT_EQ(second["duration"], 10);
    // A duration other than 0 is sent as given, whatever the start time says.
    client.SendSessionInfo(SentryController::ok, 42);
    EXPECT_EQ(session(2)["duration"], 42);

    auto user = std::make_shared<SentryUser>();
    user->user_id = QStringLiteral("u-7");
    client.user = user;
    client.errorCount = 2;
    client.TerminateSession();
    const Json::Value ended = session(3);
    EXPECT_EQ(ended["status"], "exited");
    EXPECT_EQ(ended["did"], "u-7");
    EXPECT_EQ(ended["errors"], 2);
    EXPECT_EQ(client.errorCount, 0);

    // The session ended above, so the same call that continued it before now opens a new one with
    // another sid.
    client.SendSessionInfo(SentryController::ok, 0);
    const Json::Value next = session(4);
    EXPECT_NE(next["sid"], first["sid"]);
    EXPECT_EQ(next["init"], true);
}

TEST_F(SentrySessionTest, TerminateDuringAPauseSendsNothingButResetsTheCount) {
    SentryTestClient client(server.DSN());
    client.SendSessionInfo(SentryController::ok, 0);
    ASSERT_TRUE(server.WaitForRequests(1));
    client.pauseUntil = QDateTime::currentDateTimeUtc().addSecs(60);
    client.errorCount = 3;
    const QString running = client.sessionID;
    client.TerminateSession();
    EXPECT_EQ(client.errorCount, 0);
    // No envelope told the service of the end, so the session stays open under its sid; only the
    // error count is reset.
    EXPECT_EQ(client.sessionID, running);
    client.Options().sample_rate = 0.0;
    // A null time lifts the pause. Otherwise both updates below would be dropped because of it,
    // and the draws would not be tested.
    client.pauseUntil = QDateTime();
    // At a rate of 0.0 a draw of 1 is above the limit and drops the update, while a draw of 0
    // still lets the next one through.
    client.draws = {1};
    client.SendSessionInfo(SentryController::ok, 0);
    client.draws = {0};
    client.SendSessionInfo(SentryController::ok, 0);
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_TRUE(client.draws.isEmpty());
    // The first update and the one with draw 0. The paused end and the update with draw 1 never
    // reached the server.
    EXPECT_EQ(server.Requests().size(), 2);
}
