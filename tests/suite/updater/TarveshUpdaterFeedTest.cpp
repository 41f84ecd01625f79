/*
 * Gives the updater's feed reader small JSON texts and checks its verdict, and for an offered
 * update also the address, digest and version. The cases are rows of a table built from two
 * helpers, one for the program's entry and one for a platform inside it, so that a row shows
 * little more than the detail it is about. Separate tests cover the rule for download addresses
 * and the parsing of the running version.
 */
#include "suite/updater/TarveshUpdaterFeed.h"

#include <gtest/gtest.h>

namespace {
using Outcome = TarveshUpdaterFeed::Outcome;

constexpr const char* Bundle = "com.tarveshdarevirazuruza.quendrel";
// The rows use builds 38, 39 and 40 to stand just below, at and just above this number.
constexpr int RunningBuild = 39;
// 32 hex digits in mixed case, which shows that the reader takes both cases.
constexpr const char* Digest = "0123456789abcdef0123456789ABCDEF";

// A feed whose entry for this program is entryBody (the inside of its object).
QByteArray feedWith(const QString& entryBody) {
    // The entry for another program has build 99, so a reader that took the highest number in the
    // feed would wrongly offer an update. Both arguments go into one arg call, so a percent sign
    // inside entryBody is not taken for a placeholder.
    return QStringLiteral(R"({"other.app": {"buildNumber": 99}, "%1": {%2}})")
        .arg(QLatin1String(Bundle), entryBody)
        .toUtf8();
}

// Returns a whole object with its braces, unlike the entryBody of feedWith, which is only the
// inside.
QString platform(const char* url, const char* digest = Digest) {
    return QStringLiteral(R"({"url": "%1", "digest": "%2"})").arg(QLatin1String(url), QLatin1String(digest));
}

// The url and version matter only for an offered update. An empty version means that the row does
// not check it.
struct FeedCase {
    const char* name;
    QByteArray feed;
    Outcome expected;
    QString url = {};
    QString version = {};
};

TEST(TarveshUpdaterFeed, ReadsTheEntryOfThisProgram) {
    // The two addresses differ only so that the result reveals which platform entry was chosen.
    const QString win = platform("https://example.invalid/win.exe");
    const QString win64 = platform("https://example.invalid/win64.exe");
    // Absent and malformed differ: a missing build number means no update, while the text "40" in
    // its place makes the feed unreadable. Build 40 without a versionString is offered as version
    // "40". A null platform is passed over in favour of "win", but one that is present with an
    // empty url ends the search with no update.
    const FeedCase cases[] = {
        {"not JSON", "<html>", Outcome::Unreadable},
        {"not an object", "[1, 2]", Outcome::Unreadable},
        {"no entry for this program", R"({"other.app": {"buildNumber": 99}})", Outcome::NoUpdate},
        {"entry not an object", QStringLiteral(R"({"%1": 40})").arg(QLatin1String(Bundle)).toUtf8(),
         Outcome::Unreadable},
        {"same build", feedWith(QStringLiteral(R"("buildNumber": 39, "platforms": {"win": %1})").arg(win)),
         Outcome::NoUpdate},
        {"older build", feedWith(QStringLiteral(R"("buildNumber": 38, "platforms": {"win": %1})").arg(win)),
         Outcome::NoUpdate},
        {"no build number", feedWith(QStringLiteral(R"("platforms": {"win": %1})").arg(win)),
         Outcome::NoUpdate},
        {"build number not a number",
         feedWith(QStringLiteral(R"("buildNumber": "40", "platforms": {"win": %1})").arg(win)),
         Outcome::Unreadable},
        {"newer build without versionString",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": %1})").arg(win)),
         Outcome::Offered, QStringLiteral("https://example.invalid/win.exe"), QStringLiteral("40")},
        {"most specific platform wins",
         feedWith(
             QStringLiteral(
                 R"("buildNumber": 40, "versionString": "1.2", "platforms": {"win": %1, "win-x86-64": %2})")
                 .arg(win, win64)),
         Outcome::Offered, QStringLiteral("https://example.invalid/win64.exe"), QStringLiteral("1.2")},
        {"null platform counts as absent",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win-x86": null, "win": %1})").arg(win)),
         Outcome::Offered, QStringLiteral("https://example.invalid/win.exe")},
        {"chosen platform without url",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win-x86": {"url": ""}, "win": %1})")
                      .arg(win)),
         Outcome::NoUpdate},
        {"no known platform",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"mac": %1})").arg(win)),
         Outcome::NoUpdate},
        {"platforms absent", feedWith(QStringLiteral(R"("buildNumber": 40)")), Outcome::Unreadable},
        {"platforms not an object", feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": [])")),
         Outcome::Unreadable},
        {"platform entry not an object",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": "x"})")), Outcome::Unreadable},
        {"no digest",
         feedWith(QStringLiteral(
             R"("buildNumber": 40, "platforms": {"win": {"url": "https://example.invalid/a"}})")),
         Outcome::NoDigest},
        {"digest with spaces",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": %1})")
                      .arg(platform("https://example.invalid/a", " 0123456789abcdef0123456789abcdef "))),
         Outcome::NoDigest},
        {"digest too short",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": %1})")
                      .arg(platform("https://example.invalid/a", "0123456789abcdef"))),
         Outcome::NoDigest},
        {"plain http to another host",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": %1})")
                      .arg(platform("http://example.invalid/a.exe"))),
         Outcome::InsecureAddress},
        {"http to loopback",
         feedWith(QStringLiteral(R"("buildNumber": 40, "platforms": {"win": %1})")
                      .arg(platform("http://127.0.0.1:8080/a.exe"))),
         Outcome::Offered, QStringLiteral("http://127.0.0.1:8080/a.exe")},
    };
    for (const FeedCase& c : cases) {
        // The rows share the same expectations, so the name is what tells a failing row apart.
        SCOPED_TRACE(c.name);
        const TarveshUpdaterFeed::Result result =
            TarveshUpdaterFeed::Read(c.feed, QString::fromLatin1(Bundle), RunningBuild);
        // Compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(result.Kind), int(c.expected));
        if (c.expected == Outcome::Offered) {
            EXPECT_EQ(result.DownloadUrl, c.url);
            // Hex digits mean the same in either case, so the check does not depend on whether the
            // reader keeps the case it was given.
            EXPECT_EQ(result.Digest.toLower(), QString::fromLatin1(Digest).toLower());
            if (!c.version.isEmpty()) {
                EXPECT_EQ(result.VersionString, c.version);
            }
        }
    }
}

// Plain http passes only for this machine, by name, IPv4 or IPv6 address. The whole host has to
// match: 127.0.0.1.example.invalid merely begins like the loopback address and is refused. The
// scheme is compared without regard to case, and text with no scheme is refused.
TEST(TarveshUpdaterFeed, AllowsOnlyHttpsOrLoopbackHttp) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.invalid/setup.exe", true},
        {"HTTPS://example.invalid/setup.exe", true},
        {"http://127.0.0.1:9/setup.exe", true},
        {"http://localhost/setup.exe", true},
        {"http://[::1]/setup.exe", true},
        {"http://example.invalid/setup.exe", false},
        {"http://127.0.0.1.example.invalid/a", false},
        {"ftp://example.invalid/setup.exe", false},
        {"file:///tmp/setup.exe", false},
        {"setup.exe", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(TarveshUpdaterFeed::IsAllowedDownloadURL(QString::fromLatin1(url)), allowed) << url;
}

TEST(TarveshUpdaterFeed, RunningVersionComesFromTheVersionText) {
    const auto version = TarveshUpdaterFeed::RunningVersion::Parse(QStringLiteral("1.1.1.39"));
    EXPECT_EQ(version.Text(), QStringLiteral("1.1.1"));
    EXPECT_EQ(version.NonRelease, 39);
    EXPECT_EQ(TarveshUpdaterFeed::RunningVersion::Parse(QString()).NonRelease, 0);
}
} // namespace
