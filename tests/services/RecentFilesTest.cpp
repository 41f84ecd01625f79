/*
 * Checks the list of recently opened documents, kept newest first as JSON array text in the
 * settings value recents. UpdateRecents, RemoveRecent and Clear rewrite that value and raise
 * Updated, while Files gives a filtered view of it without missing files, the home page or its
 * template. The tests therefore compare two things: names() shows what a user would see, and
 * stored() shows what the setting really holds. A signal spy counts the updates.
 */
#include "TestEnvironment.h"

#include "services/RecentFiles.h"
#include "services/SettingsProvider.h"
#include "platform/Json.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
const QString Id = QStringLiteral("com.tarveshdarevirazuruza.quendrel");

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mSettings = std::make_unique<SettingsProvider>(Id);
        mHomeFile = file(QStringLiteral("tmp/home.md"));
        mHomeTemplate = file(QStringLiteral("resources/home.md"));
        // The excluded files are supplied through a callback that reads the fixture's members when
        // it is called, so it must not be used after the fixture is gone.
        mRecents = std::make_unique<RecentFiles>(*mSettings, [this] {
            return QList<BookmarkedFolderItemPtr>{mHomeFile, mHomeTemplate};
        });
        // The spy is attached last, so each test starts counting from zero.
        mSpy = std::make_unique<QSignalSpy>(mRecents.get(), &RecentFiles::Updated);
    }

    // A reference to a new file docs/<name>.
    BookmarkedFolderItemPtr file(const QString& name) {
        // A name with a slash is taken from the test root, any other from docs: tmp/home.md stays
        // as it is, f0.md becomes docs/f0.md.
        const QString path =
            QDir(mRoot).filePath(name.contains(u'/') ? name : QStringLiteral("docs/") + name);
        TestEnvironment::WriteFile(path, "# text\n");
        return std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native);
    }

    QList<BookmarkedFolderItemPtr> files(int count) {
        QList<BookmarkedFolderItemPtr> made;
        for (int i = 0; i < count; ++i)
            made << file(QStringLiteral("f%1.md").arg(i));
        return made;
    }

    // Opens each file in turn, so the last one ends up first.
    void open(const QList<BookmarkedFolderItemPtr>& list) {
        for (const auto& f : list)
            mRecents->UpdateRecents(f);
    }

    QStringList names() {
        QStringList result;
        for (const auto& f : mRecents->Files())
            result << f->Name();
        return result;
    }

    QStringList stored() {
        QStringList result;
        // Reads the setting past RecentFiles, so entries whose files are missing still show up
        // here. An absent value reads as an empty list.
        auto parsed = Json::Parse(mSettings->Lookup(QStringLiteral("recents"), QStringLiteral("[]")));
        EXPECT_TRUE(parsed && parsed->is_array());
        for (const auto& element : *parsed)
            result << QDir(mRoot).relativeFilePath(Json::Q(element.get<std::string>()));
        return result;
    }

    QString mRoot;
    std::unique_ptr<SettingsProvider> mSettings;
    BookmarkedFolderItemPtr mHomeFile;
    BookmarkedFolderItemPtr mHomeTemplate;
    // Declared after mSettings and before mSpy, because members are destroyed in reverse: the spy
    // goes first, then the list, then the settings it was given by reference.
    std::unique_ptr<RecentFiles> mRecents;
    std::unique_ptr<QSignalSpy> mSpy;
};
} // namespace

TEST_F(RecentFilesTest, NewestFirstAndAReopenedFileMovesToTheFront) {
    EXPECT_TRUE(mRecents->Files().isEmpty());
    const auto list = files(5);
    open(list);
    EXPECT_EQ(names(), (QStringList{"f4.md", "f3.md", "f2.md", "f1.md", "f0.md"}));
    EXPECT_EQ(mSpy->count(), 5);

    // The fifth stored entry moves up; the four before it shift down; no duplicate.
    mRecents->UpdateRecents(list[0]);
    EXPECT_EQ(names(), (QStringList{"f0.md", "f4.md", "f3.md", "f2.md", "f1.md"}));
    // Reopening the first entry stores the same list and still raises Updated.
    mRecents->UpdateRecents(list[0]);
    EXPECT_EQ(names(), (QStringList{"f0.md", "f4.md", "f3.md", "f2.md", "f1.md"}));
    // Five opens and two reopens make seven, so an update that leaves the order unchanged counts
    // too.
    EXPECT_EQ(mSpy->count(), 7);
    // The stored value is a compact JSON array text.
    EXPECT_TRUE(mSettings->Lookup(QStringLiteral("recents"), {}).startsWith(QStringLiteral("[\"")));
}

TEST_F(RecentFilesTest, KeepsAtMostElevenEntries) {
    const auto list = files(13);
    open(list.mid(0, 12));
    // f11 .. f1: the oldest, f0, fell off.
    ASSERT_EQ(mRecents->Files().size(), 11);
    EXPECT_EQ(names().first(), QStringLiteral("f11.md"));
    EXPECT_EQ(names().last(), QStringLiteral("f1.md"));

    // The entry stored fifth moves to the front and the eleventh is dropped: ten remain.
    mRecents->UpdateRecents(list[7]);
    // The result is as if the old list were cut to ten entries before the reopened one is moved:
    // f1, in eleventh place, is cut, f7 leaves fifth place, and nine others follow it.
    EXPECT_EQ(names(), (QStringList{"f7.md", "f11.md", "f10.md", "f9.md", "f8.md", "f6.md", "f5.md", "f4.md",
                                    "f3.md", "f2.md"}));

    // Eleven entries again; the entry stored eleventh comes first with the ten others, no duplicate.
    mRecents->UpdateRecents(list[12]);
    ASSERT_EQ(names().size(), 11);
    EXPECT_EQ(names().last(), QStringLiteral("f2.md"));
    // Here the reopened file is itself the eleventh, so the cut takes its old entry and ten others
    // remain behind it, eleven in all.
    mRecents->UpdateRecents(list[2]);
    EXPECT_EQ(names(), (QStringList{"f2.md", "f12.md", "f7.md", "f11.md", "f10.md", "f9.md", "f8.md", "f6.md",
                                    "f5.md", "f4.md", "f3.md"}));
}

TEST_F(RecentFilesTest, MissingFilesAreHiddenAndDroppedAtTheNextUpdate) {
    const auto list = files(3);
    open(list);
    ASSERT_TRUE(QFile::remove(list[1]->NativePath()));
    EXPECT_EQ(names(), (QStringList{"f2.md", "f0.md"}));
    // Reading hides the removed f1.md but does not write, so the setting still has three entries.
    EXPECT_EQ(stored().size(), 3);

    // A file whose folder is gone too.
    const auto gone = file(QStringLiteral("gone/g.md"));
    mRecents->UpdateRecents(gone);
    ASSERT_TRUE(QDir(QDir(mRoot).filePath(QStringLiteral("gone"))).removeRecursively());
    EXPECT_EQ(names(), (QStringList{"f2.md", "f0.md"}));

    // This update writes the list anew and leaves out g.md, whose folder was removed after it was
    // stored.
    mRecents->UpdateRecents(list[0]);
    EXPECT_EQ(stored(), (QStringList{"docs/f0.md", "docs/f2.md"}));
}

TEST_F(RecentFilesTest, HomePageAndTemplateNeverJoinTheList) {
    open(files(2));
    const int before = mSpy->count();
    const QString text = mSettings->Lookup(QStringLiteral("recents"), {});
    mRecents->UpdateRecents(mHomeFile);
    mRecents->UpdateRecents(mHomeTemplate);
    // Neither call raises Updated or touches the stored text.
    EXPECT_EQ(mSpy->count(), before);
    EXPECT_EQ(mSettings->Lookup(QStringLiteral("recents"), {}), text);

    // Even when stored by someone else, they are not listed.
    Json::Value array = Json::Value::array();
    array.push_back(Json::Std(mHomeFile->SaveInfo()));
    array.push_back(Json::Std(mHomeTemplate->SaveInfo()));
    array.push_back(Json::Std(QDir(mRoot).filePath(QStringLiteral("docs/f0.md"))));
    // Writing the setting directly gets round the check in UpdateRecents, so this shows that Files
    // filters as well. The ordinary f0.md proves that the value was read at all.
    mSettings->setValue(QStringLiteral("recents"), Json::Dump(array));
    EXPECT_EQ(names(), QStringList{"f0.md"});
}

TEST_F(RecentFilesTest, ClearAndRemoveStoreTheEmptyListAndRaiseUpdated) {
    const auto list = files(2);
    open(list);
    mRecents->RemoveRecent(list[0]);
    EXPECT_EQ(names(), QStringList{"f1.md"});
    mRecents->RemoveRecent(list[1]);
    // The fallback is empty, so finding [] means that an empty list was stored and not that the
    // value was removed.
    EXPECT_EQ(mSettings->Lookup(QStringLiteral("recents"), {}), QStringLiteral("[]"));
    open(list);
    mRecents->Clear();
    EXPECT_EQ(mSettings->Lookup(QStringLiteral("recents"), {}), QStringLiteral("[]"));
    // Two opens, two removals, two more opens and one clear make seven.
    EXPECT_EQ(mSpy->count(), 7);
}

// Needs a file system that tells letter case apart, so that both names are files of their own.
TEST_F(RecentFilesTest, PathsThatDifferInLetterCaseAreDifferentDocuments) {
    const auto lower = file(QStringLiteral("note.md"));
    const auto upper = file(QStringLiteral("Note.md"));
    open({lower, upper});
    EXPECT_EQ(names(), (QStringList{"Note.md", "note.md"}));
}

TEST_F(RecentFilesTest, AHandEditedValueThatIsNoListCountsAsEmpty) {
    const auto f = file(QStringLiteral("a b [1].md"));
    for (const QString& value :
         {QStringLiteral("not json"), QStringLiteral("{\"a\":1}"), QStringLiteral("[1, null]")}) {
        // The third value is a valid array, but neither of its entries is text, so it lists
        // nothing either.
        mSettings->setValue(QStringLiteral("recents"), value);
        EXPECT_TRUE(mRecents->Files().isEmpty()) << value.toStdString();
    }
    // Updates on top of the last unusable value: its entries are dropped and a new list of one
    // begins. The space and brackets in the name must come through the JSON text unchanged.
    mRecents->UpdateRecents(f);
    EXPECT_EQ(names(), QStringList{"a b [1].md"});
    EXPECT_EQ(stored(), QStringList{"docs/a b [1].md"});
}
