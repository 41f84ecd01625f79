// CTest label: process
// The X selection (PRIMARY), which a middle click pastes in any program, holds what the user
// selected last, in whichever program. A selection in the source editor is exactly the selected
// text there; a click or a caret move that selects nothing leaves another program's selection
// alone; the editor's hidden input never shows through. Tests without a window system have no such
// selection: this one starts an X server of its own and runs its cases there, in a second run of
// this executable on the xcb platform. The user's mouse and keys come through the X server
// (xdotool), and another X client (quendrel_xselection) is the other program.
#include "EditorPageReads.h"
#include "EventWait.h"
#include "OtherXProgram.h"
#include "OwnXServer.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <optional>

namespace {
constexpr int kPageTimeoutMs = 120000;
constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_XSELECTION_RUN";

// Three lines with letters beyond ASCII, so that the text other programs read is checked as UTF-8.
const QString kText = QStringLiteral("alpha beta\ngamma d\u00e9lta \u00fcn\u00ef\nepsilon zeta\n");

// An editor that counts its page's selection reports (sent a tenth of a second after the last move).
class Editor : public TarveshSyntaxEditor {
public:
    int reports = 0;

protected:
    void OnExecuteEvent(const QString& name, const Json::Value& content) override {
        if (name.compare(QStringLiteral("seltextchange"), Qt::CaseInsensitive) == 0)
            ++reports;
        TarveshSyntaxEditor::OnExecuteEvent(name, content);
    }
};

std::string shown(const std::optional<QString>& text) {
    if (!text)
        return "(no answer)";
    QString visible = text->left(80);
    visible.replace(QChar(0x2028), QStringLiteral("<U+2028>"));
    return '"' + visible.toStdString() + (text->size() > 80 ? "...\"" : "\"");
}

// Two editors side by side in one window, as two documents' editors are in the program.
class Window {
public:
    QWidget widget;
    Editor* left = new Editor;
    Editor* right = new Editor;

    Window() {
        auto* layout = new QHBoxLayout(&widget);
        layout->addWidget(left);
        layout->addWidget(right);
        widget.resize(1200, 500);
        widget.show();
        widget.activateWindow();
    }
};

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
}

class EditorOnX : public ::testing::Test {
protected:
    inline static Window* window = nullptr;

    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }

    void SetUp() override {
        if (!onX())
            GTEST_SKIP() << "runs on the X server that EditorXSelection.OnAnXServerOfItsOwn starts";
        ASSERT_FALSE(OtherProgram::Path().isEmpty());
        if (!window)
            window = new Window;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->widget));
        ASSERT_TRUE(load(*window->left, kText));
        ASSERT_TRUE(load(*window->right, kText));
    }

    static testing::AssertionResult load(Editor& editor, const QString& text) {
        editor.setText(text);
        if (!EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs))
            return testing::AssertionFailure() << "the text never reached the page";
        if (!EventWait::Until([&] { return read(editor, QStringLiteral("String(editor.getValue().length)")) ==
                                           QString::number(text.size()); },
                              kWaitMs))
            return testing::AssertionFailure() << "the page does not show the text";
        return testing::AssertionSuccess();
    }

    // Where a character cell of the editor starts (a click there puts the caret before it), in the
    // window's coordinates.
    static QPoint at(Editor& editor, int row, int column) {
        return editor.mapTo(&window->widget, cellPoint(editor, row, column));
    }

    // Runs a user's action on the editor and waits for the page's selection report that follows it.
    template <typename Action>
    static testing::AssertionResult reported(Editor& editor, Action action) {
        const int before = editor.reports;
        action();
        if (!EventWait::Until([&] { return editor.reports > before; }, kWaitMs))
            return testing::AssertionFailure() << "the page reported no selection after the action";
        // A script run after the report: whatever the page's input did before it has reached this
        // process.
        read(editor, QStringLiteral("1"));
        return testing::AssertionSuccess();
    }

    static void user(const QStringList& steps) { OwnXServer::Hand(steps); }

    // The pointer over a character cell of the editor.
    static QStringList moveTo(Editor& editor, int row, int column) {
        const QPoint point = window->widget.mapToGlobal(at(editor, row, column));
        return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
    }

    static void click(Editor& editor, int row, int column, int button = 1) {
        user(moveTo(editor, row, column) << QStringLiteral("click") << QString::number(button));
    }

    static void doubleClick(Editor& editor, int row, int column) {
        user(moveTo(editor, row, column) << QStringLiteral("click") << QStringLiteral("--repeat")
                                         << QStringLiteral("2") << QStringLiteral("--delay")
                                         << QStringLiteral("60") << QStringLiteral("1"));
    }

    static void drag(Editor& editor, int fromRow, int fromColumn, int toRow, int toColumn) {
        user(moveTo(editor, fromRow, fromColumn) << QStringLiteral("mousedown") << QStringLiteral("1"));
        user(moveTo(editor, fromRow, fromColumn + 2));
        user(moveTo(editor, toRow, toColumn) << QStringLiteral("mouseup") << QStringLiteral("1"));
    }

    // Keys as xdotool names them ("shift+End").
    static void key(const QString& keys) { user({QStringLiteral("key"), keys}); }

    // What other programs read now is text still.
    static void expectRead(const QString& text, const char* after) {
        const std::optional<QString> read = OtherProgram::Read();
        EXPECT_EQ(read, text) << "after " << after << ", other programs read " << shown(read);
    }

    // Waits until the other program reads text (the editor offers it a tenth of a second after the
    // selection last moved); gives what it read last.
    static std::optional<QString> readsSoon(const QString& text) {
        std::optional<QString> last;
        const bool same = EventWait::Until(
            [&] {
                last = OtherProgram::Read();
                return last == text;
            },
            kWaitMs);
        return same ? text : last;
    }
};
} // namespace

// A click places the caret and selects nothing: the other program's selection stays, also when the
// focus comes from the other editor, and when a caret key moves it. The editor's own placing of a
// selection (the program's, not the user's) is not offered either.
TEST_F(EditorOnX, AClickOrACaretMoveLeavesTheOtherProgramsSelection) {
    Editor& left = *window->left;
    Editor& right = *window->right;
    OtherProgram other(QStringLiteral("FROMX"));
    ASSERT_TRUE(other.owned());

    ASSERT_TRUE(reported(left, [&] { click(left, 1, 3); }));
    expectRead(QStringLiteral("FROMX"), "a click");
    ASSERT_TRUE(reported(left, [&] { key(QStringLiteral("Right")); }));
    expectRead(QStringLiteral("FROMX"), "a caret key");
    ASSERT_TRUE(reported(right, [&] {
        right.setSelStart(0);
        right.setSelLength(5);
    }));
    expectRead(QStringLiteral("FROMX"), "the program selected in the other editor");
    ASSERT_TRUE(reported(right, [&] { click(right, 2, 4); }));
    expectRead(QStringLiteral("FROMX"), "a click into the other editor, which had a selection");
    ASSERT_TRUE(reported(left, [&] { click(left, 0, 2); }));
    expectRead(QStringLiteral("FROMX"), "a click back into the first editor");
    EXPECT_FALSE(other.lost());
}

// Whatever way the user selects, other programs read exactly the selected text.
TEST_F(EditorOnX, ASelectionIsExactlyTheSelectedTextForOtherPrograms) {
    Editor& left = *window->left;
    const struct {
        const char* way;
        std::function<void()> select;
        QString text;
    } ways[] = {
        {"a drag with the mouse", [&] { drag(left, 0, 6, 1, 5); }, QStringLiteral("beta\ngamma")},
        {"Shift+End after a click",
         [&] {
             click(left, 1, 6);
             key(QStringLiteral("shift+End"));
         },
         QStringLiteral("d\u00e9lta \u00fcn\u00ef")},
        {"a double click", [&] { doubleClick(left, 2, 2); }, QStringLiteral("epsilon")},
        {"Ctrl+A", [&] { key(QStringLiteral("ctrl+a")); }, kText},
        // The menu is reached with the keyboard or the mouse, whose events give the program the
        // X server's time: a selection owner set with an older time than the other program's is
        // ignored by the server. Shift alone stands for that hand on the way to the menu.
        {"Edit > Select All",
         [&] {
             key(QStringLiteral("shift"));
             left.SelectAll();
         },
         kText},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Nothing selected, and the other program's selection in place.
        ASSERT_TRUE(reported(left, [&] { click(left, 2, 9); }));
        OtherProgram other(QStringLiteral("FROMX"));
        ASSERT_TRUE(other.owned());
        way.select();
        const std::optional<QString> read = readsSoon(way.text);
        EXPECT_EQ(read, way.text) << "other programs read " << shown(read);
        EXPECT_TRUE(EventWait::Until([&] { return other.lost(); }, kWaitMs)) << "the other program kept it";
    }
}

// The document's own line separators (U+2028) are text like any other: selected alone, two of
// them, or a selection shrunk to one, other programs read exactly that, and the editor goes on.
// The page's marker in its hidden input is made of the same character; only the engine's own
// change can be that marker.
TEST_F(EditorOnX, LineSeparatorsOfTheDocumentAreOfferedAsSelected) {
    Editor& left = *window->left;
    const QString ls(QChar(0x2028));
    const struct {
        const char* way;
        QString line;
        QStringList keys;
        QString text;
    } ways[] = {
        {"one selected alone", QStringLiteral("ab") + ls + QStringLiteral("cd"), {QStringLiteral("shift+Right")}, ls},
        {"two selected", QStringLiteral("xy") + ls + ls + QStringLiteral("zz"),
         {QStringLiteral("shift+Right"), QStringLiteral("shift+Right")}, ls + ls},
        {"a selection shrunk to one", QStringLiteral("ab") + ls + QStringLiteral("cd"),
         {QStringLiteral("shift+Right"), QStringLiteral("shift+Right"), QStringLiteral("shift+Left")}, ls},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const QString text = QStringLiteral("first line\n") + way.line + QStringLiteral("\nlast line\n");
        ASSERT_TRUE(load(left, text));
        // Elsewhere first: two clicks in one place in a moment are a double click.
        ASSERT_TRUE(reported(left, [&] { click(left, 0, 5); }));
        ASSERT_TRUE(reported(left, [&] { click(left, 1, 2); }));
        OtherProgram other(QStringLiteral("FROMX"));
        ASSERT_TRUE(other.owned());
        for (const QString& keys : way.keys)
            ASSERT_TRUE(reported(left, [&] { key(keys); }));
        const std::optional<QString> offered = readsSoon(way.text);
        EXPECT_EQ(offered, way.text) << "other programs read " << shown(offered);
        // The editor still answers, with its text unchanged.
        EXPECT_EQ(read(left, QStringLiteral("editor.getValue()")), text);
    }
}

// Select All in a document of a megabyte: other programs read the whole text within moments.
TEST_F(EditorOnX, SelectAllOfAMegabyteDocument) {
    Editor& left = *window->left;
    QString big;
    for (int line = 0; big.size() < 1024 * 1024; ++line)
        big += QStringLiteral("Line %1 of the document, with \u00e9t\u00e9 and \u2014 in it.\n").arg(line);
    ASSERT_TRUE(load(left, big));
    ASSERT_TRUE(reported(left, [&] { click(left, 1, 3); }));
    OtherProgram other(QStringLiteral("FROMX"));
    ASSERT_TRUE(other.owned());

    QElapsedTimer took;
    took.start();
    key(QStringLiteral("ctrl+a"));
    ASSERT_TRUE(EventWait::Until([&] { return other.lost(); }, kWaitMs)) << "the editor never took the selection";
    const std::optional<QString> read = OtherProgram::Read();
    const qint64 ms = took.elapsed();
    EXPECT_TRUE(read == big) << "other programs read " << (read ? read->size() : -1) << " characters of "
                             << big.size() << ": " << shown(read);
    EXPECT_LT(ms, 5000) << "other programs had the text " << ms << " ms after the key";
}

// The editor's renderer ends and a page is made in its place, with the selection it had: that
// selection is not taken again from the program that selected since, and the new page behaves as
// the first did: a click leaves the other program's selection, a selection is offered exactly.
TEST_F(EditorOnX, AfterTheRendererEndedAndCameBack) {
    Editor& left = *window->left;
    doubleClick(left, 2, 2);
    ASSERT_EQ(readsSoon(QStringLiteral("epsilon")), QStringLiteral("epsilon"));
    OtherProgram other(QStringLiteral("FROMX"));
    ASSERT_TRUE(other.owned());

    const int before = left.reports;
    const qint64 pid = left.Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([&] { return !left.isReady(); }, kWaitMs));
    ASSERT_TRUE(EventWait::Until([&] { return left.isReady() && !left.WaitingForText(); }, kPageTimeoutMs));
    ASSERT_TRUE(EventWait::Until(
        [&] { return left.reports > before && read(left, QStringLiteral("editor.getSelectedText()")) == "epsilon"; },
        kWaitMs))
        << "the new page did not report the selection back";
    read(left, QStringLiteral("1"));
    expectRead(QStringLiteral("FROMX"), "the page was made again");

    ASSERT_TRUE(reported(left, [&] { click(left, 0, 2); }));
    expectRead(QStringLiteral("FROMX"), "a click in the new page");
    EXPECT_FALSE(other.lost());
    key(QStringLiteral("shift+End"));
    const std::optional<QString> read = readsSoon(QStringLiteral("pha beta"));
    EXPECT_EQ(read, QStringLiteral("pha beta")) << "after Shift+End in the new page: " << shown(read);
}

// A middle click pastes what the selection holds as its button goes down: another program's after
// plain clicks in the editors, the editor's own, and another editor's.
TEST_F(EditorOnX, AMiddleClickPastesTheSelectionOfWhoeverMadeItLast) {
    Editor& left = *window->left;
    Editor& right = *window->right;
    const struct {
        const char* selection;
        std::function<void()> select;
        QString selected; // what other programs read then
        int row, column;  // where the middle click pastes in the left editor
        QString text;
    } cases[] = {
        {"another program's, after typing and clicks in the editors",
         [&] {
             ASSERT_TRUE(reported(left, [&] { click(left, 0, 5); }));
             key(QStringLiteral("exclam"));
             ASSERT_TRUE(reported(right, [&] { click(right, 0, 5); }));
             ASSERT_TRUE(reported(left, [&] { click(left, 1, 2); }));
         },
         QStringLiteral("FROMX"), 2, 7,
         QStringLiteral("alpha! beta\ngamma d\u00e9lta \u00fcn\u00ef\nepsilonFROMX zeta\n")},
        {"the same editor's", [&] { doubleClick(left, 0, 2); }, QStringLiteral("alpha"), 2, 0,
         QStringLiteral("alpha beta\ngamma d\u00e9lta \u00fcn\u00ef\nalphaepsilon zeta\n")},
        {"the other editor's", [&] { doubleClick(right, 1, 8); }, QStringLiteral("d\u00e9lta"), 0, 10,
         QStringLiteral("alpha betad\u00e9lta\ngamma d\u00e9lta \u00fcn\u00ef\nepsilon zeta\n")},
    };
    for (const auto& paste : cases) {
        SCOPED_TRACE(paste.selection);
        ASSERT_TRUE(load(left, kText));
        OtherProgram other(QStringLiteral("FROMX"));
        ASSERT_TRUE(other.owned());
        paste.select();
        const std::optional<QString> selected = readsSoon(paste.selected);
        EXPECT_EQ(selected, paste.selected) << "other programs read " << shown(selected);
        click(left, paste.row, paste.column, 2);
        EXPECT_TRUE(EventWait::Until([&] { return read(left, QStringLiteral("editor.getValue()")) == paste.text; },
                                     kWaitMs))
            << "the editor holds " << read(left, QStringLiteral("editor.getValue()")).toStdString();
    }
}

// Starts an X server of its own and runs the cases above there, on the xcb platform.
TEST(EditorXSelection, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "this is the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("EditorOnX.*"), 6);
}
