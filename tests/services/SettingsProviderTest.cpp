#include "TestEnvironment.h"

#include "services/SettingsProvider.h"
#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(settings.Path(), file());
    EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")), QStringLiteral("False"));
}

TEST_F(SettingsProviderTest, EmptyWhitespaceAndEmptyObjectGiveDefaults) {
    for (const QByteArray& content : {QByteArray(), QByteArray(" \n\t "), QByteArray("{}")}) {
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
    EXPECT_EQ(written, QByteArray("{\n  \"recents\": \"[\\\"/a b/c.md\\\"]\"\n}"));
    // The list is a JSON string whose text is an array, not an array.
    auto parsed = Json::Parse(written);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE((*parsed)["recents"].is_string());
}

TEST_F(SettingsProviderTest, AssignmentKeepsUnknownMembersAndTheirOrder) {
    TestEnvironment::WriteFile(file(),
                               "{\"zeta\": {\"nested\": [1, 2]}, \"showDiffs\": \"False\", \"alpha\": 3}");
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
    settings.setValue(QStringLiteral("tooltips"), QStringLiteral("False"));
    auto parsed = Json::Parse(TestEnvironment::ReadFile(file()));
    ASSERT_TRUE(parsed);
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
    TestEnvironment::WriteFile(file(), "{\"defaultView\": \"2\"}");
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("2"));
    // The read form gives what was last read, without reading again.
    TestEnvironment::WriteFile(file(), "{}");
    EXPECT_EQ(settings.Value(QStringLiteral("defaultView")), QStringLiteral("2"));
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_THROW(settings.Value(QStringLiteral("defaultView")), KeyNotFoundException);
}

TEST_F(SettingsProviderTest, AssigningTheSameValueStillRewritesTheFile) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("tooltips"), QStringLiteral("True"));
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
    for (const QByteArray& content : cases) {
        TestEnvironment::WriteFile(file(), content);
        SettingsProvider settings(Id);
        EXPECT_EQ(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"));
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        EXPECT_EQ(TestEnvironment::ReadFile(file()), content);
        EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")),
                  QStringLiteral("False"));
    }
}

TEST_F(SettingsProviderTest, UnreadableFileIsLeftAsItIs) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TestEnvironment::WriteFile(file(), "{\"recents\": \"[\\\"/x.md\\\"]\"}");
    ::chmod(QFile::encodeName(file()).constData(), 0);
    SettingsProvider settings(Id);
    EXPECT_EQ(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"));
    settings.setValue(QStringLiteral("recents"), QStringLiteral("[]"));
    ::chmod(QFile::encodeName(file()).constData(), 0600);
    EXPECT_EQ(TestEnvironment::ReadFile(file()), QByteArray("{\"recents\": \"[\\\"/x.md\\\"]\"}"));
}

TEST_F(SettingsProviderTest, UnwritableFolderLosesTheValueSilently) {
    SettingsProvider settings(Id);
    settings.setValue(QStringLiteral("a"), QStringLiteral("1"));
    QFile::remove(file());
    QDir(folder()).removeRecursively();
    // The folder is gone: the write fails, nothing is raised, and the next read loses the value.
    EXPECT_NO_THROW(settings.setValue(QStringLiteral("b"), QStringLiteral("2")));
    EXPECT_EQ(settings.Lookup(QStringLiteral("b"), QStringLiteral("none")), QStringLiteral("none"));
}

// A named pipe, a link to an endless device and a file past the size limit are no settings: each
// is treated as a damaged file (defaults, never overwritten), at once and without blocking.
TEST_F(SettingsProviderTest, OnlyARegularFileOfBoundedSizeIsRead) {
    QDir().mkpath(folder());
    const QByteArray path = QFile::encodeName(file());
    const auto expectDefaultsAndKept = [&](const char* what) {
        SettingsProvider settings(Id);
        EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")), QStringLiteral("False"))
            << what;
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        EXPECT_EQ(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")), QStringLiteral("False"))
            << what;
        EXPECT_EQ(settings.FileReads(), 0) << what << ": no bytes are read from it";
    };

    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    expectDefaultsAndKept("a named pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it was";
    ::unlink(path.constData());

    ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
    expectDefaultsAndKept("a link to /dev/zero");
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ::unlink(path.constData());

    // 50 MB of valid JSON, past the limit of 16 MB.
    const QByteArray huge = "{\"showDiffs\": \"True\", \"pad\": \"" +
                            QByteArray(50 * 1024 * 1024, 'x') + "\"}";
    TestEnvironment::WriteFile(file(), huge);
    expectDefaultsAndKept("a 50 MB file");
    EXPECT_EQ(QFileInfo(file()).size(), huge.size());
}

// A large settings file (20,000 recent files and 3,000 pins) is read once, however many lookups
// follow, and again only when it changes on disk: by its size, its time or its inode.
TEST_F(SettingsProviderTest, TheFileIsReadAgainOnlyWhenItChanges) {
    QStringList recents, pins;
    for (int i = 0; i < 20000; ++i)
        recents << QStringLiteral("/home/someone/documents/folder %1/notes about topic %1.md").arg(i);
    for (int i = 0; i < 3000; ++i)
        pins << QStringLiteral("/home/someone/pinned/pinned document %1.md").arg(i);
    Json::Value content = Json::Value::object();
    content["recents"] = Json::Std(QStringLiteral("[\"%1\"]").arg(recents.join(QStringLiteral("\",\""))));
    content["pinnedFiles"] = Json::Std(QStringLiteral("[\"%1\"]").arg(pins.join(QStringLiteral("\",\""))));
    content["defaultView"] = "2";
    TestEnvironment::WriteFile(file(), Json::DumpUtf8(content, 2));
    ASSERT_GT(QFileInfo(file()).size(), 1024 * 1024);

    SettingsProvider settings(Id);
    EXPECT_EQ(settings.FileReads(), 1);
    for (int i = 0; i < 1000; ++i) {
        settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]"));
        settings.Lookup(QStringLiteral("pinnedFiles"), QStringLiteral("[]"));
    }
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("2"));
    EXPECT_EQ(settings.FileReads(), 1);

    // Its own assignment is not read back.
    settings.setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    const qint64 afterOwnWrite = settings.FileReads();
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(settings.FileReads(), afterOwnWrite);

    // Another writer: a new file (new inode), then a change of the same size in place with a new time.
    TestEnvironment::WriteFile(file() + QStringLiteral(".new"), "{\"defaultView\": \"2\"}");
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QFile::rename(file() + QStringLiteral(".new"), file()));
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("2"));
    EXPECT_EQ(settings.FileReads(), afterOwnWrite + 1);
    {
        QFile same(file());
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        same.write("{\"defaultView\": \"0\"}");
        same.close();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file()).constData(), times, 0), 0);
    }
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("9")), QStringLiteral("0"));
    EXPECT_EQ(settings.FileReads(), afterOwnWrite + 2);
    EXPECT_EQ(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("9")), QStringLiteral("0"));
    EXPECT_EQ(settings.FileReads(), afterOwnWrite + 2);
}
