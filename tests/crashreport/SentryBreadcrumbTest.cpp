/*
 * Checks the breadcrumb trail that the client keeps in memory: how it stays within its limit and
 * which keys an entry carries. Breadcrumbs are appended with their running number as message, so
 * the trail can be compared with a list of numbers. When the trail is full, the oldest entries up
 * to persistant_breadcrumbs stay, the newest stay, and those between are folded into one
 * placeholder that counts them.
 */
#include "SentryTestClient.h"

#include <gtest/gtest.h>

namespace {

const QString DSN = QStringLiteral("https://k@o.example.io/5");

// The trail as messages: breadcrumb n has the message "n"; a placeholder shows as "<redacted>".
QStringList messages(const Json::Value& trail) {
    QStringList list;
    for (const auto& crumb : trail) {
        const QString message = Json::String(crumb, "message");
        // The count is dropped, so an expected list need not know how many entries were folded.
        list << (message.startsWith(QStringLiteral("<redacted x ")) ? QStringLiteral("<redacted>") : message);
    }
    return list;
}

// Both ends are included: range(9, 11) gives "9", "10", "11".
QStringList range(int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

TEST(SentryBreadcrumbTest, TrailFoldsItsMiddleAndKeepsTheOldest) {
    SentryTestClient client(DSN);
    for (int i = 1; i <= 101; ++i)
        client.AddBreadcrumbNavigation(QStringLiteral("a"), QStringLiteral("b"), QString::number(i));
    const double eleventh = client.Breadcrumbs()[10]["timestamp"].get<double>();
    // The limit here is 100 entries: 10 kept, 1 placeholder and the 89 from 13 to 101. The
    // placeholder needs a place of its own, so the first overflow folds two entries, 11 and 12.
    EXPECT_EQ(messages(client.Breadcrumbs()),
              range(1, 10) + QStringList{QStringLiteral("<redacted>")} + range(13, 101));
    // A reference into the trail, so its message is copied below before the next append changes
    // the trail.
    const Json::Value& placeholder = client.Breadcrumbs()[10];
    EXPECT_EQ(placeholder["type"], "default");
    EXPECT_EQ(placeholder["category"], "info");
    EXPECT_EQ(placeholder["level"], "info");
    EXPECT_FALSE(placeholder.contains("data"));
    EXPECT_EQ(placeholder["timestamp"].get<double>(), eleventh);
    const QString firstCount = Json::String(placeholder, "message");

    client.AddBreadcrumb(QStringLiteral("c"), QStringLiteral("102"), 3);
    EXPECT_EQ(messages(client.Breadcrumbs()),
              range(1, 10) + QStringList{QStringLiteral("<redacted>")} + range(14, 102));
    // The text in front of the count, "<redacted x ", is 12 characters long, and chopped(1) takes
    // off the closing bracket. Breadcrumb 13 has been folded since, so the count must have grown
    // by one.
    const qint64 before = firstCount.mid(12).chopped(1).toLongLong();
    EXPECT_EQ(Json::String(client.Breadcrumbs()[10], "message"),
              QStringLiteral("<redacted x %1>").arg(before + 1));
}

TEST(SentryBreadcrumbTest, TrailNeverOutgrowsItsLimit) {
    struct Case {
        int max;
        int keep;
        int appends;
        QStringList expected;
    };
    // With a limit of 5 and 2 kept, eight appends leave 1 and 2, the placeholder for 3 to 6, then
    // 7 and 8. When as many or more are to be kept than fit, the placeholder takes the last place
    // and newer entries vanish into it. A limit of 1 has no room for both, so the newest entry
    // wins, and a limit of 0 keeps nothing.
    const Case cases[] = {
        {5, 0, 8, range(4, 8)},                                           // a plain ring
        {5, 2, 8, range(1, 2) + QStringList{"<redacted>"} + range(7, 8)}, // fold
        {5, 5, 8, range(1, 4) + QStringList{"<redacted>"}},               // keep = max
        {5, 6, 8, range(1, 4) + QStringList{"<redacted>"}},               // keep = max + 1
        {5, 20, 30, range(1, 4) + QStringList{"<redacted>"}},             // keep > max + 1
        {1, 10, 4, QStringList{"4"}},
        {0, 10, 3, QStringList{}},
    };
    for (const Case& c : cases) {
        SentryTestClient client(DSN);
        client.Options().max_breadcrumbs = c.max;
        client.Options().persistant_breadcrumbs = c.keep;
        for (int i = 1; i <= c.appends; ++i) {
            client.AddBreadcrumb(QStringLiteral("c"), QString::number(i), 3);
            // Checked after each append, so that the trail may not exceed its limit even for a
            // moment between two calls.
            EXPECT_LE(int(client.Breadcrumbs().size()), c.max) << c.max << "/" << c.keep;
        }
        EXPECT_EQ(messages(client.Breadcrumbs()), c.expected) << c.max << "/" << c.keep;
    }

    // Lowering the limit shortens the trail at the next append.
    SentryTestClient client(DSN);
    client.Options().persistant_breadcrumbs = 0;
    for (int i = 1; i <= 10; ++i)
        client.AddBreadcrumb(QStringLiteral("c"), QString::number(i), 3);
    client.Options().max_breadcrumbs = 3;
    client.AddBreadcrumb(QStringLiteral("c"), QStringLiteral("11"), 3);
    // A single append drops eight entries at once: 11 minus the new limit of 3.
    EXPECT_EQ(messages(client.Breadcrumbs()), range(9, 11));
}

TEST(SentryBreadcrumbTest, RecordsTheirKeys) {
    SentryTestClient client(DSN);
    client.AddBreadcrumb(QStringLiteral("http"), QStringLiteral("net"), QStringLiteral("GET"), 1,
                         {{QStringLiteral("status"), 200}});
    // An empty message, a level of 9 and data holding a bare object pointer are each left out, so
    // category and timestamp remain.
    client.AddBreadcrumb(QStringLiteral("ui"), QString(), 9,
                         {{QStringLiteral("o"), QVariant::fromValue(static_cast<QObject*>(&client))}});
    // Navigation differs: its empty "from" and "to" are written as empty strings, so the data is
    // there.
    client.AddBreadcrumbNavigation(QString(), QString(), QString());
    const Json::Value& trail = client.Breadcrumbs();
    // Lists the keys in the order in which the object holds them, so the comparison also fixes the
    // order of writing.
    auto keys = [](const Json::Value& object) {
        QStringList names;
        for (auto it = object.begin(); it != object.end(); ++it)
            names << Json::Q(it.key());
        return names.join(',');
    };
    EXPECT_EQ(keys(trail[0]), QStringLiteral("type,category,timestamp,message,level,data"));
    EXPECT_EQ(Json::Dump(trail[0]["data"]), QStringLiteral("{\"status\":200}"));
    EXPECT_EQ(keys(trail[1]), QStringLiteral("category,timestamp"));
    EXPECT_EQ(keys(trail[2]), QStringLiteral("type,category,timestamp,data"));
    EXPECT_EQ(Json::Dump(trail[2]["data"]), QStringLiteral("{\"from\":\"\",\"to\":\"\"}"));
    EXPECT_NEAR(trail[2]["timestamp"].get<double>(), SentryController::GetCurrentTimestamp(), 5);

    EXPECT_EQ(client.LastBreadcrumb()->value("type", ""), "navigation");
    client.RemoveLastBreadcrumb();
    client.RemoveLastBreadcrumb();
    client.RemoveLastBreadcrumb();
    // The trail had three entries; this fourth removal meets an empty trail and must do nothing.
    client.RemoveLastBreadcrumb();
    EXPECT_FALSE(client.LastBreadcrumb().has_value());
}
