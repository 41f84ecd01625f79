// The Edit menu opened from the keyboard serves the source editor while the editor's page is made
// again after its renderer ended: the engine's input widget that had the keyboard goes with the
// page, and the editor, which takes the keys for the page made in its place, is the control the
// menu serves and the one the keyboard goes back to.
#include "../suite/editor/EditorPageReads.h"
#include "EventWait.h"
#include "menus/MainMenuBar.h"
#include "menus/SharedMenuBar.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

namespace {
constexpr int kPageTimeoutMs = 120000;
constexpr int kWaitMs = 30000;

const char* const EditItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

// A window with the program's menus and a source editor holding a text, the keyboard in its page.
struct EditorWindow {
    SharedMenuBar menus;
    QMainWindow window;
    TarveshSyntaxEditor* editor = new TarveshSyntaxEditor(&window);

    testing::AssertionResult Focus(const QString& text) {
        window.setMenuBar(new MainMenuBar(&window, &menus));
        window.setCentralWidget(editor);
        window.resize(800, 500);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return testing::AssertionFailure() << "the window did not become active";
        editor->setMode(TarveshSyntaxEditor::Modes::markdown);
        editor->setText(text);
        if (!EventWait::Until([this] { return editor->isReady() && !editor->WaitingForText(); }, kPageTimeoutMs))
            return testing::AssertionFailure() << "the page did not take the text";
        editor->setFocus();
        if (!EventWait::Until([this] { return editor->focusProxy() && editor->focusProxy()->hasFocus(); }, kWaitMs))
            return testing::AssertionFailure() << "the page's input widget did not take the keyboard";
        return testing::AssertionSuccess();
    }

    QMenu* OpenEditMenu() {
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QMenu* edit = menus.Menu(QStringLiteral("EditMenu"));
        return EventWait::Until([edit] { return edit->isVisible(); }, kWaitMs) ? edit : nullptr;
    }

    QStringList Disabled() const {
        QStringList names;
        for (const char* name : EditItems)
            if (!menus.Item(QString::fromLatin1(name))->isEnabled())
                names << QString::fromLatin1(name);
        return names;
    }
};
} // namespace

// The renderer ends while the Edit menu, opened from the keyboard, is open: the menu opened next
// still offers every Edit item, its Select All acts on the editor, and the keys typed after it go
// into the text a save then reads.
TEST(EditMenuRemadePageTest, TheEditMenuServesTheEditorWhosePageIsMadeAgain) {
    EditorWindow w;
    ASSERT_TRUE(w.Focus(QStringLiteral("alpha beta\ngamma\n")));
    QPointer<QWidget> input = w.editor->focusProxy();

    QMenu* edit = w.OpenEditMenu();
    ASSERT_TRUE(edit);
    const qint64 pid = w.editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([&] { return !input; }, kWaitMs)) << "the engine's input widget stayed";
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(EventWait::Until([edit] { return !edit->isVisible(); }, kWaitMs));

    edit = w.OpenEditMenu();
    ASSERT_TRUE(edit);
    EXPECT_EQ(w.Disabled().join(u' ').toStdString(), "") << "the page being made again: " << !w.editor->isReady();
    // Select All, by its letter, then keys typed at once.
    QTest::keyClick(edit, Qt::Key_A);
    ASSERT_TRUE(EventWait::Until([edit] { return !edit->isVisible(); }, kWaitMs));
    ASSERT_TRUE(EventWait::Until(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == w.editor || w.editor->isAncestorOf(focus));
        },
        kWaitMs))
        << "the keyboard stayed in the menu bar";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XYZ"));
    bool fresh = false;
    EXPECT_EQ(w.editor->Text(fresh), QStringLiteral("XYZ"));
    EXPECT_TRUE(fresh);
}
