/*
 * Exercises DocumentAgent as a caller would: it sends instructions over HTTP to a server on the
 * local machine and checks the signals, the stored turns and the bytes that went out. A network
 * test typically starts the server, builds an agent for its URL, attaches an Events recorder,
 * queues a canned reply and sends an instruction. Outcomes arrive through the Qt event loop, so
 * the tests wait with QTRY_COMPARE_WITH_TIMEOUT until the running event total reaches the expected
 * number, then look at which list grew. The recorder must be attached before the loop runs, and
 * the reply set before the instruction is sent. Token estimates, pruning and constructor values
 * are checked directly, without a server.
 */
#include "LocalHttpServer.h"

#include "assistant/DocumentAgent.h"

#include <QLoggingCategory>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

// Every event of one client, in the order raised.
struct Events {
    // Errors and responses keep their payload so tests can compare texts; the other two signals
    // carry nothing beyond the agent, so a counter is enough.
    QStringList errors;
    QList<QPair<DocumentAgent::ActionTypes, QString>> responses;
    int initComplete = 0;
    int canceled = 0;

    // The lambdas hold this, so a recorder must stay at its address while the agent can still
    // raise signals. The agent is also the context object: the connections end with it, and a
    // signal raised on its own thread is recorded before the emitting call returns. The cancel
    // test relies on that.
    explicit Events(DocumentAgent& agent) {
        QObject::connect(&agent, &DocumentAgent::ErrorEncountered, &agent,
                         [this](DocumentAgent*, const QString& message) { errors.append(message); });
        QObject::connect(&agent, &DocumentAgent::ResponseReceived, &agent,
                         [this](DocumentAgent*, DocumentAgent::ActionTypes action, const QString& text) {
                             responses.append({action, text});
                         });
        QObject::connect(&agent, &DocumentAgent::InitComplete, &agent,
                         [this](DocumentAgent*) { ++initComplete; });
        QObject::connect(&agent, &DocumentAgent::RequestCanceled, &agent,
                         [this](DocumentAgent*) { ++canceled; });
    }
    // Sums all four kinds, so a wait on it ends with whatever comes first. An unexpected error
    // therefore fails the next check at once instead of running into the timeout, and a surplus
    // signal shows up as a total that is too high.
    int Count() const { return static_cast<int>(errors.size() + responses.size()) + initComplete + canceled; }
};

// Builds the smallest reply the agent accepts as an answer: the text sits at
// choices[0].message.content. The failure test removes or alters parts of this path one by one.
QByteArray chatReply(const QString& content) {
    Json::Value message = Json::Value::object();
    message["role"] = "assistant";
    message["content"] = Json::Std(content);
    Json::Value choice = Json::Value::object();
    choice["index"] = 0;
    choice["message"] = message;
    Json::Value reply = Json::Value::object();
    reply["id"] = "chatcmpl-1";
    reply["choices"] = Json::Value::array({choice});
    return Json::DumpUtf8(reply);
}

// An empty history gives an empty string, because back() on an empty array is not allowed; the
// calling check then fails with a readable difference instead of a crash.
QString lastTurn(const DocumentAgent& agent, const char* member) {
    const auto turns = agent.History();
    return turns->empty() ? QString() : Json::String(turns->back(), member);
}

// A client that sends no priming request, talking to server.
std::unique_ptr<DocumentAgent> clientFor(const LocalHttpServer& server,
                                         const QString& key = QStringLiteral("sk-k"),
                                         const QString& prompt = QStringLiteral("Be brief.")) {
    // The arguments are key, endpoint, model and prompt. All four are strings, so a swapped pair
    // would still compile. The URL is taken from the server here, which is why callers start
    // listening first.
    return std::make_unique<DocumentAgent>(key, server.Url(QStringLiteral("/v1/chat/completions")),
                                           QStringLiteral("gpt-x"), prompt);
}

// Roles alternate from the first entry: index 0 is a user turn, index 1 an assistant turn, index 2
// a user turn again.
Json::Value turnsOf(std::initializer_list<QString> contents) {
    Json::Value turns = Json::Value::array();
    int i = 0;
    for (const QString& content : contents) {
        Json::Value turn = Json::Value::object();
        turn["role"] = (i++ % 2 == 0) ? "user" : "assistant";
        turn["content"] = Json::Std(content);
        turns.push_back(turn);
    }
    return turns;
}

} // namespace

// The default constructor starts the priming request by itself, so the agent is busy from the
// first line on. With no endpoint set, that request must finish without a connection and without
// an error.
TEST(DocumentAgentTest, ANewClientPrimesOnceWithItsPromptAndSendsNothingWithoutAnEndpoint) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    DocumentAgent agent;
    Events events(agent);

    const QString prompt = DocumentAgent::BuiltInPrompt();
    // Three line breaks mean a prompt of four lines, joined with CRLF and without a break at the
    // end.
    EXPECT_EQ(prompt.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("answer directly in plain markdown.")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("(OUTSIDE the markdown code block).")));
    EXPECT_FALSE(DocumentAgent::ShortBuiltInPrompt().contains(QStringLiteral("OUTSIDE")));
    EXPECT_EQ(agent.SystemPrompt(), prompt);
    // The priming turn is the prompt itself, stored under the user role next to its use as system
    // prompt. It stays in the history after priming ends, as the later size check confirms.
    ASSERT_EQ(agent.History()->size(), 1u);
    EXPECT_EQ(lastTurn(agent, "role"), QStringLiteral("user"));
    EXPECT_EQ(lastTurn(agent, "content"), prompt);
    // Holds only because the event loop has not run yet; after the wait below the same call
    // returns false.
    EXPECT_TRUE(agent.IsRequestActive());
    EXPECT_EQ(agent.Timeout(), 60);
    EXPECT_EQ(agent.MaxMessages(), 16);
    EXPECT_EQ(agent.MaxEstimatedTokens(), 6000);

    // The priming request ends from the event loop, after the owner has connected to it.
    QTRY_COMPARE_WITH_TIMEOUT(events.initComplete, 1, 5000);
    // Gives a surplus signal time to appear, such as an error about the unset endpoint. Without
    // this pause the total would be read the moment InitComplete arrives.
    QTest::qWait(50);
    EXPECT_EQ(events.Count(), 1) << "the priming request's end is reported only as InitComplete";
    EXPECT_FALSE(agent.IsRequestActive());
    EXPECT_FALSE(agent.isInitPacket());
    EXPECT_EQ(agent.History()->size(), 1u);
    EXPECT_EQ(server.ConnectionCount(), 0);

    // The priming body as it would go out: system message, the priming turn, the final message.
    const auto body = Json::Parse(agent.BuildPayloadOpenAI(prompt, DocumentAgent::PrimingDocumentText));
    ASSERT_TRUE(body);
    // A reference into body, so body has to outlive it.
    const Json::Value& messages = (*body)["messages"];
    // One system message, the single stored turn and the final message that wraps document and
    // instruction. The payload is built from the agent's current history, so this number follows
    // the history size.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(Json::String(messages[0], "role"), QStringLiteral("system"));
    EXPECT_EQ(Json::String(messages[1], "content"), prompt);
    EXPECT_TRUE(Json::String(messages[2], "content")
                    .contains(QStringLiteral("```markdown\r\nDocument content will follow later.\r\n```")));
    EXPECT_TRUE(Json::String(messages[2], "content").endsWith(QStringLiteral("INSTRUCTION: ") + prompt));

    // Afterwards the client serves instructions as usual.
    agent.setEndpointURL(server.Url(QStringLiteral("/v1/chat/completions")));
    server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Hi"))));
    agent.SendInstructionAsync(QStringLiteral("Hello"), QStringLiteral("doc"));
    QTRY_COMPARE_WITH_TIMEOUT(events.responses.size(), 1, 10000);
    EXPECT_EQ(events.responses[0].second, QStringLiteral("Hi"));
    // An ordinary answer must not raise InitComplete again, so the counter still holds the one
    // from priming.
    EXPECT_EQ(events.initComplete, 1);
}

TEST(DocumentAgentTest, TheRequestGoesOutByteForByte) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    // The blanks, tab and line break around the key must be gone in the header, while the
    // constructor test shows that the stored key keeps them.
    auto agent = clientFor(server, QStringLiteral("  \tsk-live-key-0042 \n"));
    Events events(*agent);
    // History() hands out the agent's own list, so a turn pushed here goes out with the next
    // request.
    agent->History()->push_back(turnsOf({QStringLiteral("Earlier")})[0]);

    server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Done."))));
    agent->SendInstructionAsync(QStringLiteral("Summarise"), QStringLiteral("# T\nSay \"hi\" caf\u00e9"));
    // The send call only starts the request; nothing may be signalled before control returns to
    // the event loop.
    EXPECT_EQ(events.Count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(events.Count(), 1, 10000);
    ASSERT_EQ(server.Requests().size(), 1);
    const LocalHttpServer::Request& request = server.Requests()[0];
    EXPECT_EQ(request.line, QByteArray("POST /v1/chat/completions HTTP/1.1"));
    // Counting the header matters because the search in the raw text would also succeed if the
    // header were sent twice.
    EXPECT_EQ(request.HeaderCount("Authorization"), 1);
    EXPECT_TRUE(request.raw.contains("\r\nAuthorization: Bearer sk-live-key-0042\r\n"));
    EXPECT_EQ(request.HeaderCount("Content-Type"), 1);
    EXPECT_TRUE(request.raw.contains("\r\nContent-Type: application/json\r\n"));
    const QByteArray expected =
        "{\"model\":\"gpt-x\",\"messages\":["
        "{\"role\":\"system\",\"content\":\"Be brief.\"},"
        "{\"role\":\"user\",\"content\":\"Earlier\"},"
        "{\"role\":\"user\",\"content\":\"Summarise\"},"
        "{\"role\":\"user\",\"content\":\"SYSTEM PROMPT: Be brief.\\r\\nCURRENT LATEST DOCUMENT "
        "CONTENT:\\r\\n"
        "```markdown\\r\\n# T\\nSay \\\"hi\\\" caf\xC3\xA9\\r\\n```\\r\\n\\r\\nINSTRUCTION: Summarise\"}]}";
    EXPECT_EQ(request.body, expected);

    // An empty key still sends the header, with its blank.
    agent->setAPIKey(QString());
    server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Done."))));
    agent->SendInstructionAsync(QStringLiteral("Again"), QString());
    // The recorder is not reset between requests, so the second answer brings the total to 2.
    QTRY_COMPARE_WITH_TIMEOUT(events.Count(), 2, 10000);
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_TRUE(server.Requests()[1].raw.contains("\r\nAuthorization: Bearer \r\n"));
}

// A reply counts as a document update only if the marker, in upper or lower case, opens the text
// and something follows it; otherwise it is an answer. In both kinds, CR, LF and CRLF all become
// CRLF.
TEST(DocumentAgentTest, RepliesAreClassifiedCleanedAndStored) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server);
    Events events(*agent);
    using A = DocumentAgent::ActionTypes;
    // The text column is compared twice, with the signal and with the stored assistant turn, so
    // the history holds the cleaned text and not the raw reply.
    struct Case {
        const char* reply;
        A action;
        const char* text;
    };
    // A pair of leading breaks is dropped before the marker is looked for: three breaks leave one,
    // and a single one stays and hides the marker. Answers keep their trailing breaks, updates
    // lose them. In an update, a markdown fence is removed whole only directly below the marker;
    // after a blank line its opening stays, and a fence tagged md loses just the backticks. A
    // closing fence goes only when it ends the reply, so the row ending in "Thanks" keeps it.
    const QList<Case> cases = {
        {"Hello\nworld", A::Answer, "Hello\r\nworld"},
        {"a\r\nb\nc\rd", A::Answer, "a\r\nb\r\nc\r\nd"},
        {"Keep trailing  \n\n", A::Answer, "Keep trailing  \r\n\r\n"},
        {"\n\n\nThree", A::Answer, "\r\nThree"},
        {"\n$$!UPDATECONTENT!$$\nx", A::Answer, "\r\n$$!UPDATECONTENT!$$\r\nx"},
        {"$$!UPDATECONTENT!$$", A::Answer, "$$!UPDATECONTENT!$$"},
        {"\n\n$$!UPDATECONTENT!$$\n```markdown\nline1\nline2\n```", A::UpdateContent, "line1\r\nline2"},
        {"$$!updatecontent!$$\r\nNew doc\n", A::UpdateContent, "New doc"},
        {"$$!UPDATECONTENT!$$\n\n```markdown\na\n```", A::UpdateContent, "```markdown\r\na"},
        {"$$!UPDATECONTENT!$$\n```md\na\n```", A::UpdateContent, "md\r\na"},
        {"$$!UPDATECONTENT!$$\n```MARKDOWN\n---\ntitle: x\n---\nBody\n```\nThanks", A::UpdateContent,
         "---\r\ntitle: x\r\n---\r\nBody\r\n```\r\nThanks"},
    };
    for (const Case& c : cases) {
        server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QString::fromUtf8(c.reply))));
        const int before = events.Count();
        agent->SendInstructionAsync(QStringLiteral("Do it"), QStringLiteral("text"));
        QTRY_COMPARE_WITH_TIMEOUT(events.Count(), before + 1, 10000);
        // All events up to here must be responses, so comparing with the overall total also
        // catches an error raised in an earlier row. ASSERT stops the test because last() needs an
        // entry.
        ASSERT_EQ(events.responses.size(), before + 1) << c.reply;
        EXPECT_EQ(events.responses.last().first, c.action) << c.reply;
        EXPECT_EQ(events.responses.last().second, QString::fromUtf8(c.text)) << c.reply;
        EXPECT_EQ(agent->ActionType(), c.action);
        EXPECT_EQ(lastTurn(*agent, "role"), QStringLiteral("assistant"));
        EXPECT_EQ(lastTurn(*agent, "content"), QString::fromUtf8(c.text)) << c.reply;
        EXPECT_TRUE(agent->PendingUserInstruction().isEmpty());
    }
}

TEST(DocumentAgentTest, EveryFailureBecomesOneMessageAndTheClientStaysUsable) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server);
    // Low enough that the row with 8000 characters exceeds it; that row must end in the parse
    // message.
    agent->setMaximumBodySize(4096);
    // The unit is seconds. One second lies well below the 3000 ms delay of the slow reply, and
    // both lie below the 10000 ms the loop waits.
    agent->setTimeout(1);
    Events events(*agent);
    const QString parse = QStringLiteral("Error parsing server JSON response.");

    LocalHttpServer::Reply dropped;
    dropped.closeWithoutReply = true;
    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Json(chatReply(QStringLiteral("late")));
    slow.delayMs = 3000;
    struct Case {
        LocalHttpServer::Reply reply;
        QString message; // a message ending in ": " is a prefix
    };
    // The status is judged first: anything but 200 is reported by number, even a 201 with a usable
    // answer or a 401 with its own error text. Within a 200, an error object gives its message, an
    // error string gives itself, and an object without a message is printed as JSON. A null error
    // counts as no error. Bodies without a string at choices[0].message.content give the parse
    // message.
    const QList<Case> cases = {
        {LocalHttpServer::Reply::Json("{\"error\":{\"message\":\"Bad key\"}}", 401),
         QStringLiteral("Server returned HTTP 401")},
        {LocalHttpServer::Reply::Json(chatReply(QStringLiteral("made")), 201),
         QStringLiteral("Server returned HTTP 201")},
        {LocalHttpServer::Reply::Text("down", 503), QStringLiteral("Server returned HTTP 503")},
        {LocalHttpServer::Reply::Json("{\"error\":{\"message\":\"Quota used up\",\"code\":1}}"),
         QStringLiteral("API Error: Quota used up")},
        {LocalHttpServer::Reply::Json("{\"error\":\"Quota used up\"}"),
         QStringLiteral("API Error: Quota used up")},
        {LocalHttpServer::Reply::Json("{\"error\":{\"code\":7}}"), QStringLiteral("API Error: {\"code\":7}")},
        {LocalHttpServer::Reply::Text("<html>gateway</html>"), parse},
        {LocalHttpServer::Reply::Json("[1,2]"), parse},
        {LocalHttpServer::Reply::Json("{}"), parse},
        {LocalHttpServer::Reply::Json("{\"error\":null}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[]}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":\"text\"}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[{\"message\":{}}]}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[{\"message\":{\"content\":null}}]}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[{\"message\":{\"content\":[1]}}]}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[{\"text\":\"legacy\"}]}"), parse},
        {LocalHttpServer::Reply::Json("{\"choices\":[{\"message\":{\"content\":\"" + QByteArray(8000, 'x') +
                                      "\"}}]}"),
         parse},
        {dropped, QStringLiteral("Connection error: ")},
        {slow, QStringLiteral("Connection error: The request timed out.")},
    };
    // Nineteen rows each leave one unanswered turn. A bound of 16 would start dropping old turns
    // before the table ends, and the check for exactly one more turn would fail.
    agent->setMaxMessages(1000);
    for (const Case& c : cases) {
        server.setDefaultReply(c.reply); // a retry of a dropped request meets the same reply
        const int before = events.Count();
        const size_t turnsBefore = agent->History()->size();
        agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
        QTRY_COMPARE_WITH_TIMEOUT(events.Count(), before + 1, 10000);
        // In this test all events must be errors, so the list length and the running total stay
        // equal.
        ASSERT_EQ(events.errors.size(), before + 1) << c.message.toStdString();
        if (c.message.endsWith(QStringLiteral(": ")))
            EXPECT_TRUE(events.errors.last().startsWith(c.message)) << events.errors.last().toStdString();
        else
            EXPECT_EQ(events.errors.last(), c.message);
        EXPECT_FALSE(agent->IsRequestActive());
        EXPECT_TRUE(agent->PendingUserInstruction().isEmpty());
        // The instruction stays without an answer; the next request carries it.
        EXPECT_EQ(agent->History()->size(), turnsBefore + 1);
        EXPECT_EQ(lastTurn(*agent, "content"), QStringLiteral("Ask"));
    }
    EXPECT_TRUE(events.responses.isEmpty());
}

TEST(DocumentAgentTest, EndpointsThatAreNotWebAddressesSendNothingAndSayWhy) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server);
    Events events(*agent);
    struct Case {
        QString endpoint;
        QString message;
    };
    // The last row names the running server by address and port but without a scheme. If the agent
    // filled in http by itself, the connection count at the end would reveal it.
    const QList<Case> cases = {
        {QString(),
         QStringLiteral(
             "Connection error: No endpoint URL is set. Enter the assistant's endpoint in Settings.")},
        {QStringLiteral("   "),
         QStringLiteral(
             "Connection error: No endpoint URL is set. Enter the assistant's endpoint in Settings.")},
        {QStringLiteral("file:///etc/passwd"),
         QStringLiteral("Connection error: The endpoint URL is not an http or https "
                        "address. Check the assistant's endpoint in Settings.")},
        {QStringLiteral("127.0.0.1:%1/v1").arg(server.Port()),
         QStringLiteral(
             "Connection error: The endpoint URL is not an http or https address. Check the assistant's "
             "endpoint in Settings.")},
    };
    for (const Case& c : cases) {
        agent->setEndpointURL(c.endpoint);
        const int before = events.Count();
        agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
        // A caller may still be setting up its own state when the send call returns, so even an
        // immediate refusal has to come from the event loop.
        EXPECT_EQ(events.Count(), before) << "reported inside the call";
        QTRY_COMPARE_WITH_TIMEOUT(events.Count(), before + 1, 5000);
        ASSERT_EQ(events.errors.size(), before + 1);
        EXPECT_EQ(events.errors.last(), c.message);
        EXPECT_FALSE(agent->IsRequestActive());
    }
    // A key that would break the header line is not sent either.
    agent->setEndpointURL(server.Url(QStringLiteral("/v1/chat/completions")));
    // The line break sits in the middle of the key, where trimming the ends does not remove it, so
    // the whole request is refused.
    agent->setAPIKey(QStringLiteral("sk-abc\r\nX-Injected: 1"));
    agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(events.errors.size(), cases.size() + 1, 5000);
    EXPECT_TRUE(events.errors.last().startsWith(QStringLiteral("Connection error: The API key contains")));
    QTest::qWait(100);
    // The server has been listening since the start, so this zero covers the four endpoint rows as
    // well as the key; the pause before it lets a late connection show up.
    EXPECT_EQ(server.ConnectionCount(), 0);

    // And the client is ready for the next instruction.
    agent->setAPIKey(QStringLiteral("sk-abc"));
    server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("ok"))));
    agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(events.responses.size(), 1, 10000);
}

TEST(DocumentAgentTest, CancelDropsTheRequestSoNothingOfItArrivesLater) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server);
    Events events(*agent);

    agent->CancelRequest();
    EXPECT_EQ(events.Count(), 0) << "cancel on an idle client";

    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Json(chatReply(QStringLiteral("late")));
    // Shorter than the 1000 ms pause after the cancel, so a reply that was not dropped would
    // arrive while the test is still watching.
    slow.delayMs = 400;
    server.Enqueue(slow);
    agent->SendInstructionAsync(QStringLiteral("First"), QStringLiteral("text"));
    // A second instruction while the first is in flight changes nothing.
    agent->SendInstructionAsync(QStringLiteral("Second"), QStringLiteral("text"));
    // The instruction becomes a turn as soon as it is sent. A size of 1 shows that the refused
    // second call stored nothing.
    EXPECT_EQ(agent->History()->size(), 1u);
    EXPECT_EQ(agent->PendingUserInstruction(), QStringLiteral("First"));
    // The cancel must hit a request that has reached the server. Cancelling earlier might stop it
    // from being sent at all, and the later check for one received request would fail.
    ASSERT_TRUE(server.WaitForRequests(1));

    agent->CancelRequest();
    EXPECT_EQ(events.canceled, 1) << "raised before CancelRequest returns";
    EXPECT_FALSE(agent->IsRequestActive());
    EXPECT_TRUE(agent->PendingUserInstruction().isEmpty());
    agent->CancelRequest();
    QTest::qWait(1000);
    // Still only the one cancel: neither the second CancelRequest nor the late reply added an
    // event.
    EXPECT_EQ(events.Count(), 1);
    // Cancelling clears the pending instruction but leaves its turn in the history, as a failed
    // request does.
    EXPECT_EQ(lastTurn(*agent, "content"), QStringLiteral("First"));
    EXPECT_EQ(server.Requests().size(), 1);

    // Cancelling a request that was never sent (no endpoint) drops its queued refusal too.
    agent->setEndpointURL(QString());
    agent->SendInstructionAsync(QStringLiteral("Third"), QStringLiteral("text"));
    // Runs before the event loop gets control, while the refusal is still queued. The total of 2
    // below is therefore two cancels and no error.
    agent->CancelRequest();
    QTest::qWait(100);
    EXPECT_EQ(events.Count(), 2);
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST(DocumentAgentTest, TheKeyAppearsInNoLogLineMessageOrTurn) {
    // The message handler has to be a plain function pointer, so its lambda cannot capture
    // anything; static locals are reachable without a capture. The mutex is needed because Qt
    // calls the handler on whichever thread logs.
    static QMutex mutex;
    static QStringList lines;
    // Turns on debug output for all categories, so that messages from Qt's own network code are
    // collected too.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            QMutexLocker lock(&mutex);
            lines.append(m);
        });

    const QString key = QStringLiteral("sk-proj-SECRET0123456789abcdef");
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server, QStringLiteral("  ") + key + QStringLiteral("\n"));
    Events events(*agent);
    // The first two replies repeat the key inside their error text, once in an object and once as
    // a plain string; the others cover a status error and a normal answer.
    const QList<LocalHttpServer::Reply> replies = {
        LocalHttpServer::Reply::Json("{\"error\":{\"message\":\"Incorrect API key provided: " + key.toUtf8() +
                                     "\"}}"),
        LocalHttpServer::Reply::Json("{\"error\":\"Key " + key.toUtf8() + " is revoked\"}"),
        LocalHttpServer::Reply::Json("{}", 401),
        LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Fine"))),
    };
    for (const auto& reply : replies) {
        server.Enqueue(reply);
        const int before = events.Count();
        agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
        QTRY_COMPARE_WITH_TIMEOUT(events.Count(), before + 1, 10000);
    }
    // Nothing is expected to listen on port 1, so this adds a connection failure, whose message
    // must not show the key either.
    agent->setEndpointURL(QStringLiteral("http://127.0.0.1:1/"));
    agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(events.Count(), replies.size() + 1, 10000);

    // Proves that the collector works. Without it, the search for the key would also pass on a
    // list that stayed empty. It has to be logged before the previous handler returns.
    qDebug("collector probe");
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(server.Requests().size(), replies.size());
    EXPECT_TRUE(server.Requests()[0].raw.contains(key.toUtf8())) << "the key must still reach the service";
    // Two API errors, the 401 and the failed connection; the fourth reply was a normal answer.
    EXPECT_EQ(events.errors.size(), 4);
    // Only the key is replaced; the rest of the service's message remains for the user to read.
    EXPECT_EQ(events.errors[0], QStringLiteral("API Error: Incorrect API key provided: [API key hidden]"));
    for (const QString& message : events.errors)
        EXPECT_FALSE(message.contains(key)) << message.toStdString();
    EXPECT_FALSE(Json::Dump(*agent->History()).contains(key));
    QMutexLocker lock(&mutex);
    EXPECT_TRUE(lines.contains(QStringLiteral("collector probe"))) << "the handler saw nothing";
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

// The estimate is the larger of pieces × 1.3 and characters ÷ 4, with the fraction cut off: three
// pieces give 3.9 and count as 3. Pieces are split at single spaces, so two spaces in a row
// enclose an empty piece that counts. Empty text gives 0. The eight emoji give 8 ÷ 4 = 2, so
// characters are code points; their 16 UTF-16 units would give 4.
TEST(DocumentAgentTest, TokenEstimates) {
    struct Case {
        QString text;
        qint64 tokens;
    };
    const QList<Case> cases = {
        {QStringLiteral("a b c d"), 5},     // 4 × 1.3 against 7 ÷ 4
        {QString(20, QLatin1Char('w')), 5}, // 1.3 against 20 ÷ 4
        {QStringLiteral("a  b"), 3},        // three pieces
        {QStringLiteral("a\r\nb"), 1},      // one piece of 4 characters
        {QStringLiteral("a\tb c"), 2},      // tabs do not separate words
        {QString(40, QLatin1Char('x')), 10},
        {QString(), 0},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentAgent::EstimateTokens(c.text), c.tokens) << c.text.toStdString();
}

TEST(DocumentAgentTest, PruningDropsTheOldestTurnsByCountThenByEstimate) {
    DocumentAgent agent{QString(), QString(), QString(), QString()};
    const QString big(40, QLatin1Char('x')); // 10 tokens each
    struct Case {
        const char* name;
        int turns;
        QString content;
        qint64 maxMessages;
        qint64 maxTokens;
        size_t kept;
    };
    // The count bound is applied first, then the estimate. Twenty turns of 10 tokens shrink to 16
    // by count, then to 5, since 50 is not over a limit of 50. The estimate never cuts below two
    // turns: three turns against a limit of 10 stop at two, although these still weigh 20. The
    // count bound has no such floor, so zero or a negative number empties the list.
    const QList<Case> cases = {
        {"count bound", 20, QStringLiteral("short"), 16, 6000, 16},
        {"within both", 5, QStringLiteral("short"), 16, 6000, 5},
        {"two always survive", 2, big, 16, 10, 2},
        {"three over the estimate", 3, big, 16, 10, 2},
        {"estimate after count", 20, big, 16, 50, 5},
        {"tiny estimate", 6, big, 16, 0, 2},
        {"zero messages", 4, QStringLiteral("short"), 0, 6000, 0},
        {"negative messages", 4, QStringLiteral("short"), -3, 6000, 0},
    };
    for (const Case& c : cases) {
        auto turns = std::make_shared<Json::Value>(Json::Value::array());
        for (int i = 0; i < c.turns; ++i) {
            Json::Value turn = Json::Value::object();
            turn["role"] = "user";
            turn["content"] = Json::Std(c.content);
            // All turns of a row have the same content, so this number is what tells which ones
            // survived.
            turn["n"] = i;
            turns->push_back(turn);
        }
        agent.setHistory(turns);
        agent.setMaxMessages(c.maxMessages);
        agent.setMaxEstimatedTokens(c.maxTokens);
        agent.PruneHistory();
        // Checked on the test's own pointer: pruning removes turns from the shared list in place.
        // The size must be right before back() is used below.
        ASSERT_EQ(turns->size(), c.kept) << c.name;
        if (c.kept > 0) {
            EXPECT_EQ(turns->back()["n"].get<int>(), c.turns - 1) << c.name << ": the newest turns stay";
        }
    }

    // Turns without "content" and stored values of other kinds count nothing.
    auto odd = std::make_shared<Json::Value>(Json::Value::array());
    odd->push_back(Json::Value::object({{"role", "user"}}));
    odd->push_back(Json::Value("not a turn"));
    odd->push_back(Json::Value::object({{"role", "user"}, {"content", "a b c d"}}));
    agent.setHistory(odd);
    // Only the third entry counts: "a b c d" is 5 tokens. The turn without content and the bare
    // string add nothing and must not throw.
    EXPECT_EQ(agent.CalculateEstimatedTokens(), 5);
}

TEST(DocumentAgentTest, ARequestCarriesTheBoundedConversationAndTheListIsShared) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    auto agent = clientFor(server);
    Events events(*agent);
    auto conversation = std::make_shared<Json::Value>(Json::Value::array());
    for (int i = 0; i < 20; ++i) {
        Json::Value turn = Json::Value::object();
        turn["role"] = i % 2 ? "assistant" : "user";
        turn["content"] = Json::Std(QStringLiteral("turn %1").arg(i));
        // Marks the last turn with a member the agent does not write itself, to show that stored
        // turns go out whole and are not rebuilt from role and content.
        if (i == 19)
            turn["name"] = "kept as stored";
        conversation->push_back(turn);
    }
    agent->setHistory(conversation);
    server.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Answer"))));
    agent->SendInstructionAsync(QStringLiteral("Next"), QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(events.responses.size(), 1, 10000);

    ASSERT_EQ(server.Requests().size(), 1);
    const auto body = Json::Parse(server.Requests()[0].body);
    ASSERT_TRUE(body);
    const Json::Value& messages = (*body)["messages"];
    // Pruning comes before the new instruction is added: 20 turns become turns 4 to 19, then
    // "Next" makes 17. With the system message in front and the final message behind, that is 19,
    // so turn 19 sits at index 16.
    ASSERT_EQ(messages.size(), 19u) << "system, 17 turns, final";
    EXPECT_EQ(Json::String(messages[1], "content"), QStringLiteral("turn 4"));
    EXPECT_EQ(Json::String(messages[16], "name"), QStringLiteral("kept as stored"));
    EXPECT_EQ(Json::String(messages[17], "content"), QStringLiteral("Next"));
    EXPECT_EQ(agent->History(), conversation);
    // The 16 kept turns plus instruction and answer; the list is not pruned again after the reply.
    EXPECT_EQ(conversation->size(), 18u) << "the document's own list holds the new turns";
    EXPECT_EQ(Json::String(conversation->back(), "content"), QStringLiteral("Answer"));

    // Clearing gives the agent a new list instead of emptying the shared one, so the document
    // keeps its 18 turns.
    agent->ClearHistory();
    EXPECT_TRUE(agent->History()->empty());
    EXPECT_EQ(conversation->size(), 18u);
    // Null and a value that is not an array are both replaced by an array, so code that appends
    // turns need not check for either.
    agent->setHistory(nullptr);
    EXPECT_TRUE(agent->History() && agent->History()->is_array());
    agent->setHistory(std::make_shared<Json::Value>(Json::Value::object()));
    EXPECT_TRUE(agent->History()->is_array());
}

TEST(DocumentAgentTest, TheFourTextConstructorSetsTheConnectionAndPrompt) {
    // Key and prompt are stored exactly as given, blanks included. No priming starts, so the
    // history is empty and no request is active.
    DocumentAgent custom(QStringLiteral(" k "), QStringLiteral("https://h/x"), QStringLiteral("m"),
                         QStringLiteral(" Own prompt "));
    EXPECT_EQ(custom.APIKey(), QStringLiteral(" k "));
    EXPECT_EQ(custom.EndpointURL(), QStringLiteral("https://h/x"));
    EXPECT_EQ(custom.ModelName(), QStringLiteral("m"));
    EXPECT_EQ(custom.SystemPrompt(), QStringLiteral(" Own prompt "));
    EXPECT_TRUE(custom.History()->empty());
    EXPECT_FALSE(custom.IsRequestActive());
    // A prompt of nothing but blanks and line breaks counts as missing and falls back to the short
    // built-in text, not the long one the default constructor uses.
    DocumentAgent blank(QString(), QString(), QString(), QStringLiteral(" \r\n "));
    EXPECT_EQ(blank.SystemPrompt(), DocumentAgent::ShortBuiltInPrompt());
}

TEST(DocumentAgentTest, AnEndpointWithAnUncheckedCertificateNeverSeesTheKey) {
    QSslCertificate certificate;
    QSslKey key;
    if (!LocalHttpServer::MakeSelfSignedCertificate(certificate, key))
        GTEST_SKIP() << "the openssl command is not available";
    LocalHttpServer server;
    ASSERT_TRUE(server.ListenTls(certificate, key));
    // If the agent accepted the certificate, this reply would arrive as a response and the check
    // for one error would fail.
    server.setDefaultReply(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("intercepted"))));
    auto agent = clientFor(server, QStringLiteral("sk-must-stay-home-123"));
    Events events(*agent);
    agent->SendInstructionAsync(QStringLiteral("Ask"), QStringLiteral("text"));
    QTRY_COMPARE_WITH_TIMEOUT(events.Count(), 1, 10000);
    ASSERT_EQ(events.errors.size(), 1);
    EXPECT_TRUE(events.errors[0].startsWith(QStringLiteral("Connection error: ")))
        << events.errors[0].toStdString();
    // The connection must break during the TLS handshake, before the header with the key is
    // written, so the server has no request to record.
    EXPECT_TRUE(server.Requests().isEmpty());
    // Shows that the agent did reach the server, so the error comes from the connection itself and
    // not from an earlier refusal of the URL. More than one connection is allowed in case of a
    // retry.
    EXPECT_GE(server.ConnectionCount(), 1);
}
