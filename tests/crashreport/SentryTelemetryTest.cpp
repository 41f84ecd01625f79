/*
 * Drives a crash-report client against a local HTTP server and checks the requests it posts:
 * transaction envelopes with their spans, sampling, attachments, user feedback and the test
 * exception. The fixture gives each test a fresh server and a client whose DSN points at that
 * server. Sending is asynchronous, so a test first triggers its calls, then waits, and only then
 * reads the server's request list. Waiting for a number of requests proves that they came;
 * settle() proves that no more will come.
 */
#include "EventWait.h"
#include "SentryTestClient.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"

#include "crashreport/SentrySpan.h"
#include "crashreport/SentryTrace.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Waits until every request the client sent has had its answer (or its own time-out), so that a
// count of the server's requests afterwards is final however slow the machine.
void settle(SentryController& client) {
    // A failed ASSERT in a helper returns from the helper alone and the calling test runs on, so
    // callers still check the request count themselves.
    ASSERT_TRUE(EventWait::Until([&client] { return client.PendingRequests() == 0; }, 300000));
}

// The lines of an envelope body (it ends with a line feed).
QByteArrayList lines(const QByteArray& body) {
    // "a\nb\n" splits into "a", "b" and an empty part after the last line feed; that last part is
    // dropped, leaving two lines.
    QByteArrayList parts = body.split('\n');
    EXPECT_TRUE(body.endsWith('\n')) << body.toStdString();
    parts.removeLast();
    return parts;
}

class SentryTelemetryTest : public ::testing::Test {
protected:
    // The order matters: the DSN contains the port, which is known only once the server listens. A
    // failed Listen is fatal here, so gtest skips the test body.
    void SetUp() override {
        TestEnvironment::Reset();
        ASSERT_TRUE(server.Listen());
        client = std::make_unique<SentryTestClient>(server.DSN());
        // At a rate of 1.0 sampling drops no transaction; the sampling test lowers the rate
        // itself.
        client->Options().traces_sample_rate = 1.0;
    }
    // Declared before the client and so destroyed after it: the server outlives the client that
    // talks to it.
    SentryTestServer server;
    std::unique_ptr<SentryTestClient> client;
};

} // namespace

// Follows one trace from start to posted envelope: how spans find their parents, how status texts
// are set, and which members the JSON has or leaves out.
TEST_F(SentryTelemetryTest, TransactionEnvelopeWithItsSpansAndTimings) {
    // A global tag reaches the trace context, while the tag put on the trace itself below must not
    // show up there.
    client->AddGlobalTag(QStringLiteral("g"), 1);
    auto trace =
        client->StartTracing(QStringLiteral("load"), QStringLiteral("Open document"), SentryController::info);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(trace->trace_id).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(trace->span_id).hasMatch());
    trace->AddTag(QStringLiteral("ignored"), 1);

    // With a null trace the span joins the current one, under the newest open span: a hangs below
    // the trace, b below a.
    auto a = client->StartSpan(nullptr, QStringLiteral("read"), QStringLiteral("read file"));
    auto b = client->StartSpan(nullptr, QStringLiteral("parse"), QString());
    EXPECT_EQ(a->parent_span_id, trace->span_id);
    EXPECT_EQ(b->parent_span_id, a->span_id);
    // StartChild fixes the parent to the trace although a and b are open, yet the child still
    // joins the list of open spans, which now holds three.
    auto child = trace->StartChild(QStringLiteral("child"), QString());
    EXPECT_EQ(child->parent_span_id, trace->span_id);
    EXPECT_EQ(client->CurrentSpansIDs().size(), 3);
    b->data->insert(QStringLiteral("bytes"), 12);
    // The text isn't always the constant's own name: already_exists reads back as "aborted", and
    // unknown, given on finishing, as "data_loss".
    b->SetStatus(SentrySpan::already_exists);
    EXPECT_EQ(b->status, QStringLiteral("aborted"));
    b->Finish(SentrySpan::unknown);
    EXPECT_EQ(b->status, QStringLiteral("data_loss"));
    // A code without a text of its own leaves the earlier status standing.
    b->SetStatus(418);
    EXPECT_EQ(b->status, QStringLiteral("data_loss"));
    // With b finished the open spans are a and child; the newer one, child, becomes the parent.
    auto c = client->StartSpan(nullptr, QStringLiteral("after-b"), QString());
    EXPECT_EQ(c->parent_span_id, child->span_id);
    a->Finish();
    // Finishing with unset leaves the status out of the JSON, which is checked on the third span.
    c->Finish(SentrySpan::unset);
    // Gives the trace a measurable length. The check below asks for 0.015 s, which leaves 5 ms for
    // coarse clocks and rounding.
    QThread::msleep(20);
    // The level given here replaces the info level from the start, while the transaction keeps its
    // first title. Finishing also clears the current trace.
    trace->Finish(QStringLiteral("done"), {}, SentryController::warning);
    EXPECT_FALSE(client->CurrentTrace());

    ASSERT_TRUE(server.WaitForRequests(1));
    const auto& request = server.Requests()[0];
    EXPECT_EQ(request.target, "/api/42/envelope/");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-sentry-envelope");
    // An envelope with one item has three lines: the envelope header, the item header and the
    // payload.
    const QByteArrayList parts = lines(request.body);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "{\"event_id\":\"" + trace->event_id.toLatin1() + "\"}");
    EXPECT_EQ(parts[1], "{\"type\":\"transaction\"}");
    const Json::Value event = Json::Parse(parts[2]).value();
    // Collected into a vector, so the comparison below fixes the order of the members as well as
    // their names.
    std::vector<std::string> keys;
    for (auto it = event.begin(); it != event.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "event_id", "project", "transaction", "message",
                                              "start_timestamp", "timestamp", "contexts", "level", "spans"}));
    EXPECT_EQ(event["project"], "42");
    EXPECT_EQ(event["transaction"], "Open document");
    EXPECT_EQ(event["level"], "warning");
    EXPECT_GE(event["timestamp"].get<double>() - event["start_timestamp"].get<double>(), 0.015);
    const Json::Value& context = event["contexts"]["trace"];
    EXPECT_EQ(context["type"], "trace");
    EXPECT_EQ(context["status"], "ok");
    EXPECT_EQ(context["tags"]["g"], 1);
    EXPECT_FALSE(context["tags"].contains("ignored"));
    EXPECT_EQ(context["tags"]["offline"], false);

    // Spans in the order they ended; the open child is not part of it.
    const Json::Value& spans = event["spans"];
    // The finishing order was b, a, c, so index 0 is "parse", 1 is "read" and 2 is "after-b".
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0]["op"], "parse");
    EXPECT_EQ(spans[0]["status"], "data_loss");
    EXPECT_EQ(spans[0]["data"]["bytes"], 12);
    // An empty description and an empty data object are left out rather than written as empty
    // values.
    EXPECT_FALSE(spans[0].contains("description"));
    EXPECT_EQ(spans[1]["op"], "read");
    EXPECT_EQ(spans[1]["description"], "read file");
    EXPECT_FALSE(spans[1].contains("data"));
    EXPECT_FALSE(spans[2].contains("status"));
    for (const auto& span : spans) {
        EXPECT_GE(span["timestamp"].get<double>(), span["start_timestamp"].get<double>());
        EXPECT_EQ(span["trace_id"], Json::Std(trace->trace_id));
    }
    // Finishing the trace doesn't finish its open child: the id stays in the list of current
    // spans.
    EXPECT_EQ(client->CurrentSpansIDs(), QStringList{child->span_id});
}

// Each way to end a trace is tried, alone and repeated, and the final count of three requests
// shows that none of them posts a transaction twice.
TEST_F(SentryTelemetryTest, EveryTransactionIsPostedOnceAndLateSpansAreDropped) {
    auto trace = client->StartTracing(QStringLiteral("op"), QStringLiteral("one"), SentryController::info);
    auto span = client->StartSpan(trace, QStringLiteral("s"), QString());
    auto late = client->StartSpan(trace, QStringLiteral("late"), QString());
    // The second Finish must not add the span again; the size of 1 checked below covers this and
    // the late span together.
    span->Finish();
    span->Finish();
    trace->Finish();
    trace->Finish();
    // Naming a trace that has already finished must not post it again either.
    client->StopTracing(trace.get(), {}, {}, 3);
    // This span was started in time but ends after its trace was posted, so it isn't added to the
    // trace's spans.
    late->Finish();
    EXPECT_EQ(trace->spans.size(), 1);
    // A finished trace takes no new spans: the caller gets a null pointer and has to expect it.
    EXPECT_EQ(client->StartSpan(trace, QStringLiteral("x"), QString()), nullptr);
    // Letting go of the references must not post "one" a second time, although an unfinished trace
    // is posted at that point.
    trace.reset();
    late.reset();

    // A trace replaced by the next one is finished (level info) when its last reference goes.
    client->StartTracing(QStringLiteral("op"), QStringLiteral("two"), SentryController::error);
    client->StartTracing(QStringLiteral("op"), QStringLiteral("three"), SentryController::error);
    // Stopping with no trace takes the current one; stopping again finds none.
    client->StopTracing(nullptr, {}, {}, SentryController::error);
    client->StopTracing(nullptr, {}, {}, SentryController::error);
    // Waiting for three requests alone would miss a fourth that comes later; settle() afterwards
    // makes the count final.
    ASSERT_TRUE(server.WaitForRequests(3, 300000));
    settle(*client);
    ASSERT_EQ(server.Requests().size(), 3);
    QStringList transactions;
    for (const auto& request : server.Requests()) {
        const Json::Value event = Json::Parse(lines(request.body).value(2)).value();
        transactions << Json::String(event, "transaction") + QLatin1Char('/') + Json::String(event, "level");
        if (Json::String(event, "transaction") == QStringLiteral("one")) {
            EXPECT_EQ(event["spans"].size(), 1u);
        }
    }
    // Sorted so that the comparison doesn't depend on the order in which the requests arrived.
    transactions.sort();
    EXPECT_EQ(transactions, (QStringList{QStringLiteral("one/info"), QStringLiteral("three/error"),
                                         QStringLiteral("two/info")}));
    EXPECT_EQ(client->StartSpan(nullptr, QStringLiteral("x"), QString()), nullptr);
}

// The rate of 0.1 stands for 10 percent. The scripted draws are used in order: 11 lies above 10
// and drops the first transaction, 10 still counts as inside and keeps the second.
TEST_F(SentryTelemetryTest, TransactionsAreSampled) {
    client->Options().traces_sample_rate = 0.1;
    client->draws = {11, 10};
    client->StartTracing(QStringLiteral("op"), QStringLiteral("dropped"), 3)->Finish();
    client->StartTracing(QStringLiteral("op"), QStringLiteral("kept"), 3)->Finish();
    // The dropped transaction leaves nothing to wait for, so only the end of all pending requests
    // proves that just one was sent.
    settle(*client);
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(server.Requests()[0].body.contains("\"transaction\":\"kept\""));
}

// The answer to a transaction has two effects: the stored report whose file name equals the
// returned id is deleted, and a report waiting in the queue is sent.
TEST_F(SentryTelemetryTest, AcceptedTransactionDeletesTheReportItNamesAndResumesTheQueue) {
    const QDir folder(SentryOfflineStore(SentryOfflineStore::DefaultFolder()).Folder());
    const QString stored = QString(32, QLatin1Char('e'));
    const QString queued = QString(32, QLatin1Char('f'));
    TestEnvironment::WriteFile(folder.filePath(stored), "{}");
    client->queue = QMap<QString, QString>{{queued, QStringLiteral("{}")}};
    // The reply has to be queued before the transaction is finished, because the server picks it
    // when the request arrives.
    server.Enqueue(LocalHttpServer::Reply::Json("{\"id\":\"" + stored.toLatin1() + "\"}"));
    client->StartTracing(QStringLiteral("op"), QStringLiteral("t"), 3)->Finish();
    // The second request shows that the first answer has been handled, so the folder is looked at
    // only after this wait.
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_FALSE(folder.exists(stored));
    EXPECT_EQ(server.Requests()[1].target, "/api/42/store/");
}

// Seven of the ten calls below send a request. Three of those carry an item, and four consist of
// the envelope header alone.
TEST_F(SentryTelemetryTest, AttachmentsCarryLengthsAndContentTypes) {
    const QString id = QString(32, QLatin1Char('a'));
    const QString small = TestEnvironment::Root() + QStringLiteral("/notes.md");
    TestEnvironment::WriteFile(small, "# Notes\n");
    const QString limit = TestEnvironment::Root() + QStringLiteral("/limit.bin");
    const QString over = TestEnvironment::Root() + QStringLiteral("/over.bin");
    // One file of exactly the limit and one a byte longer show that the limit itself is still
    // accepted.
    TestEnvironment::WriteFile(limit, QByteArray(SentryController::AttachmentLimit, 'x'));
    TestEnvironment::WriteFile(over, QByteArray(SentryController::AttachmentLimit + 1, 'x'));
    // A folder stands for a file that cannot be read (tests may run as root, who reads anything).
    const QString unreadable = TestEnvironment::Root() + QStringLiteral("/folder.bin");
    QDir().mkpath(unreadable);

    client->SendAttachment(id, QFileInfo(small), QStringLiteral("text/markdown"));
    // Three letters but six bytes in UTF-8: the length in the item header counts bytes.
    client->SendAttachment(id, QStringLiteral("äöü"), QString(), QString());
    client->SendAttachment(id, QString(), QStringLiteral("empty.txt"), QString());
    client->SendAttachment(id, QFileInfo(TestEnvironment::Root() + QStringLiteral("/missing.txt")),
                           QString());
    client->SendAttachment(id, QFileInfo(over), QString());
    client->SendAttachment(id, QFileInfo(unreadable), QString());
    client->SendAttachment(id, QFileInfo(limit), QString());
    // Nothing at all without an event id or a file.
    client->SendAttachment(QString(), QFileInfo(small), QString());
    client->SendAttachment(QString(), QStringLiteral("text"), QString(), QString());
    // A QFileInfo without a path sends nothing, unlike a path to a missing file, which still sends
    // the envelope header.
    client->SendAttachment(id, QFileInfo(), QString());
    settle(*client);
    ASSERT_EQ(server.Requests().size(), 7);

    const QByteArray header = "{\"event_id\":\"" + id.toLatin1() + "\"}";
    // Keyed by item header so that the arrival order doesn't matter. The header-only requests
    // share one empty key and overwrite each other, so they are counted separately below.
    QMap<QByteArray, QByteArrayList> byItem;
    for (const auto& request : server.Requests()) {
        const QByteArrayList parts = lines(request.body);
        EXPECT_EQ(parts.value(0), header);
        byItem[parts.value(1)] = parts;
    }
    QByteArrayList headersOnly;
    for (const auto& request : server.Requests())
        if (request.body == header + "\n")
            headersOnly << request.body;
    EXPECT_EQ(headersOnly.size(), 4); // empty text, missing, over the limit, unreadable

    const QByteArrayList notes = byItem.value("{\"type\":\"attachment\",\"length\":8,\"filename\":\"notes."
                                              "md\",\"content_type\":\"text/markdown\"}");
    ASSERT_EQ(notes.size(), 4); // the payload's own line feed splits it
    EXPECT_EQ(notes[2], "# Notes");
    // The file name is written even when empty, while an empty content type is left out.
    const QByteArrayList umlauts = byItem.value("{\"type\":\"attachment\",\"length\":6,\"filename\":\"\"}");
    ASSERT_EQ(umlauts.size(), 3);
    EXPECT_EQ(umlauts[2], "äöü");
    // Searched for by its item header within the body; 20971520 is 20 * 1024 * 1024.
    bool sawLimit = false;
    for (const auto& request : server.Requests())
        sawLimit |= request.body.contains("\"length\":20971520,\"filename\":\"limit.bin\"");
    EXPECT_TRUE(sawLimit);
}

// Covers the combinations of comments and attachment: neither sends nothing, either one goes
// alone, and both share a single envelope.
TEST_F(SentryTelemetryTest, UserFeedback) {
    const QString id = QString(32, QLatin1Char('b'));
    const QString file = TestEnvironment::Root() + QStringLiteral("/log.txt");
    TestEnvironment::WriteFile(file, "line");
    client->SendUserFeedback(id, QString(), QString(), QString(), std::nullopt, QString());
    client->SendUserFeedback(QString(), QString(), QString(), QStringLiteral("c"), std::nullopt, QString());
    // Checked before any event is processed: the two calls didn't even start a request.
    EXPECT_EQ(client->PendingRequests(), 0);
    settle(*client);
    EXPECT_TRUE(server.Requests().isEmpty());

    // Both items follow one envelope header. The report's item header has no length, while the
    // attachment's gives the 4 bytes of "line".
    client->SendUserFeedback(id, QStringLiteral("a@b.c"), QStringLiteral("Ann"), QStringLiteral("It broke"),
                             QFileInfo(file), QStringLiteral("text/plain"));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(
        lines(server.Requests()[0].body),
        (QByteArrayList{
            "{\"event_id\":\"" + id.toLatin1() + "\"}", "{\"type\":\"user_report\"}",
            "{\"event_id\":\"" + id.toLatin1() +
                "\",\"email\":\"a@b.c\",\"name\":\"Ann\",\"comments\":\"It broke\"}",
            "{\"type\":\"attachment\",\"length\":4,\"filename\":\"log.txt\",\"content_type\":\"text/plain\"}",
            "line"}));

    // A missing file costs only the attachment: the report still goes, in three lines, without the
    // empty email and name.
    client->SendUserFeedback(id, QString(), QString(), QStringLiteral("c"),
                             QFileInfo(TestEnvironment::Root() + QStringLiteral("/gone")), QString());
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(lines(server.Requests()[1].body).value(2),
              "{\"event_id\":\"" + id.toLatin1() + "\",\"comments\":\"c\"}");
    EXPECT_EQ(lines(server.Requests()[1].body).size(), 3);

    // Without comments only the attachment goes.
    client->SendUserFeedback(id, QString(), QString(), QString(), QFileInfo(file), QString());
    ASSERT_TRUE(server.WaitForRequests(3));
    EXPECT_EQ(lines(server.Requests()[2].body).value(1),
              "{\"type\":\"attachment\",\"length\":4,\"filename\":\"log.txt\"}");
}

TEST_F(SentryTelemetryTest, TestExceptionReportsAtDebugLevelAndOpensTheIssueList) {
    QList<QUrl> opened;
    // Collects the address instead of opening a browser, so it has to be set before the exception
    // is sent.
    client->setURLOpener([&opened](const QUrl& url) { opened << url; });
    client->SendTestException();
    ASSERT_TRUE(server.WaitForRequests(1));
    // A report to the store address is plain JSON, not an envelope, so the whole body is parsed at
    // once.
    const Json::Value event = Json::Parse(server.Requests()[0].body).value();
    EXPECT_EQ(server.Requests()[0].target, "/api/42/store/");
    EXPECT_EQ(event["level"], "debug");
    EXPECT_EQ(event["message"], "Only a test");
    EXPECT_EQ(event["exception"][0]["value"], "Test exception from CorvelSentry - ErrorNumber: 0");
    EXPECT_EQ(event["tags"]["culprit"], "Corvel_Sentry.SentryController.SendTestException");
    EXPECT_FALSE(event["exception"][0].contains("mechanism"));
    // The test exception is reported but not counted as an error of the program.
    EXPECT_EQ(client->errorCount, 0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("https://sentry.io/issues/?project=42&statsPeriod=30d&utc=true"));
}
