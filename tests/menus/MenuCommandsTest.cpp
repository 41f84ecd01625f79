#include "EventWait.h"
#include "MenuFixture.h"

#include "services/RecentFiles.h"
#include "menus/MenuCommands.h"

#include <QFileInfo>

namespace {
class MenuCommandsTest : public MenuTest {
protected:
    MenuCommands commands() {
        MenuCommands::Target target;
        target.CurrentDocument = [this] {
            ++windowsAsked;
            return current;
        };
        target.NewDocument = [this] { ++newDocuments; };
        target.OpenDocument = [this](const BookmarkedFolderItemPtr& file) { opened << file->NativePath(); };
        target.Recents = [this] { return recents.get(); };
        target.Commit = [this](FileGit* git) { committed << git; };
        return MenuCommands(std::move(target));
    }

    MarkdownFile* current = nullptr;
    int windowsAsked = 0;
    int newDocuments = 0;
    QStringList opened;
    QList<FileGit*> committed;
    std::unique_ptr<RecentFiles> recents;
};

using Command = bool (MenuCommands::*)();
struct Case {
    const char* name;
    Command command;
    // What the command returns without a current document.
    bool resultWithoutDocument;
};

const Case DocumentCommands[] = {
    {"FileSave", &MenuCommands::FileSave, false},
    {"FileSaveAs", &MenuCommands::FileSaveAs, false},
    {"PrintVisual", &MenuCommands::PrintVisual, true},
    {"PrintSource", &MenuCommands::PrintSource, true},
    {"PrintDiff", &MenuCommands::PrintDiff, true},
    {"ExportVisualPDF", &MenuCommands::ExportVisualPDF, true},
    {"ExportSourcePDF", &MenuCommands::ExportSourcePDF, true},
    {"ExportDiffPDF", &MenuCommands::ExportDiffPDF, true},
    {"ExportVisualHTML", &MenuCommands::ExportVisualHTML, true},
    {"GitRefresh", &MenuCommands::GitRefresh, true},
    {"GitAdd", &MenuCommands::GitAdd, true},
    {"GitCommit", &MenuCommands::GitCommit, true},
    {"GitFetch", &MenuCommands::GitFetch, true},
    {"GitPush", &MenuCommands::GitPush, true},
};
} // namespace

TEST_F(MenuCommandsTest, WithoutADocumentNothingHappens) {
    MenuCommands menu = commands();
    for (const Case& c : DocumentCommands) {
        SCOPED_TRACE(c.name);
        windowsAsked = 0;
        EXPECT_EQ((menu.*c.command)(), c.resultWithoutDocument);
        EXPECT_EQ(windowsAsked, 1) << "the frontmost window is looked for on every command";
    }
    EXPECT_TRUE(mDialogs->History().isEmpty());
    EXPECT_TRUE(committed.isEmpty());
}

TEST_F(MenuCommandsTest, DocumentCommandsReachTheCurrentDocument) {
    const QString path = file(QStringLiteral("a.md"), "# A\n\nText.\n");
    current = open(path);
    MenuCommands menu = commands();
    // Each print and export command shows its dialog (cancelled here), so nothing is written.
    for (const Case& c : DocumentCommands) {
        if (QString::fromLatin1(c.name).startsWith(QStringLiteral("Git")) ||
            QString::fromLatin1(c.name).startsWith(QStringLiteral("FileSave")))
            continue;
        SCOPED_TRACE(c.name);
        mDialogs->ClearHistory();
        EXPECT_TRUE((menu.*c.command)());
        EXPECT_TRUE(EventWait::Until([this] { return !mDialogs->History().isEmpty(); }, 60000));
    }

    // Save writes the edited text; Save As asks for a file and writes there.
    current->setSourceCode(QStringLiteral("# A\n\nEdited.\n"));
    ASSERT_TRUE(EventWait::Until([this] { return current->IsChanged(); }, 60000));
    mDialogs->ClearHistory();
    EXPECT_TRUE(menu.FileSave());
    EXPECT_TRUE(EventWait::Until([&] { return !current->IsChanged(); }, 60000));
    EXPECT_TRUE(mDialogs->History().isEmpty());
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n\nEdited.\n"));

    const QString copy = pathOf(QStringLiteral("b.md"));
    mDialogs->AnswerPath(copy);
    EXPECT_TRUE(menu.FileSaveAs());
    ASSERT_TRUE(EventWait::Until([&] { return QFileInfo::exists(copy); }, 60000));
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History()[0].Title, QStringLiteral("Save Markdown File"));
    EXPECT_EQ(TestEnvironment::ReadFile(copy), QByteArray("# A\n\nEdited.\n"));

    // Commit shows the dialog for the document's own runner, once the editor has handed over its
    // text.
    EXPECT_TRUE(menu.GitCommit());
    EXPECT_TRUE(EventWait::Until([&] { return !committed.isEmpty(); }, 60000));
    EXPECT_EQ(committed, QList<FileGit*>{current->git});
}

// File > Open starts beside the document in view; without one, where the dialog likes.
TEST_F(MenuCommandsTest, OpenStartsInTheCurrentDocumentsFolder) {
    MenuCommands menu = commands();
    EXPECT_TRUE(menu.FileOpen());
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History()[0].SuggestedPath, QString());

    const QString path = file(QStringLiteral("deep/folder/a.md"), "# A\n");
    current = open(path);
    mDialogs->ClearHistory();
    EXPECT_TRUE(menu.FileOpen());
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History()[0].Kind, QStringLiteral("open"));
    EXPECT_EQ(mDialogs->History()[0].SuggestedPath, QFileInfo(path).absolutePath());
}

TEST_F(MenuCommandsTest, FailuresBecomeMessagesAndLoseNothing) {
    const QString path = file(QStringLiteral("a.md"), "# A\n");
    current = open(path);
    MenuCommands menu = commands();

    // Save As into a folder that does not exist: a message, the document keeps its edits.
    current->setSourceCode(QStringLiteral("# A\n\nKept.\n"));
    ASSERT_TRUE(EventWait::Until([this] { return current->IsChanged(); }, 60000));
    mDialogs->AnswerPath(mRoot + QStringLiteral("/missing/folder/b.md"));
    EXPECT_NO_THROW(EXPECT_TRUE(menu.FileSaveAs()));
    ASSERT_TRUE(EventWait::Until([&] { return !mDialogs->MessageTexts().isEmpty(); }, 60000));
    EXPECT_TRUE(current->IsChanged());
    EXPECT_EQ(current->SourceCode(), QStringLiteral("# A\n\nKept.\n"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("# A\n"));
    ASSERT_FALSE(mDialogs->MessageTexts().isEmpty());
    EXPECT_EQ(mDialogs->History().last().Content.Title, QStringLiteral("Save Changes"));

    // A Git command while the runner is busy: the refusal is shown, the running one goes on.
    GitRepository repo;
    current = settled(repo.Path(QStringLiteral("doc.md")));
    for (Command second : {&MenuCommands::GitAdd, &MenuCommands::GitFetch, &MenuCommands::GitPush,
                           &MenuCommands::GitRefresh}) {
        mDialogs->ClearHistory();
        EXPECT_TRUE(menu.GitRefresh());
        ASSERT_TRUE(current->git->IsRunning());
        EXPECT_NO_THROW(EXPECT_TRUE((menu.*second)()));
        EXPECT_EQ(mDialogs->MessageTexts(),
                  QStringList{QStringLiteral("Git operation already in progress.")});
        EXPECT_TRUE(EventWait::Until([this] { return !current->git->IsRunning(); }, 30000));
    }
}

TEST_F(MenuCommandsTest, NewOpenAndClear) {
    MenuCommands menu = commands();
    EXPECT_TRUE(menu.FileNew());
    EXPECT_EQ(newDocuments, 1);

    // Cancelled: nothing opens.
    EXPECT_TRUE(menu.FileOpen());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(mDialogs->History().size(), 1);
    EXPECT_EQ(mDialogs->History()[0].Kind, QStringLiteral("open"));
    EXPECT_EQ(mDialogs->History()[0].Title, QStringLiteral("Open Markdown File"));

    // Three files open in the order chosen, so the last one ends up current; a path whose folder
    // is gone is told as the command line tells it, once the others have opened.
    const QStringList chosen{file(QStringLiteral("1.md"), "1"), file(QStringLiteral("2.md"), "2"),
                             mRoot + QStringLiteral("/gone/x.md"), file(QStringLiteral("3.md"), "3")};
    mDialogs->AnswerPaths(chosen);
    EXPECT_TRUE(menu.FileOpen());
    EXPECT_EQ(opened, (QStringList{chosen[0], chosen[1], chosen[3]}));
    EXPECT_EQ(mDialogs->MessageTexts(),
              QStringList{QStringLiteral("There is no file or folder \"%1\".").arg(chosen[2])});

    // Clear empties the stored list.
    EXPECT_TRUE(menu.RecentClear()); // no list yet: nothing to clear
    recents = std::make_unique<RecentFiles>(*mSettings, [] { return QList<BookmarkedFolderItemPtr>(); });
    recents->UpdateRecents(std::make_shared<BookmarkedFolderItem>(chosen[0], FolderItem::PathMode::Native));
    ASSERT_EQ(recents->Files().size(), 1);
    QSignalSpy updated(recents.get(), &RecentFiles::Updated);
    EXPECT_TRUE(menu.RecentClear());
    EXPECT_TRUE(recents->Files().isEmpty());
    EXPECT_EQ(updated.count(), 1);
}
