// CTest label: process
// Edit > Copy and Edit > Cut with nothing selected in the source editor make nothing, as Ctrl+C and
// Ctrl+X do: what another program put on the clipboard stays there, for a paste here or there (not
// a copy this program made before it), and the text stays as it is. With a selection they put it on the clipboard, and Cut takes it out of
// the text. The window is the program's main window with its menu bar; the items are chosen as a
// user does, with the mouse and with Alt+E and the item's letter, through an X server of the test's
// own (xdotool), where another X client owns the clipboard.
#include "../mainwindow/HeldEditor.h"
#include "../mainwindow/MainWindowFixture.h"
#include "../suite/editor/EditorPageReads.h"
#include "OtherXProgram.h"
#include "OwnXServer.h"

#include "menus/MainMenuBar.h"
#include "menus/SharedMenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <optional>

namespace {

constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_EDIT_MENU_CLIPBOARD_RUN";
const QString kOther = QStringLiteral("CLIPX from another program");
const QString kText = QStringLiteral("alpha beta gamma\nsecond line\n");

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
}

std::string shown(const std::optional<QString>& text) {
    return text ? '"' + text->toStdString() + '"' : std::string("(no answer)");
}

class EditMenuClipboard : public MainWindowFixture {
protected:
    void SetUp() override {
        if (!onX())
            GTEST_SKIP() << "runs on the X server that EditMenuClipboardOnX.OnAnXServerOfItsOwn starts";
        ASSERT_FALSE(OtherProgram::Path().isEmpty());
        MainWindowFixture::SetUp();
    }

    static void user(const QStringList& steps) { OwnXServer::Hand(steps); }

    // The pointer on a point of a widget, in screen pixels.
    static QStringList at(QWidget* widget, QPoint point) {
        const QPoint global = widget->mapToGlobal(point);
        return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
    }

    enum class Way { Mouse, MenuKeys, Keys };
    static const char* name(Way way) {
        return way == Way::Mouse ? " by the mouse" : way == Way::MenuKeys ? " by Alt+E and its letter" : " by its key";
    }

    // Chooses an Edit item as a user does: the menu opened with the mouse and the item clicked,
    // Alt+E and the item's letter, or the item's own key (Ctrl+X, Ctrl+C), which goes to the page.
    static void choose(windowMain* w, const QString& item, Way way) {
        auto* bar = qobject_cast<MainMenuBar*>(w->menuBar());
        ASSERT_TRUE(bar);
        QMenu* edit = bar->Menus()->Menu(QStringLiteral("EditMenu"));
        QAction* action = bar->Item(item);
        ASSERT_TRUE(edit && action);
        const QString letter = item == QStringLiteral("EditCut")    ? QStringLiteral("t")
                               : item == QStringLiteral("EditCopy") ? QStringLiteral("c")
                                                                    : QStringLiteral("p");
        if (way == Way::Keys) {
            user({QStringLiteral("key"), QStringLiteral("ctrl+") + (letter == QStringLiteral("t") ? QStringLiteral("x") : letter)});
            return;
        }
        if (way == Way::MenuKeys) {
            user({QStringLiteral("key"), QStringLiteral("alt+e")});
            ASSERT_TRUE(EventWait::Until([edit] { return edit->isVisible(); }, kWaitMs));
            user({QStringLiteral("key"), letter});
        } else {
            user(at(bar, bar->actionGeometry(edit->menuAction()).center()) +
                 QStringList{QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(EventWait::Until([edit] { return edit->isVisible(); }, kWaitMs));
            user(at(edit, edit->actionGeometry(action).center()) +
                 QStringList{QStringLiteral("click"), QStringLiteral("1")});
        }
        ASSERT_TRUE(EventWait::Until([edit] { return !edit->isVisible(); }, kWaitMs));
    }
};

} // namespace

// Each item, each way of choosing it, with and without a selection. Without one, Edit > Paste behind
// the item (chosen the same way; by the mouse after a key, before the page has seen the key) pastes
// the other program's text at the caret, and the other program still owns the clipboard; with one, the clipboard holds the
// selection, and a cut leaves the text without it.
TEST_F(EditMenuClipboard, CopyAndCutWithNothingSelectedLeaveTheClipboardAndTheText) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    windowMain* w = window(false);
    w->resize(1000, 700);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QString path = file(QStringLiteral("clip.md"), kText.toUtf8());
    w->OpenDocument(ref(path), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(doc && ready(doc));
    TarveshSyntaxEditor& editor = *doc->editor;
    // The menu's paste behind a key waits for the held page to take the key, as long as a read of
    // its text does: not for the default half minute.
    editor.setReadTimeoutMs(3000);

    const struct {
        const char* item;
        Way way;
        int selected; // characters selected from the caret, which stands before "beta"
    } cases[] = {
        {"EditCopy", Way::Mouse, 0}, {"EditCopy", Way::MenuKeys, 0}, {"EditCopy", Way::Keys, 0},
        {"EditCut", Way::Mouse, 0},  {"EditCut", Way::MenuKeys, 0},  {"EditCut", Way::Keys, 0},
        {"EditCopy", Way::Mouse, 4}, {"EditCopy", Way::MenuKeys, 4}, {"EditCut", Way::Mouse, 4},
        {"EditCut", Way::MenuKeys, 4},
    };
    for (const auto& c : cases) {
        const QString item = QString::fromLatin1(c.item);
        const std::string name = std::string(c.item) + EditMenuClipboard::name(c.way) + (c.selected ? ", selected" : "");
        doc->setSourceCode(kText);
        OtherProgram other(kOther, OtherProgram::Board::Clipboard);
        ASSERT_TRUE(other.owned()) << name;
        editor.SetFocus();
        editor.setSelStart(6);
        editor.setSelLength(c.selected);
        ASSERT_TRUE(EventWait::Until(
            [&] {
                return read(editor, QStringLiteral("String(editor.isFocused()) + ':' + editor.getSelectedText()")) ==
                       QStringLiteral("true:") + kText.mid(6, c.selected);
            },
            kWaitMs))
            << name;

        if (c.selected == 0 && c.way == Way::Keys) {
            // The key, and Edit > Paste behind it, while the editor's page is held up: the paste
            // follows the key's copy in the page.
            HeldEditor::HeldRenderer held(doc);
            choose(w, item, c.way);
            choose(w, QStringLiteral("EditPaste"), Way::Mouse);
        } else {
            choose(w, item, c.way);
            if (c.selected == 0)
                choose(w, QStringLiteral("EditPaste"), c.way);
        }
        if (c.selected == 0) {
            EXPECT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode().value_or(QString()) != kText; }, kWaitMs))
                << name << ": the paste put nothing in";
            EXPECT_EQ(doc->ReadSourceCode().value_or(QString()), kText.left(6) + kOther + kText.mid(6)) << name;
            EXPECT_FALSE(other.lost()) << name << ": the clipboard was taken from the other program";
            EXPECT_EQ(shown(OtherProgram::Read(OtherProgram::Board::Clipboard)), shown(kOther)) << name;
        } else {
            const QString taken = kText.mid(6, c.selected);
            EXPECT_TRUE(EventWait::Until([&] { return other.lost(); }, kWaitMs)) << name;
            EXPECT_EQ(shown(OtherProgram::Read(OtherProgram::Board::Clipboard)), shown(taken)) << name;
            const QString expected =
                item == QStringLiteral("EditCut") ? kText.left(6) + kText.mid(6 + c.selected) : kText;
            EXPECT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode() == expected; }, kWaitMs))
                << name << ": " << shown(doc->ReadSourceCode());
        }
    }
}

// A copy of the program's own made earlier, and the clipboard taken by another program since: a cut
// or copy by a key with nothing selected puts nothing there, and Edit > Paste behind it pastes the
// other program's text, not that older copy. Behind a copy the clipboard has not yet taken (all of
// it held up in the page) it pastes that copy's text, whatever empty copy came after it.
TEST_F(EditMenuClipboard, PasteAfterAnEmptyKeyCopyPastesWhatTheClipboardHolds) {
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    windowMain* w = window(false);
    w->resize(1000, 700);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QString path = file(QStringLiteral("older.md"), kText.toUtf8());
    w->OpenDocument(ref(path), true);
    MarkdownFile* doc = w->currentViewer();
    ASSERT_TRUE(doc && ready(doc));
    TarveshSyntaxEditor& editor = *doc->editor;
    editor.setReadTimeoutMs(3000);
    const QString older = kText.mid(6, 4);

    const struct {
        const char* key;  // the empty cut or copy
        Way paste;        // how Edit > Paste is chosen behind it
        bool held;        // the empty copy and the paste wait in the page, behind a copy of "beta"
    } cases[] = {
        {"ctrl+c", Way::MenuKeys, false}, {"ctrl+x", Way::MenuKeys, false}, {"ctrl+c", Way::Mouse, false},
        {"ctrl+x", Way::Mouse, false},    {"ctrl+c", Way::Mouse, true},     {"ctrl+x", Way::Mouse, true},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.key) + ", then Edit > Paste" + EditMenuClipboard::name(c.paste) +
                                 (c.held ? ", held behind a copy" : "");
        doc->setSourceCode(kText);
        editor.SetFocus();
        editor.setSelStart(6);
        editor.setSelLength(4);
        ASSERT_TRUE(EventWait::Until(
            [&] {
                return read(editor, QStringLiteral("String(editor.isFocused()) + ':' + editor.getSelectedText()")) ==
                       QStringLiteral("true:") + older;
            },
            kWaitMs))
            << name;
        QString expected;
        std::optional<OtherProgram> other;
        if (c.held) {
            // The other program's copy first; then the copy of "beta", the caret after it, the empty
            // cut or copy and the paste, all before the page has any of them.
            other.emplace(kOther, OtherProgram::Board::Clipboard);
            ASSERT_TRUE(other->owned()) << name;
            HeldEditor::HeldRenderer held(doc);
            user({QStringLiteral("key"), QStringLiteral("ctrl+c")});
            user({QStringLiteral("key"), QStringLiteral("Right")});
            user({QStringLiteral("key"), QString::fromLatin1(c.key)});
            // The renderer goes on a moment after the paste is chosen, while the editor waits for
            // the page to take the keys before it (a page that takes none for seconds is given up
            // on, and what is sent to it then may run ahead of them).
            QObject resuming;
            QTimer::singleShot(500, &resuming, [&held] { held.Resume(); });
            choose(w, QStringLiteral("EditPaste"), c.paste);
            held.Resume();
            expected = kText.left(10) + older + kText.mid(10);
        } else {
            // The program's own copy reaches the clipboard; another program takes it then.
            user({QStringLiteral("key"), QStringLiteral("ctrl+c")});
            ASSERT_TRUE(EventWait::Until(
                [&] { return OtherProgram::Read(OtherProgram::Board::Clipboard) == std::optional<QString>(older); },
                kWaitMs))
                << name;
            other.emplace(kOther, OtherProgram::Board::Clipboard);
            ASSERT_TRUE(other->owned()) << name;
            editor.setSelLength(0);
            ASSERT_TRUE(EventWait::Until(
                [&] { return read(editor, QStringLiteral("editor.getSelectedText()")) == QString(); }, kWaitMs))
                << name;
            user({QStringLiteral("key"), QString::fromLatin1(c.key)});
            choose(w, QStringLiteral("EditPaste"), c.paste);
            expected = kText.left(6) + kOther + kText.mid(6);
        }
        EXPECT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode().value_or(QString()) != kText; }, kWaitMs))
            << name << ": the paste put nothing in";
        EXPECT_EQ(shown(doc->ReadSourceCode()), shown(expected)) << name;
        if (!c.held) {
            EXPECT_FALSE(other->lost()) << name << ": the clipboard was taken from the other program";
        }
    }
}

TEST(EditMenuClipboardOnX, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("EditMenuClipboard.*"), 2);
}
