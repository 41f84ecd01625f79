/*
 * Checks which menu items are enabled for a given document and Git state, and what the Recent
 * submenu lists. The enabling object under test gets its document and recent list through
 * callbacks that read the fixture's fields, so a test changes its situation by assigning those
 * fields. Opening a menu is imitated by two calls in a fixed order, after which item states are
 * read back. Changes that arrive with no menu opened are waited for through the event loop, since
 * they do not show at once.
 */
#include "EventWait.h"
#include "MenuFixture.h"

#include "services/RecentFiles.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuEnabling.h"
#include "menus/OpenRecentMenuItem.h"

#include <QMainWindow>
#include <QMenu>

namespace {
using Names = QSet<QString>;

// The result is a set, so the cases below can join lists with +, a union in which order and
// repeats do not matter.
Names names(std::initializer_list<const char*> list) {
    Names result;
    for (const char* name : list)
        result.insert(QString::fromLatin1(name));
    return result;
}

// Sorted and joined, so that a failure shows the names.
std::string text(const Names& set) {
    QStringList list(set.begin(), set.end());
    // A QSet iterates in no fixed order; without the sort, two equal sets could give different
    // texts and fail the comparison.
    list.sort();
    return list.join(QLatin1Char(' ')).toStdString();
}

// The items compared as a whole for each case: one that is enabled but not expected fails the test
// just as a missing one does.
const std::initializer_list<const char*> DocumentItems = {
    "FileNew",   "FileOpen",        "FileSave",        "FileSaveAs",    "PrintVisual",      "PrintSource",
    "PrintDiff", "ExportVisualPDF", "ExportSourcePDF", "ExportDiffPDF", "ExportVisualHTML", "GitRefresh",
    "GitAdd",    "GitCommit",       "GitFetch",        "GitPush"};
// A subset of DocumentItems, expected as a block in each case that has a document, even a new one
// never saved.
const std::initializer_list<const char*> PrintExport = {"PrintVisual",     "PrintSource",     "PrintDiff",
                                                        "ExportVisualPDF", "ExportSourcePDF", "ExportDiffPDF",
                                                        "ExportVisualHTML"};

class MenuEnablingTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The callback hands over an empty list; the tests add their entries through
        // UpdateRecents.
        recents = std::make_unique<RecentFiles>(*mSettings, [] { return QList<BookmarkedFolderItemPtr>(); });
    }

    // The enabling as the application makes it, on a document and recent list the test sets.
    std::unique_ptr<MenuEnabling> enabling() {
        // The callbacks capture the fixture and read its fields when called, not when made, so a
        // test may change them after the enabling exists.
        MenuEnabling::Sources sources;
        sources.CurrentDocument = [this](bool mayMakeWindow) {
            // Only calls that may make a window are counted, which lets a test tell menu openings
            // from refreshes in the background.
            if (mayMakeWindow)
                ++windowsAsked;
            return current;
        };
        // A null pointer stands for the time before there is a recent list, which differs from a
        // list that is empty.
        sources.Recents = [this] { return recentsOn ? recents.get() : nullptr; };
        sources.OpenRecent = [this](const BookmarkedFolderItemPtr& file) { opened << file->NativePath(); };
        return std::make_unique<MenuEnabling>(menus, std::move(sources));
    }
    // What opening a menu does.
    void openMenu(MenuEnabling& enabling) {
        // The automatic enabling goes first; run second, it could overwrite the states the
        // application has just set.
        menus.AutoEnable();
        enabling.MenuBarSelected();
    }
    // Separators read as "-", so a submenu without files gives "Clear", "-".
    QStringList recentCaptions() const {
        QStringList captions;
        for (QAction* item : menus.Menu(QStringLiteral("FileRecent"))->actions())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return captions;
    }

    MarkdownFile* current = nullptr;
    bool recentsOn = true;
    int windowsAsked = 0;
    QStringList opened;
    std::unique_ptr<RecentFiles> recents;
};
} // namespace

TEST_F(MenuEnablingTest, StatesFollowTheDocumentAndItsGitStatus) {
    GitRepository repo;
    // Modified, with one commit not yet pushed.
    repo.CommitFile(QStringLiteral("ahead.md"), "# Ahead\n", QStringLiteral("Ahead"));
    GitRepository::Write(repo.Path(QStringLiteral("ahead.md")), "# Ahead\n\nMore.\n");
    GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "# Title\n\nChanged.\n");
    GitRepository::Write(repo.Path(QStringLiteral("untracked.md")), "# New\n");
    // Two commits of one file leave it unmodified with two to push. The edits written above are
    // not staged, so they stay uncommitted and their cases keep their states.
    repo.CommitFile(QStringLiteral("twice.md"), "# One\n", QStringLiteral("One"));
    repo.CommitFile(QStringLiteral("twice.md"), "# Two\n", QStringLiteral("Two"));
    // Staged after the commits, which would otherwise take it along.
    GitRepository::Write(repo.Path(QStringLiteral("staged.md")), "# Staged\n");
    repo.Git({QStringLiteral("add"), QStringLiteral("staged.md")});
    const QString outside = file(QStringLiteral("outside.md"), "# Outside\n");

    const Names always = names({"FileNew", "FileOpen"});
    const Names printing = names(PrintExport);
    struct Case {
        const char* label;
        QString path; // empty: a new document; "none": no current document
        bool editable;
        bool changed;
        Names expected;
    };
    // Save is expected with no document, a new one or a changed one, and Save As in each case but
    // the read-only one. For twice.md the sum is 2 always, 7 printing and 3 named items, so 12 of
    // the 16 are enabled.
    const Case cases[] = {
        {"no document", QStringLiteral("none"), true, false,
         always + names({"FileSave", "FileSaveAs", "GitRefresh"})},
        {"new, never saved (status 0)", QString(), true, false,
         always + printing + names({"FileSave", "FileSaveAs", "GitRefresh"})},
        {"read-only outside a repository (status 1)", outside, false, false,
         always + printing + names({"GitRefresh"})},
        {"outside a repository, changed", outside, true, true,
         always + printing + names({"FileSave", "FileSaveAs", "GitRefresh"})},
        {"untracked (2)", repo.Path(QStringLiteral("untracked.md")), true, false,
         always + printing + names({"FileSaveAs", "GitAdd", "GitRefresh"})},
        {"modified (4), all pushed", repo.Path(QStringLiteral("doc.md")), true, false,
         always + printing + names({"FileSaveAs", "GitAdd", "GitCommit", "GitFetch", "GitRefresh"})},
        {"modified (4), a commit to push", repo.Path(QStringLiteral("ahead.md")), true, false,
         always + printing +
             names({"FileSaveAs", "GitAdd", "GitCommit", "GitFetch", "GitPush", "GitRefresh"})},
        {"newly staged (7)", repo.Path(QStringLiteral("staged.md")), true, false,
         always + printing + names({"FileSaveAs", "GitCommit", "GitFetch", "GitPush", "GitRefresh"})},
        {"unmodified (3), two commits to push", repo.Path(QStringLiteral("twice.md")), true, false,
         always + printing + names({"FileSaveAs", "GitPush", "GitRefresh"})},
    };
    // One enabling serves the cases in turn, so each case also shows that items left on by the one
    // before are switched off.
    auto enabler = enabling();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        current = c.path == QStringLiteral("none") ? nullptr : settled(c.path, c.editable);
        if (current && c.changed)
            current->setIsChanged(true);
        openMenu(*enabler);
        EXPECT_EQ(text(enabledOf(DocumentItems)), text(c.expected));
        // The toolkit's and the application's own items are left to the automatic enabling.
        for (const char* name : {"EditSettings", "HelpAbout", "HelpCheckforUpdates", "FileQuit", "FilePrint",
                                 "FileExport", "FileGitMenuItem"})
            EXPECT_TRUE(enabled(name)) << name;
    }
    // Nine cases open a menu once each, so nine requests are expected, the case without a document
    // included.
    EXPECT_EQ(windowsAsked, int(std::size(cases)));
}

TEST_F(MenuEnablingTest, ShortcutsFollowChangesMadeAfterTheMenuClosed) {
    GitRepository repo;
    auto enabler = enabling();
    current = settled(repo.Path(QStringLiteral("doc.md")));
    openMenu(*enabler);
    // The starting point: the document is unchanged and committed, so a later change of either
    // item comes from the steps below.
    ASSERT_FALSE(enabled("FileSave"));
    ASSERT_FALSE(enabled("GitAdd"));

    // A shortcut needs an active window that carries the actions, hence the real window around the
    // same menus.
    QMainWindow window;
    window.setMenuBar(new MainMenuBar(&window, &menus));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // An edit: Save applies at once, and Ctrl+S saves without the menu being opened first.
    current->setIsChanged(true);
    EXPECT_TRUE(EventWait::Until([&] { return enabled("FileSave"); }, 60000));
    // Qt does not fire the shortcut of a disabled action, so the command running shows that the
    // new state reached the action itself.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{QStringLiteral("FileSave")});

    // The file changes on disk and its Git state is read again: Add applies.
    GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "# Title\n\nChanged outside.\n");
    current->git->Status();
    EXPECT_TRUE(EventWait::Until([&] { return enabled("GitAdd") && enabled("GitCommit"); }, 30000));

    // The document goes: its items no longer apply.
    current = nullptr;
    // The pointer is cleared before the documents go, because a refresh set off by their going
    // reads it through CurrentDocument.
    mDocs.clear();
    EXPECT_TRUE(EventWait::Until([&] { return !enabled("PrintVisual"); }, 60000));
    // The one request comes from openMenu at the start; the later refreshes passed false.
    EXPECT_EQ(windowsAsked, 1) << "only a menu opening may make a window";
}

TEST_F(MenuEnablingTest, RecentMenuListsTheRecentFilesNewestFirst) {
    auto enabler = enabling();
    // No list yet: disabled, nothing listed.
    recentsOn = false;
    openMenu(*enabler);
    EXPECT_FALSE(enabled("FileRecent"));
    EXPECT_FALSE(enabled("RecentClear"));
    EXPECT_EQ(recentCaptions(), (QStringList{QStringLiteral("Clear"), QStringLiteral("-")}));

    recentsOn = true;
    openMenu(*enabler);
    EXPECT_FALSE(enabled("FileRecent"));
    EXPECT_EQ(recentCaptions(), (QStringList{QStringLiteral("Clear"), QStringLiteral("-")}));

    QStringList paths;
    for (const char* name : {"one.md", "two.md", "gone.md", "three & more\tdraft.md"}) {
        paths << file(QString::fromLatin1(name), "# Text\n");
        recents->UpdateRecents(
            std::make_shared<BookmarkedFolderItem>(paths.last(), FolderItem::PathMode::Native));
    }
    // Removed after it was recorded, so the list still knows a file that the menu is expected to
    // leave out.
    QFile::remove(pathOf(QStringLiteral("gone.md")));
    // Twice in a row: each file is listed once.
    openMenu(*enabler);
    openMenu(*enabler);
    EXPECT_TRUE(enabled("FileRecent"));
    EXPECT_TRUE(enabled("RecentClear"));
    const QList<QAction*> items = menus.Menu(QStringLiteral("FileRecent"))->actions();
    // Clear, the separator and three files: four were recorded and one is gone from the disk.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], menus.Item(QStringLiteral("RecentClear")));
    QStringList listed;
    for (qsizetype i = 2; i < items.size(); ++i) {
        auto* entry = qobject_cast<OpenRecentMenuItem*>(items[i]);
        ASSERT_NE(entry, nullptr);
        listed << entry->Tag()->NativePath();
        EXPECT_TRUE(entry->shortcut().isEmpty());
    }
    // Newest first: the fourth file added leads, then the second and the first; index 2 is the
    // removed one.
    EXPECT_EQ(listed, (QStringList{paths[3], paths[1], paths[0]}));
    // The path is the caption; its "&" is no access key, and its tab no start of a shortcut's text.
    EXPECT_EQ(items[2]->text(),
              QString(paths[3]).replace(QStringLiteral("&"), QStringLiteral("&&")).replace(u'\t', u' '));

    // Choosing an entry opens its file and counts as handled.
    EXPECT_TRUE(qobject_cast<OpenRecentMenuItem*>(items[3])->MenuItemSelected());
    // The entry above is chosen by a direct call, this one through its action; both must reach
    // OpenRecent, giving two.md and then one.md.
    items[4]->trigger();
    EXPECT_EQ(opened, (QStringList{paths[1], paths[0]}));

    // Clear: the entries go and the submenu is disabled, without a menu being opened.
    recents->Clear();
    EXPECT_TRUE(EventWait::Until([&] { return !enabled("FileRecent"); }, 60000));
    EXPECT_FALSE(enabled("RecentClear"));
    EXPECT_EQ(recentCaptions(), (QStringList{QStringLiteral("Clear"), QStringLiteral("-")}));
}
