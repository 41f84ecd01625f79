/*
 * Checks the program's menus from their definition to their use: which items exist, how windows
 * share them, how a choice reaches its handler, and when an item is enabled. The first test
 * flattens a bar into pairs of caption path and action and compares these with a fixed table, row
 * by row. The later ones put bars on a SharedMenuBar, which holds the actions and handlers, and
 * drive it by triggers, Invoke, key clicks or an opened menu. Tests that need the keyboard must
 * first have a shown and active window, so they stop early when the window system does not give
 * them one.
 */
#include "EventWait.h"
#include "menus/MainMenuBar.h"
#include "menus/SharedMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Class = SharedMenuBar::ItemClass;

// What one item must look like. The strings are compared as std::string with const char*, so an
// empty value has to be "" and never a null pointer.
struct Row {
    const char* parent; // the menu's caption path, "" for the bar
    const char* name;
    // Keeps the & of the mnemonic, unlike parent, which is written without it; "-" stands for a
    // separator.
    const char* text;
    // In Qt's portable form, such as "Ctrl+Shift+S", so that the comparison does not depend on the
    // platform or language; "" for an item without a shortcut.
    const char* shortcut;
    Class itemClass;
    // The action's own visible flag, not whether it is on the screen: the first test checks it
    // without showing the window.
    bool visible;
};

// The menu bar as the product defines it, in display order.
const Row Table[] = {
    {"", "FileMenu", "&File", "", Class::Item, true},
    {"File", "FileNew", "&New", "Ctrl+N", Class::Item, true},
    {"File", "UntitledSeparator2", "-", "", Class::Item, true},
    {"File", "FileOpen", "&Open", "Ctrl+O", Class::Item, true},
    {"File", "FileRecent", "Recent", "", Class::Item, true},
    {"File > Recent", "RecentClear", "Clear", "", Class::Item, true},
    {"File > Recent", "UntitledSeparator3", "-", "", Class::Item, true},
    {"File", "UntitledSeparator0", "-", "", Class::Item, true},
    {"File", "FileSave", "&Save", "Ctrl+S", Class::Item, true},
    {"File", "FileSaveAs", "Save &As...", "Ctrl+Shift+S", Class::Item, true},
    {"File", "UntitledSeparator1", "-", "", Class::Item, true},
    {"File", "FilePrint", "Print", "", Class::Item, true},
    {"File > Print", "PrintVisual", "Visual", "", Class::Item, true},
    {"File > Print", "PrintSource", "Source", "", Class::Item, true},
    {"File > Print", "PrintDiff", "Diff", "", Class::Item, true},
    {"File", "FileExport", "Export", "", Class::Item, true},
    {"File > Export", "ExportVisualPDF", "Visual PDF", "", Class::Item, true},
    {"File > Export", "ExportSourcePDF", "Source PDF", "", Class::Item, true},
    {"File > Export", "ExportDiffPDF", "Diff PDF", "", Class::Item, true},
    {"File > Export", "UntitledSeparator6", "-", "", Class::Item, true},
    {"File > Export", "ExportVisualHTML", "Visual HTML", "", Class::Item, true},
    {"File", "UntitledSeparator7", "-", "", Class::Item, true},
    {"File", "FileGitMenuItem", "Git", "", Class::Item, true},
    {"File > Git", "GitRefresh", "Refresh", "", Class::Item, true},
    {"File > Git", "UntitledSeparator8", "-", "", Class::Item, true},
    {"File > Git", "GitAdd", "Add", "", Class::Item, true},
    {"File > Git", "GitCommit", "Commit", "", Class::Item, true},
    {"File > Git", "GitFetch", "Fetch", "", Class::Item, true},
    {"File > Git", "GitPush", "Push", "", Class::Item, true},
    {"File", "UntitledSeparator", "-", "", Class::Item, true},
    {"File", "FileQuit", "E&xit", "", Class::Quit, true},
    {"", "EditMenu", "&Edit", "", Class::Item, true},
    {"Edit", "EditUndo", "&Undo", "Ctrl+Z", Class::Item, true},
    {"Edit", "EditSeparator1", "-", "", Class::Item, true},
    {"Edit", "EditCut", "Cu&t", "Ctrl+X", Class::Item, true},
    {"Edit", "EditCopy", "&Copy", "Ctrl+C", Class::Item, true},
    {"Edit", "EditPaste", "&Paste", "Ctrl+V", Class::Item, true},
    {"Edit", "EditClear", "&Delete", "", Class::Item, true},
    {"Edit", "EditSeparator2", "-", "", Class::Item, true},
    {"Edit", "EditSelectAll", "Select &All", "Ctrl+A", Class::Item, true},
    {"Edit", "UntitledSeparator5", "-", "", Class::Item, true},
    {"Edit", "EditSettings", "Settings...", "", Class::Preferences, true},
    {"", "WindowMenu", "Window", "", Class::Item, true},
    {"", "HelpMenu", "&Help", "", Class::Item, true},
    {"Help", "HelpAbout", "About", "", Class::Application, true},
    {"Help", "UntitledSeparator4", "-", "", Class::Application, false},
    {"Help", "HelpCheckforUpdates", "Check for Updates", "", Class::Application, true},
};

// Gives separators the "-" that the table uses for them, whatever text the action itself has.
QString captionOf(const QAction* item) {
    return item->isSeparator() ? QStringLiteral("-") : item->text();
}

// The tree depth first, each item with its parent's caption path, the way the table lists it.
void walk(const QList<QAction*>& items, const QString& path, QList<std::pair<QString, QAction*>>& out) {
    for (QAction* item : items) {
        // Added before its submenu is entered, so a menu's own row comes ahead of its items' rows:
        // FileRecent, then RecentClear.
        out.append({path, item});
        // Null for a plain command. A menu without items, such as Window, adds its own row and
        // nothing below it.
        if (QMenu* menu = item->menu()) {
            QString caption = menu->title();
            caption.remove(u'&');
            // With path "File" and the title "Recent" the items below get "File > Recent"; at the
            // top the path is empty and "&File" gives just "File".
            walk(menu->actions(), path.isEmpty() ? caption : path + QStringLiteral(" > ") + caption, out);
        }
    }
}

// Starts with an empty path, which is the "" parent of the top menus in the table. The list holds
// plain pointers and is usable only as long as the actions live.
QList<std::pair<QString, QAction*>> tree(const MainMenuBar& bar) {
    QList<std::pair<QString, QAction*>> out;
    walk(bar.actions(), QString(), out);
    return out;
}
} // namespace

TEST(MenuTreeTest, TheBarHoldsExactlyTheTableInOrder) {
    QMainWindow window;
    auto* bar = new MainMenuBar(&window);
    window.setMenuBar(bar);
    const auto items = tree(*bar);
    // Must stop the test on a mismatch: the loop runs over items and indexes Table with the same
    // number, so a longer tree would read past the table's end.
    ASSERT_EQ(items.size(), qsizetype(std::size(Table)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Row& row = Table[i];
        const auto& [path, item] = items[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(path.toStdString(), row.parent);
        EXPECT_EQ(item->objectName().toStdString(), row.name);
        EXPECT_EQ(captionOf(item).toStdString(), row.text);
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText).toStdString(), row.shortcut);
        EXPECT_EQ(SharedMenuBar::ClassOf(item), row.itemClass);
        EXPECT_EQ(item->isVisible(), row.visible);
        // Every item is found by its name.
        EXPECT_EQ(bar->Item(QString::fromLatin1(row.name)), item);
    }
}

TEST(MenuTreeTest, EveryWindowShowsTheSameItems) {
    // Declared before the windows, so it is destroyed after them and the bars that use it.
    SharedMenuBar menus;
    QMainWindow first, second;
    auto* a = new MainMenuBar(&first, &menus);
    auto* b = new MainMenuBar(&second, &menus);
    first.setMenuBar(a);
    second.setMenuBar(b);
    // Compares pointers: both bars must give the very same action, not two that look alike.
    EXPECT_EQ(a->Item(QStringLiteral("FileSave")), b->Item(QStringLiteral("FileSave")));
    EXPECT_EQ(a->actions(), b->actions());
    // A state set once holds in both windows.
    menus.Item(QStringLiteral("FileSave"))->setEnabled(false);
    EXPECT_FALSE(b->Item(QStringLiteral("FileSave"))->isEnabled());
    // A window that goes takes nothing of the menus with it.
    delete a;
    // File, Edit, Window and Help.
    EXPECT_EQ(b->actions().size(), 4);
    EXPECT_NE(menus.Item(QStringLiteral("FileNew")), nullptr);
    EXPECT_TRUE(menus.Menu(QStringLiteral("WindowMenu"))->actions().isEmpty());
}

TEST(MenuTreeTest, ChosenItemsAndShortcutsReachTheHandlerBoundToTheirName) {
    SharedMenuBar menus;
    QStringList ran;
    for (const char* name : {"FileSave", "FileSaveAs", "HelpAbout"})
        menus.AddMenuHandler(QString::fromLatin1(name), [&ran, name] {
            ran << QString::fromLatin1(name);
            return true;
        });
    // A second binding of a name replaces the first: a command never runs twice.
    menus.AddMenuHandler(QStringLiteral("HelpAbout"), [&ran] {
        // Returns false although it runs, so that Invoke's result below can be told from the
        // handler having run: the list shows the run, the result shows what the handler answered.
        ran << QStringLiteral("HelpAbout again");
        return false;
    });
    menus.Item(QStringLiteral("HelpAbout"))->trigger();
    EXPECT_FALSE(menus.Invoke(QStringLiteral("HelpAbout")));
    // No handler is bound to this name, so the answer is false and nothing is added to the list.
    EXPECT_FALSE(menus.Invoke(QStringLiteral("PrintVisual")));

    QMainWindow window;
    window.setMenuBar(new MainMenuBar(&window, &menus));
    auto* field = new QWidget(&window);
    window.setCentralWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A disabled action does not answer its shortcut, and no menu is opened here that would enable
    // the items, so this has to come before the key clicks.
    menus.AutoEnable();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Two entries for HelpAbout, one from trigger and one from Invoke, both by the second binding;
    // then one for each shortcut, which shows that Ctrl+Shift+S does not also run FileSave.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("HelpAbout again"), QStringLiteral("HelpAbout again"),
                                QStringLiteral("FileSave"), QStringLiteral("FileSaveAs")}));
}

TEST(MenuTreeTest, OpeningAMenuEnablesWhatIsServedAndThenAsksTheApplication) {
    SharedMenuBar menus;
    menus.AddMenuHandler(QStringLiteral("HelpAbout"), [] { return true; });
    int selected = 0;
    QObject::connect(&menus, &SharedMenuBar::MenuBarSelected, [&] {
        // The automatic enabling has run already.
        EXPECT_TRUE(menus.Item(QStringLiteral("HelpAbout"))->isEnabled());
        ++selected;
    });
    QMainWindow window;
    window.setMenuBar(new MainMenuBar(&window, &menus));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* help = menus.Menu(QStringLiteral("HelpMenu"));
    // popup returns without waiting for a choice, so the count checked next must have been raised
    // while the menu was being opened.
    help->popup(window.mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(selected, 1);
    help->hide();
    // Without a handler or a focused control to serve it, a command item is disabled; the quit
    // item is the toolkit's and stays available.
    for (const char* name : {"HelpCheckforUpdates", "FileSave", "EditCopy", "EditSettings"})
        EXPECT_FALSE(menus.Item(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(menus.Item(QStringLiteral("FileQuit"))->isEnabled());
}

namespace {
// A window with the program's menus and a text field.
struct FieldWindow {
    // Comes before window so that it outlives the window and the menu bar made in Focus.
    SharedMenuBar menus;
    QMainWindow window;
    // Needs window as its parent, so it must stay declared after it.
    QLineEdit* field = new QLineEdit(QStringLiteral("hello world"), &window);

    // Shows the window and gives the field the keyboard.
    bool Focus() {
        window.setMenuBar(new MainMenuBar(&window, &menus));
        window.setCentralWidget(field);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only in the active window, so setFocus waits for that.
        // False here, or from the wait below, means the tests cannot go on.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        field->setFocus();
        return EventWait::Until([this] { return field->hasFocus(); });
    }
};
} // namespace

TEST(MenuTreeTest, EditItemsFollowTheFocusedTextField) {
    FieldWindow w;
    ASSERT_TRUE(w.Focus());
    SharedMenuBar& menus = w.menus;
    QLineEdit* field = w.field;
    // The Edit shortcuts follow the focus without a menu being opened.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_TRUE(menus.Item(QString::fromLatin1(name))->isEnabled()) << name;

    // No handler is bound in this test; the field itself serves the items. The steps build on each
    // other: Delete removes what Select All marked, and Undo brings it back.
    menus.Item(QStringLiteral("EditSelectAll"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello world"));
    menus.Item(QStringLiteral("EditClear"))->trigger();
    EXPECT_EQ(field->text(), QString());
    menus.Item(QStringLiteral("EditUndo"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello world"));

    field->clearFocus();
    // Lets pending events run before the items are checked again.
    QTest::qWait(0);
    EXPECT_FALSE(menus.Item(QStringLiteral("EditCopy"))->isEnabled());
    // With neither a handler nor a focused field there is nothing left to serve the command.
    EXPECT_FALSE(menus.Invoke(QStringLiteral("EditCopy")));
}

// The Edit menu opened from the keyboard (Alt and the menu's letter) puts the keyboard in the menu
// bar while it is open: its items still serve the control the keyboard was in, and an item chosen
// with its letter acts on it.
TEST(MenuTreeTest, EditMenuOpenedFromTheKeyboardServesTheControlTheKeyboardWasIn) {
    FieldWindow w;
    ASSERT_TRUE(w.Focus());
    // E is the mnemonic in "&Edit".
    QTest::keyClick(&w.window, Qt::Key_E, Qt::AltModifier);
    QMenu* edit = w.menus.Menu(QStringLiteral("EditMenu"));
    // The next key is sent to the menu itself, so it has to be open by then.
    ASSERT_TRUE(EventWait::Until([edit] { return edit->isVisible(); }));
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_TRUE(w.menus.Item(QString::fromLatin1(name))->isEnabled()) << name;
    // Select All, by its letter.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(EventWait::Until([edit] { return !edit->isVisible(); }));
    EXPECT_EQ(w.field->selectedText(), QStringLiteral("hello world"));
    // Once the menu has closed, the keyboard must go back to the field without the test setting
    // the focus.
    EXPECT_TRUE(EventWait::Until([&w] { return w.field->hasFocus(); }));
}
