/*
 * Checks the list of pinned documents, which lives in the settings value pinnedFiles as JSON array
 * text with the newest pin first. The tests change it through SetPinned or by writing the setting
 * directly, then compare what Paths, IsPinned and the raw setting give back.
 */
#include "TestEnvironment.h"

#include "services/PinnedFiles.h"
#include "services/SettingsProvider.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class PinnedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mSettings = std::make_unique<SettingsProvider>(QStringLiteral("com.tarveshdarevirazuruza.quendrel"));
        for (const char* name : {"a.md", "b.md", "C.md"})
            TestEnvironment::WriteFile(file(QString::fromLatin1(name)), "x");
    }
    QString file(const QString& name) const { return QDir(mRoot).filePath(QStringLiteral("docs/") + name); }
    // The fallback is not valid list text, so an absent value cannot be mistaken for a stored
    // empty list.
    QString stored() { return mSettings->Lookup(QStringLiteral("pinnedFiles"), QStringLiteral("<none>")); }

    QString mRoot;
    std::unique_ptr<SettingsProvider> mSettings;
};

TEST_F(PinnedFilesTest, NewestFirstCompactAndExact) {
    PinnedFiles pins(*mSettings);
    EXPECT_FALSE(pins.IsPinned(file(QStringLiteral("a.md"))));
    pins.SetPinned(file(QStringLiteral("a.md")), true);
    pins.SetPinned(file(QStringLiteral("b.md")), true);
    EXPECT_EQ(stored(), QStringLiteral("[\"%1\",\"%2\"]").arg(file(QStringLiteral("b.md")), file(QStringLiteral("a.md"))));
    // Pinning again moves to the front; paths compare with their letter case.
    pins.SetPinned(file(QStringLiteral("a.md")), true);
    EXPECT_EQ(pins.Paths(), QStringList({file(QStringLiteral("a.md")), file(QStringLiteral("b.md"))}));
    EXPECT_FALSE(pins.IsPinned(file(QStringLiteral("A.md"))));
    pins.SetPinned(file(QStringLiteral("b.md")), false);
    // Unpinning a path that is no longer pinned changes nothing.
    pins.SetPinned(file(QStringLiteral("b.md")), false);
    EXPECT_EQ(pins.Paths(), QStringList({file(QStringLiteral("a.md"))}));
    // A document without a file is never pinned and stores nothing.
    pins.SetPinned(QString(), true);
    EXPECT_FALSE(pins.IsPinned(QString()));
    EXPECT_EQ(pins.Paths().size(), 1);
}

TEST_F(PinnedFilesTest, MalformedValuesAndEntriesAreSkipped) {
    // One object serves all the values below, so Paths has to follow the setting as it is now, not
    // as it was at construction.
    PinnedFiles pins(*mSettings);
    for (const QString& value : {QStringLiteral("not json"), QStringLiteral("{\"a\":1}"), QStringLiteral("42")}) {
        mSettings->setValue(QStringLiteral("pinnedFiles"), value);
        EXPECT_TRUE(pins.Paths().isEmpty()) << value.toStdString();
    }
    // Of the seven entries, the number, the empty text, the null and the path in a missing folder
    // are skipped. Three remain, because reading does not merge the repeated C.md.
    mSettings->setValue(QStringLiteral("pinnedFiles"),
                        QStringLiteral("[1, \"\", \"%1\", null, \"/no/such/folder/x.md\", \"%2\", \"%2\"]")
                            .arg(file(QStringLiteral("a.md")), file(QStringLiteral("C.md"))));
    EXPECT_EQ(pins.Paths(), QStringList({file(QStringLiteral("a.md")), file(QStringLiteral("C.md")), file(QStringLiteral("C.md"))}));
    pins.SetPinned(file(QStringLiteral("C.md")), false); // duplicates go too
    EXPECT_EQ(pins.Paths(), QStringList({file(QStringLiteral("a.md"))}));
}

} // namespace
