/*
 * Checks how command-line paths are sorted into those that open and those that are refused, and
 * what the user is told about them. Admit answers for one path and keeps a notice where there is
 * something to say; Tell then shows the kept notices as one dialog message. The tests install a
 * dialog service that records messages instead of asking a user, so they call Admit, then Tell,
 * and then read the recorded history. Real files, folders, a named pipe and permission bits in a
 * fresh test folder produce the different outcomes.
 */
#include "TestEnvironment.h"

#include "services/PathNotices.h"
#include "platform/ScriptedDialogService.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
class PathNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = TestEnvironment::Reset();
        mDialogs = ScriptedDialogService::Install();
    }
    // The installed service is shared by the whole process, so it is taken out here and does not
    // stay in place for the next test.
    void TearDown() override { DialogService::SetInstance(nullptr); }

    // Builds a path without creating anything, which is how the tests name missing files.
    QString at(const QString& relative) const { return QDir(mRoot).filePath(relative); }
    // Unlike at(), this writes the file first, so a path from here exists by the time Admit sees
    // it.
    QString file(const QString& relative) const {
        TestEnvironment::WriteFile(at(relative), "# text\n");
        return at(relative);
    }

    QString mRoot;
    ScriptedDialogService* mDialogs = nullptr;
};

// Each path named on a command line either opens, opens as a file still to be created, or is
// refused; the user reads about every one that does not simply open, naming it.
TEST_F(PathNoticesTest, EachPathThatDoesNotSimplyOpenIsToldByName) {
    const QString folder = at(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = at(QStringLiteral("pipe.md"));
    // A named pipe exists but is neither a regular file nor a folder. Mode 0600 lets the owner
    // read it, so a refusal comes from its kind and not from its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Return value and notice are independent, so each case states both. A folder with withFolders
    // false is refused silently, while the missing new.md is admitted and still told about. Only a
    // missing Markdown file whose folder exists counts as new: gone/new.md is refused because gone
    // is missing.
    const struct {
        const char* what;
        QString path;
        bool withFolders;
        bool opens;
        QString told; // empty: nothing to tell
    } cases[] = {
        {"a Markdown file", file(QStringLiteral("a.md")), true, true, {}},
        {"a Markdown file written in capitals", file(QStringLiteral("B.MD")), false, true, {}},
        {"a folder, where folders open", folder, true, true, {}},
        {"a folder, where folders are passed over", folder, false, false, {}},
        {"a missing folder", at(QStringLiteral("gone")), true, false,
         QStringLiteral("There is no file or folder \"%1\".").arg(at(QStringLiteral("gone")))},
        {"a missing file that is not Markdown", at(QStringLiteral("gone.txt")), false, false,
         QStringLiteral("There is no file or folder \"%1\".").arg(at(QStringLiteral("gone.txt")))},
        {"a Markdown file in a missing folder", at(QStringLiteral("gone/new.md")), true, false,
         QStringLiteral("There is no file or folder \"%1\".").arg(at(QStringLiteral("gone/new.md")))},
        {"a missing Markdown file", at(QStringLiteral("new.md")), false, true,
         QStringLiteral("\"%1\" does not exist yet. It opens as a new document, and your first save creates it.")
             .arg(at(QStringLiteral("new.md")))},
        {"a file that is not Markdown", file(QStringLiteral("plain.txt")), true, false,
         QStringLiteral("\"%1\" cannot be opened: it is not a Markdown (.md) file.")
             .arg(at(QStringLiteral("plain.txt")))},
        {"something neither file nor folder", fifo, true, false,
         QStringLiteral("\"%1\" cannot be opened: it is neither a file nor a folder.").arg(fifo)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no notice is carried over from the case before.
        PathNotices notices;
        EXPECT_EQ(notices.Admit(c.path, c.withFolders), c.opens);
        EXPECT_EQ(notices.IsEmpty(), c.told.isEmpty());
        // The recorded history outlives the loop's turns. Without clearing it, the second case
        // with a notice would find two messages where one is expected.
        mDialogs->ClearHistory();
        notices.Tell(nullptr);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(mDialogs->History().isEmpty());
            continue;
        }
        // Stops the test here when nothing was shown, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(mDialogs->History().size(), 1);
        const DialogService::Message& shown = mDialogs->History().first().Content;
        EXPECT_EQ(shown.Text, c.told);
        EXPECT_EQ(shown.Title, QStringLiteral("Open File"));
        // A file still to be created is news, not a refusal.
        EXPECT_EQ(shown.Kind, c.opens ? DialogService::Icon::Note : DialogService::Icon::Caution);
    }
}

// A file the user may not read would show as an empty document, which a save would write over.
TEST_F(PathNoticesTest, AFileOrFolderThatCannotBeReadIsRefused) {
    // Permission bits do not hold root back, so both paths below would be admitted and the test
    // would fail for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString locked = file(QStringLiteral("locked.md"));
    // The file exists and has a Markdown name, so the missing read permission is the one reason
    // left to refuse it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
    const QString closed = at(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::WriteOwner));
    PathNotices notices;
    EXPECT_FALSE(notices.Admit(locked, true));
    EXPECT_FALSE(notices.Admit(closed, true));
    notices.Tell(nullptr);
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History().first().Content.Text,
              QStringLiteral("\"%1\" cannot be opened: you may not read it.\n\n\"%2\" cannot be opened: you may "
                             "not read this folder.")
                  .arg(locked, closed));
    // Gives the owner full rights again, so that later code can list and enter the folder.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What one start named is told in one message, in the order named, and only once.
TEST_F(PathNoticesTest, TheNoticesOfOneStartAreToldTogetherOnce) {
    PathNotices notices;
    // An existing Markdown file adds no notice, so four paths lead to three parts in the message
    // below.
    EXPECT_TRUE(notices.Admit(file(QStringLiteral("here.md")), false));
    EXPECT_TRUE(notices.Admit(at(QStringLiteral("first new.md")), false));
    EXPECT_FALSE(notices.Admit(at(QStringLiteral("nowhere")), true));
    EXPECT_TRUE(notices.Admit(at(QStringLiteral("second new.md")), false));
    notices.Tell(nullptr);
    // The second call has nothing left to show, which is why the history still holds one message.
    notices.Tell(nullptr);
    ASSERT_EQ(mDialogs->History().size(), 1);
    const DialogService::Message& shown = mDialogs->History().first().Content;
    // A blank line between two paths' lines.
    const QStringList lines = shown.Text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(lines.size(), 3) << shown.Text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"%1\" does not exist yet.").arg(at(QStringLiteral("first new.md")))));
    EXPECT_EQ(lines[1], QStringLiteral("There is no file or folder \"%1\".").arg(at(QStringLiteral("nowhere"))));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\"%1\" does not exist yet.").arg(at(QStringLiteral("second new.md")))));
    // Something was refused: the message says so by its look.
    EXPECT_EQ(shown.Kind, DialogService::Icon::Caution);
    // Telling empties the object, even after a refusal.
    EXPECT_TRUE(notices.IsEmpty());
}
} // namespace
