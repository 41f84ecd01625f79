// CTest label: process
// Edit > Copy and Edit > Cut with nothing selected in the source editor make nothing, as Ctrl+C and
// Ctrl+X do: what another program put on the clipboard stays there, for a paste here or there, and
// the text stays as it is. With a selection they put it on the clipboard, and Cut takes it out of
// the text. The window is the program's main window with its menu bar; the items are chosen as a
// user does, with the mouse and with Alt+E and the item's letter, through an X server of the test's
// own (xdotool), where another X client owns the clipboard.
#include "../mainwindow/MainWindowFixture.h"
#include "../suite/editor/EditorPageReads.h"
#include "OtherXProgram.h"
#include "OwnXServer.h"

#include "menus/MainMenuBar.h"
#include "menus/SharedMenuBar.h"

#include <QMenu>
#include <QMenuBar>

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

    // Chooses an Edit item as a user does: the menu opened with the mouse and the item clicked, or
    // Alt+E and the item's letter.
    static void choose(windowMain* w, const QString& item, bool byMouse) {
        auto* bar = qobject_cast<MainMenuBar*>(w->menuBar());
        ASSERT_TRUE(bar);
        QMenu* edit = bar->Menus()->Menu(QStringLiteral("EditMenu"));
        QAction* action = bar->Item(item);
        ASSERT_TRUE(edit && action);
        if (!byMouse) {
            user({QStringLiteral("key"), QStringLiteral("alt+e")});
            ASSERT_TRUE(EventWait::Until([edit] { return edit->isVisible(); }, kWaitMs));
            user({QStringLiteral("key"), item == QStringLiteral("EditCut") ? QStringLiteral("t") : QStringLiteral("c")});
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

// Each item, each way of choosing it, with and without a selection. Without one, a Ctrl+V typed
// behind the item pastes the other program's text at the caret, and the other program still owns
// the clipboard; with one, the clipboard holds the selection, and a cut leaves the text without it.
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

    const struct {
        const char* item;
        bool byMouse;
        int selected; // characters selected from the caret, which stands before "beta"
    } cases[] = {
        {"EditCopy", true, 0}, {"EditCopy", false, 0}, {"EditCut", true, 0}, {"EditCut", false, 0},
        {"EditCopy", true, 4}, {"EditCopy", false, 4}, {"EditCut", true, 4}, {"EditCut", false, 4},
    };
    for (const auto& c : cases) {
        const QString item = QString::fromLatin1(c.item);
        const std::string name =
            std::string(c.item) + (c.byMouse ? " by the mouse" : " by the keyboard") + (c.selected ? ", selected" : "");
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

        choose(w, item, c.byMouse);
        if (c.selected == 0) {
            // A paste behind the item takes what the clipboard holds then.
            user({QStringLiteral("key"), QStringLiteral("ctrl+v")});
            ASSERT_TRUE(EventWait::Until([&] { return doc->ReadSourceCode().value_or(QString()) != kText; }, kWaitMs))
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

TEST(EditMenuClipboardOnX, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("EditMenuClipboard.*"), 1);
}
