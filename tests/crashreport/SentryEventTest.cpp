/*
 * Checks the JSON event that GenerateJSON builds from a SentryError, without sending it. What is
 * set on the client beforehand (options, tags, extra values, request, user, breadcrumbs) flows
 * into the event, so each test sets up that state first and then looks at the members that result.
 * Several tests compare key lists or dumped text, because the order of the members counts as well
 * as their values. Stacks are given innermost frame first and come out outermost first.
 */
#include "SentryTestClient.h"

#include "crashreport/SentryController.h"

#include <QLocale>
#include <QObject>
#include <gtest/gtest.h>

namespace {

const QString DSN = QStringLiteral("https://0123456789abcdef0123456789abcdef@o.example.io/5");

// Addresses count up from 1000 in the order given, so an address tells which frame it belongs to:
// for {"A", "B"}, A gets 1000 and B gets 1001.
SentryError errorWithFrames(const QStringList& innermostFirst,
                            const QString& message = QStringLiteral("Boom"), int number = 7) {
    QList<SentryError::StackFrame> frames;
    quint64 address = 1000;
    for (const QString& name : innermostFirst)
        frames.append({name, address++});
    return SentryError(QStringLiteral("NilObjectException"), message, number, frames);
}

// Joins the function names in the order of the event, each followed by a semicolon, so that a
// whole stack compares as one string, such as "B;A;".
std::string functions(const Json::Value& event) {
    std::string names;
    for (const auto& frame : event["exception"][0]["stacktrace"]["frames"])
        names += frame["function"].get<std::string>() + ";";
    return names;
}

} // namespace

TEST(SentryEventTest, MembersInTheirOrder) {
    SentryTestClient client(DSN);
    client.Options().app_name = QStringLiteral("Zozove_Darozoz");
    // Pins the client's time, so that the event's timestamp can be compared with a known value
    // below.
    client.now = QDateTime::currentDateTimeUtc();
    const Json::Value event =
        client.GenerateJSON(errorWithFrames({QStringLiteral("Inner")}), QString(),
                            QStringLiteral("what the user typed"), SentryController::error, {});
    // Comparing the keys as a list catches a missing member, an additional one and a changed order
    // alike.
    std::vector<std::string> keys;
    for (auto it = event.begin(); it != event.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "timestamp", "platform", "level", "environment",
                                              "message", "release", "exception", "tags", "contexts"}));
    EXPECT_EQ(event["event_id"], Json::Std(client.lastUUID()));
    // The event holds seconds with a fraction, so the milliseconds are divided by 1000.0; an
    // integer division would lose the fraction.
    EXPECT_NEAR(event["timestamp"].get<double>(), client.now.toMSecsSinceEpoch() / 1000.0, 0.001);
    EXPECT_EQ(event["platform"], "other");
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["environment"], "release");
    EXPECT_EQ(event["message"], "what the user typed");
    EXPECT_EQ(event["release"], "Zozove_Darozoz@1.1.1+39");
    EXPECT_EQ(event["exception"][0]["type"], "NilObjectException");
    // The value joins the message and the error number, here "Boom" and the helper's default 7.
    EXPECT_EQ(event["exception"][0]["value"], "Boom - ErrorNumber: 7");
    EXPECT_EQ(Json::Dump(event["exception"][0]["mechanism"]),
              QStringLiteral("{\"type\":\"generic\",\"handled\":false}"));

    const Json::Value& contexts = event["contexts"];
    std::vector<std::string> contextKeys;
    for (auto it = contexts.begin(); it != contexts.end(); ++it)
        contextKeys.push_back(it.key());
    EXPECT_EQ(contextKeys, (std::vector<std::string>{"os", "app", "runtime", "culture"}));
    const Json::Value& app = contexts["app"];
    EXPECT_EQ(app["build_type"], "release");
    EXPECT_EQ(app["app_version"], "1.1.1");
    EXPECT_EQ(app["build_date"], "2026-08-21T16:28:38Z");
    EXPECT_EQ(app["app_arch"], "x86 64-bit");
    // This is the file name of the running executable. The app_name option set above shows in the
    // release, not here.
    EXPECT_EQ(app["app_name"], Json::Std(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    EXPECT_TRUE(app["app_memory"].is_number_unsigned());
    EXPECT_GT(app["app_memory"].get<quint64>(), 0u);
    EXPECT_EQ(contexts["runtime"]["name"], "Corvel");
    EXPECT_TRUE(contexts["culture"].contains("locale.DecimalSeparator"));

    // The same OS object for every event; a new identifier each time.
    const Json::Value second = client.GenerateJSON(errorWithFrames({}), QString(), QString(), 3, {});
    EXPECT_EQ(second["contexts"]["os"], contexts["os"]);
    EXPECT_NE(second["event_id"], event["event_id"]);
    // An empty user message leaves the member out rather than writing an empty text.
    EXPECT_FALSE(second.contains("message"));
    EXPECT_EQ(second["level"], "info");
    // Level 3 gave "info" above; 7 matches no level, and then the member is left out.
    EXPECT_FALSE(client.GenerateJSON(errorWithFrames({}), QString(), QString(), 7, {}).contains("level"));
}

// The event reverses the given frames and may add a closing frame at the end. If the caller names
// a function, that is the closing frame. Otherwise the client picks a culprit from the stack,
// going from the innermost frame outwards and passing over raise and runtime frames.
TEST(SentryEventTest, FramesClosingFrameAndMechanism) {
    struct Case {
        QStringList frames; // innermost first
        QString function;
        bool addresses;
        std::string expected;
        bool mechanism;
        bool culpritTag;
    };
    const QString test = QStringLiteral("Corvel_Sentry.SentryController.SendTestException");
    // In the first case RaiseA is passed over and B is the culprit, so C;B;RaiseA is followed by B
    // once more. In the second case each frame is passed over, "RAISEc" too in spite of its
    // capitals, and no closing frame is added.
    const Case cases[] = {
        {{"RaiseA", "B", "C"}, {}, false, "C;B;RaiseA;B;", true, false},
        {{"RaiseA", "runtimeB", "RAISEc"}, {}, false, "RAISEc;runtimeB;RaiseA;", true, false},
        {{"A", "B"}, test, false, "B;A;" + test.toStdString() + ";", false, true},
        {{"A"}, QStringLiteral("app.unhandledexception"), false, "A;app.unhandledexception;", true, true},
        {{"A", "B"}, {}, true, "B;A;A;", true, false},
        // The handler that captured the stack is never the culprit.
        {{"App::UnhandledException(RuntimeException const&)", "windowMain::Save()"},
         {},
         false,
         "windowMain::Save();App::UnhandledException(RuntimeException const&);windowMain::Save();",
         true,
         false},
    };
    for (const Case& c : cases) {
        SentryTestClient client(DSN);
        client.Options().include_StackFrame_address = c.addresses;
        const Json::Value event = client.GenerateJSON(errorWithFrames(c.frames), c.function, {}, 1, {});
        EXPECT_EQ(functions(event), c.expected) << c.frames.join(',').toStdString();
        // Among these cases, only the event whose function is SendTestException has no mechanism.
        EXPECT_EQ(event["exception"][0].contains("mechanism"), c.mechanism) << c.expected;
        // The tag appears in the two cases where the caller names the function. A culprit picked
        // from the stack sets none.
        EXPECT_EQ(event["tags"].contains("culprit"), c.culpritTag) << c.expected;
        const Json::Value& frames = event["exception"][0]["stacktrace"]["frames"];
        for (size_t i = 0; i < frames.size(); ++i) {
            // A closing frame was added only if the event has more frames than the error had; it
            // is then the last one.
            const bool closing = i + 1 == frames.size() && frames.size() > size_t(c.frames.size());
            EXPECT_EQ(frames[i].contains("filename"), c.addresses) << c.expected << " " << i;
            if (c.addresses) {
                // The order is reversed, so the addresses fall: for {"A", "B"}, B has 1000 + 2 - 1
                // - 0 = 1001 and A has 1000. The closing frame has no address of its own and shows
                // "0".
                EXPECT_EQ(frames[i]["filename"],
                          closing ? "0" : std::to_string(1000 + c.frames.size() - 1 - i));
            }
            // With addresses on, each frame names its module; with them off, only the closing
            // frame does.
            EXPECT_EQ(frames[i].contains("module"), c.addresses || closing) << c.expected << " " << i;
        }
    }
}

TEST(SentryEventTest, ValueAndReleaseTexts) {
    SentryTestClient client(DSN);
    // Without a message the number stands alone, with no dash before it. Zero is written like
    // other numbers.
    EXPECT_EQ(client.GenerateJSON(SentryError(QStringLiteral("E"), QString(), 0), {}, {}, 1,
                                  {})["exception"][0]["value"],
              "ErrorNumber: 0");
    EXPECT_EQ(client.GenerateJSON(SentryError(QStringLiteral("E"), QStringLiteral("M"), -3), {}, {}, 1,
                                  {})["exception"][0]["value"],
              "M - ErrorNumber: -3");
    const std::string executable =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // With an empty app_name option, the release falls back to the executable's file name.
    EXPECT_EQ(client.GenerateJSON(SentryError(), {}, {}, 1, {})["release"], executable + "@1.1.1+39");
    // A client may have no options at all. Events must still be built then, with the same fallback
    // for the release and with frame addresses included.
    client.setOptions(std::nullopt);
    const Json::Value noOptions = client.GenerateJSON(errorWithFrames({QStringLiteral("A")}), {}, {}, 1, {});
    EXPECT_EQ(noOptions["release"], executable + "@1.1.1+39");
    EXPECT_TRUE(noOptions["exception"][0]["stacktrace"]["frames"][0].contains("filename"));
}

TEST(SentryEventTest, TagsExtrasRequestUserAndBreadcrumbs) {
    SentryTestClient client(DSN);
    client.AddGlobalTag(QStringLiteral("k"), 1);
    // The same key as the global tag: the tag for a single report wins, so the event shows 2 and
    // not 1.
    client.AddTag(QStringLiteral("k"), 2);
    client.AddTag(QStringLiteral("offline"), QStringLiteral("yes"));
    client.AddExtraKeyValue(QStringLiteral("n"), 5);
    // A QObject pointer has no JSON form. The extra value keeps its key and gets an error text, so
    // one bad value does not cost the others.
    client.AddExtraKeyValue(QStringLiteral("bad"), QVariant::fromValue(static_cast<QObject*>(&client)));
    // A map is written as a string holding its JSON, hence the escaped quotes in the expected
    // text.
    client.AddExtraKeyValue(QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), 1}});
    client.DefineRequest(QStringLiteral("GET"), QStringLiteral("https://h/p?x=1?y"), {}, {});
    Json::Value event = client.GenerateJSON(SentryError(), {}, {}, 1, {});
    EXPECT_EQ(event["tags"]["k"], 2);
    EXPECT_EQ(event["tags"]["offline"], "yes");
    // The values come out sorted by key, although "n" was added first.
    EXPECT_EQ(Json::Dump(event["extra"]),
              QStringLiteral("{\"bad\":\"ERROR PARSING VALUE\",\"map\":\"{\\\"a\\\":1}\",\"n\":5}"));
    EXPECT_EQ(Json::Dump(*client.lastRequest),
              QStringLiteral("{\"method\":\"GET\",\"url\":\"https://h/p\",\"query_string\":\"x=1?y\"}"));
    EXPECT_EQ(event["request"], *client.lastRequest);
    EXPECT_FALSE(event.contains("user"));
    EXPECT_FALSE(event.contains("breadcrumbs"));

    // Tags out of their limits are refused; a number stays a number.
    client.AddGlobalTag(QString(33, QLatin1Char('x')), 1);
    // Both limits are inclusive: a key of 32 characters and a value of 200 are taken, while 33 and
    // 201 are refused.
    client.AddGlobalTag(QString(32, QLatin1Char('y')), 1);
    client.AddGlobalTag(QStringLiteral("long"), QString(201, QLatin1Char('v')));
    client.AddGlobalTag(QStringLiteral("edge"), QString(200, QLatin1Char('v')));
    // An invalid QVariant is accepted as a value, whereas the list on the next line is refused.
    client.AddGlobalTag(QStringLiteral("none"), QVariant());
    client.AddGlobalTag(QStringLiteral("list"), QVariantList{1});
    // A QVariantMap returns its keys sorted, so the expected list is in alphabetical order and not
    // in the order of the calls.
    EXPECT_EQ(client.globalTags->keys(),
              (QStringList{QStringLiteral("edge"), QStringLiteral("k"), QStringLiteral("none"),
                           QString(32, QLatin1Char('y'))}));

    auto user = std::make_shared<SentryUser>();
    // Only the language is set. It shows up twice, as a tag and as "lang" in the user; the empty
    // id is still written, but the missing email is left out.
    user->language = QStringLiteral("fr");
    client.user = user;
    client.AddBreadcrumb(QStringLiteral("ui"), QStringLiteral("clicked"), 3);
    event = client.GenerateJSON(SentryError(), {}, {}, 1, {});
    EXPECT_EQ(event["tags"]["language"], "fr");
    EXPECT_TRUE(
        Json::Dump(event["user"]).startsWith(QStringLiteral("{\"id\":\"\",\"lang\":\"fr\",\"locale\":")));
    EXPECT_FALSE(event["user"].contains("email"));
    // This placeholder asks the service to fill in the address that the request came from.
    EXPECT_EQ(event["user"]["ip_address"], "{{auto}}");
    ASSERT_EQ(event["breadcrumbs"].size(), 1u);
    EXPECT_EQ(event["breadcrumbs"][0]["message"], "clicked");
}

TEST(SentryEventTest, UnwritableGlobalTagsAreDiscardedWhole) {
    SentryTestClient client(DSN);
    // Assigned directly, past the checks of AddGlobalTag, so that a value without a JSON form gets
    // into the set.
    client.globalTags =
        QVariantMap{{QStringLiteral("ok"), 1},
                    {QStringLiteral("obj"), QVariant::fromValue(static_cast<QObject*>(&client))}};
    client.AddTag(QStringLiteral("t"), 2);
    // One unwritable value discards the whole global set: "ok" disappears along with "obj", and
    // the member itself is reset. The tag meant for a single report is kept apart and survives.
    const Json::Value tags = client.GenerateTags({}, {});
    EXPECT_FALSE(tags.contains("ok"));
    EXPECT_EQ(tags["t"], 2);
    EXPECT_FALSE(client.globalTags.has_value());
}
