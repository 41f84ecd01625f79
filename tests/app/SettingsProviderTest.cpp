/*
 * Checks a settings store that keeps its values in one JSON file, through both its answers and the
 * bytes on disk. The fixture resets the environment before each test, and file() names the path
 * the tests seed and inspect behind the provider's back. Lookup reads the file anew and takes a
 * default, Value answers from the last read, and setValue rewrites the file. Content that cannot
 * be read or parsed gives defaults and blocks writing, while a failed write passes without an
 * exception.
 */
#include "TestEnvironment.h"

#include "app/SettingsProvider.h"
#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QString Id = QStringLiteral("com.tarveshdarevirazuruza.quendrel");

class SettingsProviderTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::Reset(); }
    QString folder() const { return QDir(KnownFolders::ApplicationData()).filePath(Id); }
    QString file() const { return QDir(folder()).filePath(QStringLiteral("settings.json")); }
};
} // namespace

TEST_F(SettingsProviderTest, ConstructionMakesTheFolderButNotTheFile) {
    SettingsProvider settings(Id);
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_FALSE(QFile::exists(file()));
    // The other tests seed and inspect file() directly, so it has to be the very path the provider
    // uses.
    EXPECT_EQ(settings.Path(), file());
    EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")), QStringLiteral("False"));
}

TEST_F(SettingsProviderTest, EmptyWhitespaceAndEmptyObjectGiveDefaults) {
    for (const QByteArray& content : {QByteArray(), QByteArray(" \n\t "), QByteArray("{}")}) {
        // The assignment that ends each round leaves a filled object behind, so the case's content
        // is put back before the next provider is made.
        TestEnvironment::WriteFile(file(), content);
        SettingsProvider settings(Id);
        EXPECT_EQ(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"))
            << content.toStdString();
        // Such a file holds nothing to lose, so an assignment writes it.
        settings.setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
        EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("1"));
    }
}

TEST_F(SettingsProviderTest, FirstAssignmentWritesOneMemberIndentedByTwo) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("recents"), QStringLiteral("[\"/a b/c.md\"]"));
    const QByteArray written = TestEnvironment::ReadFile(file());
    // Compared byte for byte: the quotes inside the value are escaped, the slashes are not, and no
    // newline follows the closing brace.
    EXPECT_EQ(written, QByteArray("{\n  \"recents\": \"[\\\"/a b/c.md\\\"]\"\n}"));
    // The list is a JSON string whose text is an array, not an array.
    auto parsed = Json::Parse(written);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE((*parsed)["recents"].is_string());
}

// A replaced member keeps its place and a new one goes to the end: showDiffs stays between zeta
// and alpha, and tooltips comes after alpha.
TEST_F(SettingsProviderTest, AssignmentKeepsUnknownMembersAndTheirOrder) {
    TestEnvironment::WriteFile(file(),
                               "{\"zeta\": {\"nested\": [1, 2]}, \"showDiffs\": \"False\", \"alpha\": 3}");
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
    settings.setValue(QStringLiteral("tooltips"), QStringLiteral("False"));
    auto parsed = Json::Parse(TestEnvironment::ReadFile(file()));
    ASSERT_TRUE(parsed);
    // Dumped without whitespace, so this comparison is about members, types and order, whatever
    // the layout of the file: alpha must still be the number 3, not a string.
    EXPECT_EQ(Json::Dump(*parsed),
              QStringLiteral(
                  "{\"zeta\":{\"nested\":[1,2]},\"showDiffs\":\"True\",\"alpha\":3,\"tooltips\":\"False\"}"));
    // Values that are not strings read back as their JSON text.
    EXPECT_EQ(settings.Lookup(QStringLiteral("alpha"), {}), QStringLiteral("3"));
    EXPECT_EQ(settings.Lookup(QStringLiteral("zeta"), {}), QStringLiteral("{\"nested\":[1,2]}"));
}

TEST_F(SettingsProviderTest, EveryLookupSeesChangesMadeByOtherWriters) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    // Stands in for another writer: the provider last wrote "1" itself, and has to notice the "2"
    // without being told.
    TestEnvironment::WriteFile(file(), "{\"defaultView\": \"2\"}");
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("2"));
    // The read form gives what was last read, without reading again.
    TestEnvironment::WriteFile(file(), "{}");
    EXPECT_EQ(settings.Value(QStringLiteral("defaultView")), QStringLiteral("2"));
    // This lookup also refreshes what Value answers from. Value gave "2" just before it and throws
    // just after it, though the file was "{}" both times, so the order of these three checks
    // matters.
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_THROW(settings.Value(QStringLiteral("defaultView")), KeyNotFoundException);
}

TEST_F(SettingsProviderTest, AssigningTheSameValueStillRewritesTheFile) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("tooltips"), QStringLiteral("True"));
    // Same value, but in compact form. If setValue skipped equal values, these bytes would remain;
    // the indented form expected below proves that a write took place.
    TestEnvironment::WriteFile(file(), "{\"tooltips\":\"True\"}");
    settings.setValue(QStringLiteral("tooltips"), QStringLiteral("True"));
    EXPECT_EQ(TestEnvironment::ReadFile(file()), QByteArray("{\n  \"tooltips\": \"True\"\n}"));
}

// A file that exists but cannot be read or parsed may hold the user's recents, pins and
// secrets: lookups fall back to defaults and no assignment replaces it.
TEST_F(SettingsProviderTest, DamagedFileGivesDefaultsAndIsNeverOverwritten) {
    // The last one nests 60,000 levels deep (120 KB), past what the JSON helper accepts.
    const QByteArray cases[] = {"{\"recents\": \"[]\", broken", "[1, 2, 3]", "\"text\"", "\xff\xfe{",
                                "{\"a\":" + QByteArray("[").repeated(60000) +
                                    QByteArray("]").repeated(60000) + "}"};
    // In turn: an object broken off midway, an array and a string where an object is needed, bytes
    // that are not UTF-8, and the deep nesting. The middle two are valid JSON, so parsing alone is
    // not enough to accept a file.
    for (const QByteArray& content : cases) {
        TestEnvironment::WriteFile(file(), content);
        SettingsProvider settings(Id);
        EXPECT_EQ(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"));
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        EXPECT_EQ(TestEnvironment::ReadFile(file()), content);
        // The refused value is not kept in memory either: the lookup gives the default "False",
        // not the "True" just assigned.
        EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")),
                  QStringLiteral("False"));
    }
}

TEST_F(SettingsProviderTest, UnreadableFileIsLeftAsItIs) {
    // Root ignores permission bits, so mode 0 would not make the file unreadable and the test
    // would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TestEnvironment::WriteFile(file(), "{\"recents\": \"[\\\"/x.md\\\"]\"}");
    ::chmod(QFile::encodeName(file()).constData(), 0);
    // Made while the file has mode 0, so construction also has to get past a file it cannot open.
    SettingsProvider settings(Id);
    EXPECT_EQ(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"));
    settings.setValue(QStringLiteral("recents"), QStringLiteral("[]"));
    ::chmod(QFile::encodeName(file()).constData(), 0600);
    // Can be read only now that the owner's access is restored. The "/x.md" entry must have
    // outlived the assignment of an empty list.
    EXPECT_EQ(TestEnvironment::ReadFile(file()), QByteArray("{\"recents\": \"[\\\"/x.md\\\"]\"}"));
}

TEST_F(SettingsProviderTest, UnwritableFolderLosesTheValueSilently) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("a"), QStringLiteral("1"));
    QFile::remove(file());
    // The constructor made this folder and an assignment does not make it again, so removing it
    // causes the failure. Unlike a permission change, this works for root too.
    QDir(folder()).removeRecursively();
    // The folder is gone: the write fails, nothing is raised, and the next read loses the value.
    EXPECT_NO_THROW(settings.setValue(QStringLiteral("b"), QStringLiteral("2")));
    EXPECT_EQ(settings.Lookup(QStringLiteral("b"), QStringLiteral("none")), QStringLiteral("none"));
}
