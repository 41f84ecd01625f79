/*
 * Checks what a client derives from its DSN and options before anything is sent: the service
 * address, the project, the authentication header, version texts, identifiers and option defaults.
 * Each test builds its own SentryTestClient from a DSN text. The second one also asks
 * SentryController for the shared instance, so there the failing call has to come before the first
 * successful one.
 */
#include "SentryTestClient.h"

#include "crashreport/SentryController.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(SentryClientTest, DSNSplitsIntoServiceKeyAndProject) {
    struct Case {
        const char* dsn;
        const char* uri;
        const char* key;
        const char* project;
    };
    const Case cases[] = {
        {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4711", "https://o1.ingest.example.io",
         "0123456789abcdef0123456789abcdef", "4711"},
        {"http://k@127.0.0.1:9/1", "http://127.0.0.1:9", "k", "1"},
        // Several path segments all go into the project.
        {"https://k@a.b/api/7/x", "https://a.b", "k", "api/7/x"},
    };
    for (const Case& c : cases) {
        SentryTestClient client(QString::fromLatin1(c.dsn));
        EXPECT_EQ(client.URI, QString::fromLatin1(c.uri)) << c.dsn;
        EXPECT_EQ(client.ProjectID(), QString::fromLatin1(c.project)) << c.dsn;
        // The key is read off the end of the header, which works because sentry_key is its last
        // field.
        EXPECT_TRUE(
            client.GetEnvelopeHeader().endsWith(QStringLiteral(",sentry_key=") + QLatin1String(c.key)))
            << c.dsn;
    }
}

// Each text lacks one part: the @, the scheme, a dot in the host, and the project path.
TEST(SentryClientTest, UnparsableDSNRaisesAndLeavesNoInstance) {
    for (const char* dsn :
         {"https://key.host/1", "key@host.io/1", "https://key@host/1", "https://key@host.io"})
        EXPECT_THROW(SentryTestClient(QString::fromLatin1(dsn)), NilObjectException) << dsn;
    EXPECT_THROW(SentryController::GetInstance(QStringLiteral("no dsn")), NilObjectException);
    // A later call tries again and keeps the first good DSN.
    SentryController* first = SentryController::GetInstance(QStringLiteral("https://a@b.c/1"));
    SentryController* second = SentryController::GetInstance(QStringLiteral("https://x@y.z/2"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->ProjectID(), QStringLiteral("1"));
    EXPECT_TRUE(first->HasOptions());
}

TEST(SentryClientTest, AuthenticationHeaderHasTheServiceForm) {
    SentryTestClient client(QStringLiteral("https://0123456789abcdef0123456789abcdef@o.example.io/5"));
    static const QRegularExpression form(
        QStringLiteral("^Sentry "
                       "sentry_version=7,sentry_client=Corvel-Sentry/"
                       "0.9,sentry_timestamp=[0-9]{10},sentry_key=[0-9a-f]{32}$"));
    const QString header = client.GetEnvelopeHeader();
    EXPECT_TRUE(form.match(header).hasMatch()) << header.toStdString();
    // Takes the text after "sentry_timestamp=" up to the next comma. The stamp counts whole
    // seconds, so two seconds of difference allow for the clock moving on between building the
    // header and this check.
    const qint64 stamp =
        header.section(QStringLiteral("sentry_timestamp="), 1).section(QLatin1Char(','), 0, 0).toLongLong();
    EXPECT_LE(qAbs(stamp - QDateTime::currentSecsSinceEpoch()), 2);
}

TEST(SentryClientTest, VersionsIdentifiersAndDefaults) {
    SentryTestClient client(QStringLiteral("https://k@h.io/1"));
    EXPECT_EQ(client.getAppVersion(false), QStringLiteral("1.1.1"));
    EXPECT_EQ(client.getAppVersion(true), QStringLiteral("1.1.1+39"));

    // 12 + 1 + 3 + 1 + 15 makes 32 lowercase hex digits without dashes. The fixed 4 is the version
    // digit of a random UUID, and [89ab] is its variant digit.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = client.GenerateUUID();
        EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(client.lastUUID(), id);
        seen.insert(id);
    }
    // The set swallows duplicates, so a size of 200 means that no identifier came twice.
    EXPECT_EQ(seen.size(), 200);

    const SentryOptions defaults;
    EXPECT_TRUE(defaults.android_remove_line_numbers);
    EXPECT_FALSE(defaults.get_battery_status);
    EXPECT_EQ(defaults.persistant_breadcrumbs, 10);
    EXPECT_EQ(defaults.max_breadcrumbs, 100);
    EXPECT_FALSE(defaults.save_before_sending);
    EXPECT_DOUBLE_EQ(defaults.sample_rate, 1.0);
    EXPECT_DOUBLE_EQ(defaults.traces_sample_rate, 0.1);
    EXPECT_TRUE(defaults.app_name.isEmpty());
}
