// The source editor's right-click menu, used with the mouse as a user uses it: its Cut, Copy and
// Paste take their place among the keys as the Edit menu's do, a click on the menu is no input to
// the page, and a read of the text right after (what a save does) has every key typed, at once.
#include "EditorPageReads.h"
#include "EventWait.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {
constexpr int kPageTimeoutMs = 120000;
constexpr int kWaitMs = 30000;

class EditorContextMenu : public ::testing::Test {
protected:
    inline static TarveshSyntaxEditor* editor = nullptr;

    static void TearDownTestSuite() {
        delete editor;
        editor = nullptr;
    }

    void SetUp() override {
        if (!editor) {
            editor = new TarveshSyntaxEditor;
            editor->resize(800, 400);
            editor->setMode(TarveshSyntaxEditor::Modes::markdown);
            editor->show();
        }
        editor->setText(QStringLiteral("alpha beta\ngamma\n"));
        ASSERT_TRUE(EventWait::Until([] { return editor->isReady() && !editor->WaitingForText(); }, kPageTimeoutMs));
        editor->setFocus();
        ASSERT_TRUE(EventWait::Until([] { return read(*editor, "editor.getValue()") == "alpha beta\ngamma\n"; },
                                     kWaitMs));
    }

    static QWidget* input() { return inputTarget(*editor); }

    // Selects in the page as the user's keys would leave it, and waits until the page has it.
    static testing::AssertionResult select(qint64 start, qint64 length) {
        editor->setSelStart(start);
        editor->setSelLength(length);
        const QString script = QStringLiteral("var r = window.rangeToCharPos(); r[0] + ',' + (r[1] - r[0])");
        const QString wanted = QStringLiteral("%1,%2").arg(start).arg(length);
        if (!EventWait::Until([&] { return read(*editor, script) == wanted; }, kWaitMs))
            return testing::AssertionFailure() << "the page selects " << read(*editor, script).toStdString();
        return testing::AssertionSuccess();
    }

    // Where a character cell of the text starts, in the view (a pixel into it).
    static QPoint at(int row, int column) { return cellPoint(*editor, row, column) + QPoint(1, 0); }

    // A right click there, and the menu it opens.
    static QMenu* rightClick(QPoint point) {
        QTest::mouseClick(input(), Qt::RightButton, Qt::NoModifier, point);
        QMenu* menu = nullptr;
        EXPECT_TRUE(EventWait::Until(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            kWaitMs))
            << "no menu opened";
        return menu;
    }

    static QAction* item(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == text)
                return action;
        return nullptr;
    }

    // The user's click on the item, with the mouse.
    static testing::AssertionResult choose(QMenu* menu, const QString& text) {
        QAction* action = item(menu, text);
        if (!action)
            return testing::AssertionFailure() << "the menu has no item " << text.toStdString();
        if (!action->isEnabled())
            return testing::AssertionFailure() << "the item " << text.toStdString() << " is disabled";
        const QPoint centre = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, centre);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
        if (!EventWait::Until([&] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs))
            return testing::AssertionFailure() << "the menu stayed open";
        return testing::AssertionSuccess();
    }

    // A right click there and a click on the item of the menu it opens.
    static testing::AssertionResult chooseAt(QPoint point, const QString& text) {
        QMenu* menu = rightClick(point);
        if (!menu)
            return testing::AssertionFailure() << "no menu for " << text.toStdString();
        return choose(menu, text);
    }

    // The user's click on a grey item: the menu closes all the same.
    static testing::AssertionResult clickGrey(QMenu* menu, const QString& text) {
        QAction* action = item(menu, text);
        if (!action || action->isEnabled())
            return testing::AssertionFailure() << "the menu has no grey item " << text.toStdString();
        const QPoint centre = menu->actionGeometry(action).center();
        QTest::mouseMove(menu, centre);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
        if (EventWait::Until([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs))
            return testing::AssertionSuccess();
        closeMenu(menu);
        return testing::AssertionFailure() << "the menu stayed open after a click on " << text.toStdString();
    }

    static void closeMenu(QMenu* menu) {
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(EventWait::Until([&] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs));
    }

    // The text as a save reads it: it must be the page's own, with every key. A read that waits
    // for a press the page never gets gives up on it after a few seconds, and the save with it.
    static QString savedText() {
        bool fresh = false;
        const QString text = editor->Text(fresh);
        EXPECT_TRUE(fresh) << "the editor did not hand over its text";
        return text;
    }
};

// Each item, then a key typed at once: the text a save reads has both, in that order, and the
// clipboard what the item put there or took.
TEST_F(EditorContextMenu, EachItemThenAKeyIsReadAtOnceInOrder) {
    const struct {
        const char* item;
        qint64 start, length;
        QString clipboardBefore;
        QString typed;
        QString text;
        QString clipboard;
    } cases[] = {
        {"Copy", 6, 4, QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("alpha x\ngamma\n"),
         QStringLiteral("beta")},
        {"Cut", 0, 6, QStringLiteral("old"), QStringLiteral("z"), QStringLiteral("zbeta\ngamma\n"),
         QStringLiteral("alpha ")},
        {"Paste", 6, 4, QStringLiteral("PASTED"), QStringLiteral("!"), QStringLiteral("alpha PASTED!\ngamma\n"),
         QStringLiteral("PASTED")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        SetUp();
        QGuiApplication::clipboard()->setText(c.clipboardBefore);
        ASSERT_TRUE(select(c.start, c.length));
        ASSERT_TRUE(chooseAt(at(0, int(c.start + 1)), QString::fromLatin1(c.item)));
        QTest::keyClicks(input(), c.typed);
        EXPECT_EQ(savedText(), c.text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
    }
}

// Copy, a key, then Paste and a key, one right after the other: the paste takes what the copy
// before it left on the clipboard, and each key lands after the command before it.
TEST_F(EditorContextMenu, APasteTakesWhatTheCopyBeforeItLeft) {
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    ASSERT_TRUE(select(6, 4));
    ASSERT_TRUE(chooseAt(at(0, 7), QStringLiteral("Copy")));
    QTest::keyClick(input(), Qt::Key_End);
    QTest::keyClicks(input(), QStringLiteral("x"));
    // Nothing selected: the right click puts the caret where it is made, after "gamma".
    ASSERT_TRUE(chooseAt(at(1, 5) + QPoint(60, 0), QStringLiteral("Paste")));
    QTest::keyClicks(input(), QStringLiteral("y"));
    EXPECT_EQ(savedText(), QStringLiteral("alpha betax\ngammabetay\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
}

// The menu offers what the engine's did, enabled as there: Cut and Copy with a selection, Paste
// when the clipboard has text. Closing it without a choice changes nothing, and a save after it
// has the text at once.
TEST_F(EditorContextMenu, ItemsAreEnabledByTheSelectionAndTheClipboard) {
    const struct {
        const char* state;
        qint64 length;
        QString clipboard;
        bool cut, copy, paste;
    } cases[] = {
        {"a selection, text on the clipboard", 4, QStringLiteral("clip"), true, true, true},
        {"nothing selected, text on the clipboard", 0, QStringLiteral("clip"), false, false, true},
        {"a selection, an empty clipboard", 4, QString(), true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.clipboard.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(c.clipboard);
        ASSERT_TRUE(select(6, c.length));
        QMenu* menu = rightClick(at(0, 7));
        ASSERT_TRUE(menu);
        for (const char* name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select all"})
            EXPECT_NE(item(menu, QString::fromLatin1(name)), nullptr) << "no item " << name;
        const auto enabled = [&](const char* name) {
            QAction* action = item(menu, QString::fromLatin1(name));
            return action && action->isEnabled();
        };
        EXPECT_EQ(enabled("Cut"), c.cut);
        EXPECT_EQ(enabled("Copy"), c.copy);
        EXPECT_EQ(enabled("Paste"), c.paste);
        EXPECT_TRUE(enabled("Select all"));
        closeMenu(menu);
        QTest::keyClicks(input(), QStringLiteral("k"));
        // With nothing selected the right click put the caret where it was made.
        EXPECT_EQ(savedText(), c.length ? QStringLiteral("alpha k\ngamma\n") : QStringLiteral("alpha bketa\ngamma\n"));
        SetUp();
    }
}

// Undo and Select all from the menu act on the editor's text, in their place among the keys.
TEST_F(EditorContextMenu, UndoAndSelectAll) {
    editor->ClearHistory();
    ASSERT_TRUE(select(0, 0));
    QTest::keyClicks(input(), QStringLiteral("q"));
    // The page has filed the key in its history before the menu is asked for.
    ASSERT_TRUE(EventWait::Until(
        [] { return read(*editor, "String(editor.session.getUndoManager().hasUndo())") == "true"; }, kWaitMs));
    ASSERT_TRUE(chooseAt(at(1, 2), QStringLiteral("Undo")));
    QTest::keyClicks(input(), QStringLiteral("u"));
    EXPECT_EQ(savedText(), QStringLiteral("ualpha beta\ngamma\n"));

    ASSERT_TRUE(chooseAt(at(1, 2), QStringLiteral("Select all")));
    QTest::keyClicks(input(), QStringLiteral("s"));
    EXPECT_EQ(savedText(), QStringLiteral("s"));
}

// The menu's Undo and Redo follow the editor's own history, whatever made its steps (typing, a
// paste or a drop as the only edit, each undone and redone by the keys), and act on it.
TEST_F(EditorContextMenu, UndoAndRedoFollowTheEditorsHistory) {
    enum class Edit { None, Type, Paste, Drop };
    const QString original = QStringLiteral("alpha beta\ngamma\n");
    const struct {
        const char* state;
        Edit edit;
        int undos, redos;
        bool undo, redo;
        // What choosing the enabled item (Redo before Undo) leaves; with neither, a key after a
        // click on the grey Undo.
        QString after;
    } cases[] = {
        {"no edit", Edit::None, 0, 0, false, false, QStringLiteral("alpha beta\ngammak\n")},
        {"typed", Edit::Type, 0, 0, true, false, original},
        {"typed, undone", Edit::Type, 1, 0, false, true, QStringLiteral("alpha betax\ngamma\n")},
        {"typed, undone, redone", Edit::Type, 1, 1, true, false, original},
        {"pasted", Edit::Paste, 0, 0, true, false, original},
        {"pasted, undone", Edit::Paste, 1, 0, false, true, QStringLiteral("alpha betaPASTE\ngamma\n")},
        {"dropped", Edit::Drop, 0, 0, true, false, original},
        {"dropped, undone", Edit::Drop, 1, 0, false, true, QStringLiteral("alpha betaDROP\ngamma\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        SetUp();
        editor->ClearHistory();
        ASSERT_TRUE(select(10, 0));
        if (c.edit == Edit::Type) {
            // One key: how keys typed together split into steps depends on when the page reports.
            QTest::keyClicks(input(), QStringLiteral("x"));
        } else if (c.edit == Edit::Paste) {
            QGuiApplication::clipboard()->setText(QStringLiteral("PASTE"));
            QTest::keyClick(input(), Qt::Key_V, Qt::ControlModifier);
        } else if (c.edit == Edit::Drop) {
            // Text another program drags in: the drop goes where the drag was taken.
            QMimeData dropped;
            dropped.setText(QStringLiteral("DROP"));
            const QPoint point = at(0, 10) + QPoint(80, 0);
            QDragEnterEvent enter(point, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
            QDropEvent drop(QPointF(point), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor, &drop);
        }
        if (c.edit != Edit::None)
            ASSERT_TRUE(EventWait::Until([] { return read(*editor, "editor.getValue()") != "alpha beta\ngamma\n"; },
                                         kWaitMs));
        for (int i = 0; i < c.undos; ++i)
            QTest::keyClick(input(), Qt::Key_Z, Qt::ControlModifier);
        for (int i = 0; i < c.redos; ++i)
            QTest::keyClick(input(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        const QString history = QStringLiteral("%1,%2").arg(c.undo).arg(c.redo);
        ASSERT_TRUE(EventWait::Until(
            [&] {
                return read(*editor, "var m = editor.session.getUndoManager(); Number(m.hasUndo()) + ',' + "
                                     "Number(m.hasRedo())") == history;
            },
            kWaitMs))
            << "the editor's own history differs from the case";

        QMenu* menu = rightClick(at(1, 5) + QPoint(60, 0));
        ASSERT_TRUE(menu);
        QAction* undo = item(menu, QStringLiteral("Undo"));
        QAction* redo = item(menu, QStringLiteral("Redo"));
        ASSERT_TRUE(undo && redo);
        EXPECT_EQ(undo->isEnabled(), c.undo);
        EXPECT_EQ(redo->isEnabled(), c.redo);
        if (c.redo || c.undo) {
            EXPECT_TRUE(choose(menu, QString::fromLatin1(c.redo ? "Redo" : "Undo")));
        } else {
            EXPECT_TRUE(clickGrey(menu, QStringLiteral("Undo")));
            QTest::keyClicks(input(), QStringLiteral("k"));
        }
        EXPECT_EQ(savedText(), c.after);
    }
}

// A click on a grey item closes the menu, which would otherwise take the keys typed next: they go
// into the text, and a save right after has them.
TEST_F(EditorContextMenu, AClickOnAGreyItemClosesTheMenu) {
    for (const char* grey : {"Cut", "Copy", "Paste"}) {
        SCOPED_TRACE(grey);
        SetUp();
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(select(6, 0));
        QMenu* menu = rightClick(at(0, 6));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(clickGrey(menu, QString::fromLatin1(grey)));
        QTest::keyClicks(input(), QStringLiteral("k"));
        EXPECT_EQ(savedText(), QStringLiteral("alpha kbeta\ngamma\n"));
    }
}

// The renderer ends while the menu is open: the menu goes with the page it was opened over, none
// comes back with the page made in its place (which is handed the right click again), and the keys
// typed next reach that page, as a save then shows.
TEST_F(EditorContextMenu, TheMenuClosesWhenItsPageEnds) {
    ASSERT_TRUE(select(0, 0));
    QMenu* menu = rightClick(at(0, 2));
    ASSERT_TRUE(menu);
    const qint64 pid = editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    EXPECT_TRUE(EventWait::Until([] { return QApplication::activePopupWidget() == nullptr; }, kWaitMs))
        << "the menu outlived its page";
    if (QApplication::activePopupWidget())
        closeMenu(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClicks(input(), QStringLiteral("k"));
    ASSERT_TRUE(EventWait::Until([] { return editor->isReady() && !editor->WaitingForText(); }, kPageTimeoutMs));
    // Where the caret stands in the page made again is not the point here: the key is in the text.
    const QString saved = savedText();
    EXPECT_EQ(saved.count(u'k'), 1) << saved.toStdString();
    EXPECT_EQ(QString(saved).remove(u'k'), QStringLiteral("alpha beta\ngamma\n"));
    // The page asks for a menu as it takes the click, before the key after it.
    read(*editor, QStringLiteral("1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu came back with the page made again";
    if (auto* again = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        closeMenu(again);
}

// A cut from the menu and keys typed after it, then the renderer ends before the page has reported
// the keys: the page made in its place has the cut and the keys, as it would after the Edit menu's Cut.
TEST_F(EditorContextMenu, ACutKeepsItsPlaceWhenTheRendererEnds) {
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    ASSERT_TRUE(select(0, 6));
    ASSERT_TRUE(chooseAt(at(0, 2), QStringLiteral("Cut")));
    QTest::keyClick(input(), Qt::Key_End);
    QTest::keyClicks(input(), QStringLiteral("z"));
    ASSERT_TRUE(EventWait::Until([] { return read(*editor, "editor.getValue()") == "betaz\ngamma\n"; }, kWaitMs));
    // The page's report of the key, due a second after it, is held back: the end falls before it.
    read(*editor, QStringLiteral("clearTimeout(window.changeTimer); window.changeTimer = -1; 1"));
    const qint64 pid = editor->Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([] { return !editor->isReady(); }, kWaitMs));
    ASSERT_TRUE(EventWait::Until([] { return editor->isReady() && !editor->WaitingForText(); }, kPageTimeoutMs));
    EXPECT_EQ(read(*editor, "editor.getValue()"), QStringLiteral("betaz\ngamma\n"));
    EXPECT_EQ(savedText(), QStringLiteral("betaz\ngamma\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha "));
}
} // namespace
