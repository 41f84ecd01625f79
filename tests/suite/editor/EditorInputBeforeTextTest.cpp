// What the user does in the source pane before the editor's page holds the text: every key, click
// and command is kept and applied in order once it is there, never dropped. And a page made ahead
// shows the text at the first show without loading anything.
#include "EditorPageReads.h"
#include "EventWait.h"
#include "suite/editor/SyntaxEditorPagePool.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>

namespace {
constexpr int kPageTimeoutMs = 120000;

// Shows the editor with the text and waits until its page holds it, with the keyboard on it.
testing::AssertionResult showWithText(TarveshSyntaxEditor& editor, const QString& text) {
    editor.resize(700, 400);
    editor.setText(text);
    editor.show();
    if (!EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs))
        return testing::AssertionFailure() << "the editor's page never took the text";
    editor.setFocus();
    return testing::AssertionSuccess();
}

// Stops a renderer process for as long as it lives: the page then takes nothing, as on a machine
// that gives it no time.
class StoppedRenderer {
public:
    explicit StoppedRenderer(qint64 pid) : mPid(pid) {
        if (mPid > 0)
            ::kill(pid_t(mPid), SIGSTOP);
    }
    ~StoppedRenderer() { resume(); }
    void resume() {
        if (mPid > 0)
            ::kill(pid_t(mPid), SIGCONT);
        mPid = 0;
    }

private:
    qint64 mPid;
};

// Shows the editor with the text and holds its page up as it starts: the engine's input widget is
// there, the page is far from ready, and its renderer gets no time until the result goes.
std::unique_ptr<StoppedRenderer> showHeldUp(TarveshSyntaxEditor& editor, const QString& text) {
    editor.resize(700, 400);
    editor.setText(text);
    editor.show();
    EXPECT_TRUE(editor.IsPageLoading());
    EXPECT_TRUE(EventWait::Until([&] { return editor.focusProxy() != nullptr || editor.isReady(); }, kPageTimeoutMs));
    std::unique_ptr<StoppedRenderer> stopped;
    if (editor.Host()->renderProcessPid() > 0 && !editor.isReady())
        stopped = std::make_unique<StoppedRenderer>(editor.Host()->renderProcessPid());
    EXPECT_TRUE(editor.WaitingForText());
    return stopped;
}
} // namespace

// Keys typed and a click made while the page is still loading, and a find asked for then, all
// land once the text is in: the click puts the caret where it was made, in the text as shown.
TEST(EditorInputBeforeText, KeysClicksAndCommandsWaitInOrderForTheText) {
    TarveshSyntaxEditor editor;
    editor.setMode(TarveshSyntaxEditor::Modes::markdown);
    const QString text = QStringLiteral("alpha\nbeta\ngamma\ndelta");
    // Held up until the input is in.
    std::unique_ptr<StoppedRenderer> stopped = showHeldUp(editor, text);
    ASSERT_TRUE(editor.WaitingForText());

    QSignalSpy edited(&editor, &TarveshSyntaxEditor::Edited);
    QWidget* target = inputTarget(editor);
    editor.setFocus();
    QTest::keyClicks(target, QStringLiteral("K1"));
    // Far right of the third row: the caret goes to that row's end.
    const QPoint click(650, 40);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, click);
    QTest::keyClicks(target, QStringLiteral("X"));
    editor.Find(QStringLiteral("delta"), false, true, false, false);
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(target, QStringLiteral("Z"));
    EXPECT_GT(edited.count(), 0) << "the keys count as an edit when typed";
    bool fresh = true;
    editor.Text(fresh);
    EXPECT_FALSE(fresh) << "the text without the waiting keys is not the editor's";
    if (stopped)
        stopped->resume();

    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()").endsWith(u'Z'); }, 30000))
        << read(editor, "editor.getValue()").toStdString();
    const int row = read(editor, QStringLiteral("String(editor.renderer.screenToTextCoordinates(%1, %2).row)")
                                     .arg(click.x())
                                     .arg(click.y()))
                        .toInt();
    QStringList rows = QStringLiteral("K1alpha\nbeta\ngamma\ndelta").split(u'\n');
    ASSERT_GT(row, 0) << "the click should fall below the first row";
    ASSERT_LT(row, 3);
    rows[row] += QStringLiteral("X");
    rows[3] += QStringLiteral("Z");
    EXPECT_EQ(read(editor, "editor.getValue()"), rows.join(u'\n'));
    bool freshAfter = false;
    EXPECT_EQ(editor.Text(freshAfter), rows.join(u'\n'));
    EXPECT_TRUE(freshAfter);
}

// A character beyond U+FFFF typed while the page is held up is an edit from its key on, as any
// other typed character is (its first UTF-16 unit alone is no printable character), and goes into
// the text whole once the page has it.
TEST(EditorInputBeforeText, ACharacterBeyondUFFFFTypedMeanwhileIsAnEditAndArrivesWhole) {
    TarveshSyntaxEditor editor;
    const QString text = QStringLiteral("alpha");
    std::unique_ptr<StoppedRenderer> stopped = showHeldUp(editor, text);
    ASSERT_TRUE(editor.WaitingForText());

    QSignalSpy edited(&editor, &TarveshSyntaxEditor::Edited);
    QWidget* target = inputTarget(editor);
    editor.setFocus();
    const QString characters[] = {QStringLiteral("\U0001F600"), QStringLiteral("\U0001D400"),
                                  QStringLiteral("\U00020000")};
    QString typed;
    for (const QString& character : characters) {
        const int before = int(edited.count());
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, character, Qt::NoModifier);
        EXPECT_GT(edited.count(), before) << "U+" << QString::number(character.toUcs4().constFirst(), 16).toStdString()
                                          << " did not count as an edit";
        typed += character;
    }
    if (stopped)
        stopped->resume();
    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs));
    EXPECT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == typed + text; }, 30000))
        << read(editor, "editor.getValue()").toStdString();
}

// A new text on its way (a reload) holds the keys typed meanwhile until the page has it: they go
// into the new text, at the place the owner gave with it. Handed over in one go, the first letters
// of a word of the text open no completion list that would take the Return after them.
TEST(EditorInputBeforeText, KeysTypedWhileANewTextTravelsGoIntoIt) {
    TarveshSyntaxEditor editor;
    ASSERT_TRUE(showWithText(editor, QStringLiteral("old text")));
    StoppedRenderer stopped(editor.Host()->renderProcessPid());
    editor.setText(QStringLiteral("new text"), 4, 0);
    QTest::keyClicks(inputTarget(editor), QStringLiteral("ne"));
    QTest::keyClick(inputTarget(editor), Qt::Key_Return);
    editor.GotoLine(1);
    QTest::keyClicks(inputTarget(editor), QStringLiteral(">"));
    stopped.resume();
    ASSERT_TRUE(EventWait::Until([&] { return !editor.WaitingForText(); }, kPageTimeoutMs));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == ">new ne\ntext"; }, 30000))
        << read(editor, "editor.getValue()").toStdString();
}

// A command that waited last goes in after the keys before it, once the page has seen them; until
// it has, the editor still says it waits, and a key typed meanwhile goes behind the command, not
// before it. The key is typed at the first moment the editor no longer says it waits, from a timer
// that also fires inside the wait for the page.
TEST(EditorInputBeforeText, AKeyTypedAsTheWaitingEndsGoesAfterTheLastCommand) {
    TarveshSyntaxEditor editor;
    ASSERT_TRUE(showWithText(editor, QStringLiteral("one\ntwo")));
    StoppedRenderer stopped(editor.Host()->renderProcessPid());
    editor.setText(QStringLiteral("one\ntwo"), 0, 0);
    QTest::keyClicks(inputTarget(editor), QStringLiteral("ab"));
    QTest::keyClick(inputTarget(editor), Qt::Key_End, Qt::ControlModifier);
    editor.GotoLine(2);
    ASSERT_TRUE(editor.WaitingForText());

    bool typed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &editor, [&] {
        if (typed || editor.WaitingForText())
            return;
        typed = true;
        QTest::keyClicks(inputTarget(editor), QStringLiteral("Q"));
    });
    watch.start(0);
    stopped.resume();
    ASSERT_TRUE(EventWait::Until([&] { return typed && !editor.WaitingForText(); }, kPageTimeoutMs));
    watch.stop();
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()").contains(u'Q'); }, 30000))
        << read(editor, "editor.getValue()").toStdString();
    EXPECT_EQ(read(editor, "editor.getValue()").toStdString(), "abone\nQtwo");
}

// With a page made ahead, the first show takes it: the editor is ready at once, with no page to
// load, and the text is in a moment later.
TEST(EditorInputBeforeText, APageMadeAheadShowsTheTextAtTheFirstShow) {
    // Its text written ahead, as the program does as it starts: the page made from it is the
    // editor's whole page.
    SyntaxEditorPagePool::WritePageTextAhead(QStringLiteral("editor"));
    ASSERT_TRUE(EventWait::Until([] { return SyntaxEditorPagePool::IsPageTextWritten(QStringLiteral("editor")); },
                                 kPageTimeoutMs));
    EXPECT_FALSE(SyntaxEditorPagePool::IsPageTextWritten(QStringLiteral("other")));
    SyntaxEditorPagePool::Prepare(QStringLiteral("editor"));
    ASSERT_TRUE(EventWait::Until([] { return SyntaxEditorPagePool::IsReady(); }, kPageTimeoutMs));

    // An editor of another name builds its own page and leaves the ready one alone.
    {
        TarveshSyntaxEditor other;
        other.setObjectName(QStringLiteral("other"));
        other.show();
        EXPECT_FALSE(other.isReady());
        EXPECT_TRUE(SyntaxEditorPagePool::IsReady());
    }

    TarveshSyntaxEditor editor;
    editor.setObjectName(QStringLiteral("editor"));
    editor.resize(700, 400);
    QString text;
    for (int i = 0; text.size() < 10 * 1024; ++i)
        text += QStringLiteral("Line %1 of the document, with some words in it.\n").arg(i);
    editor.setText(text);
    QSignalSpy ready(&editor, &TarveshWebUIControl::UIReady);
    editor.show();
    EXPECT_EQ(ready.count(), 1) << "the page made ahead is taken as the editor shows";
    EXPECT_FALSE(SyntaxEditorPagePool::IsReady());
    editor.SetFocus();
    QTest::keyClicks(inputTarget(editor), QStringLiteral("#"));
    // Generous for a busy machine: the page has only to run the set-up and take the text.
    EXPECT_TRUE(EventWait::Until([&] { return !editor.WaitingForText(); }, 5000));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == QStringLiteral("#") + text; }, 30000))
        << read(editor, "editor.getValue()").left(200).toStdString();
    EXPECT_EQ(read(editor, "$('#loader').css('display')"), QStringLiteral("none"));
    SyntaxEditorPagePool::Release();
}

// A switch to the source that comes while the page made ahead is still loading takes that page
// rather than loading one of its own beside it: the text shows once that load is done, and what was
// typed meanwhile goes in after it.
TEST(EditorInputBeforeText, APageStillBeingMadeAheadIsTakenAndShowsTheTextOnceLoaded) {
    SyntaxEditorPagePool::Prepare(QStringLiteral("editor"));
    // No turn of the event loop has passed: the page cannot have loaded.
    ASSERT_TRUE(SyntaxEditorPagePool::HasPage());
    ASSERT_FALSE(SyntaxEditorPagePool::IsReady());

    TarveshSyntaxEditor editor;
    editor.setObjectName(QStringLiteral("editor"));
    editor.resize(700, 400);
    const QString text = QStringLiteral("# Title\n\nSome text.\n");
    editor.setText(text);
    const WebPageHost* own = editor.Host();
    editor.show();
    EXPECT_FALSE(SyntaxEditorPagePool::HasPage()) << "the page being made is taken as the editor shows";
    EXPECT_NE(editor.Host(), own);
    EXPECT_FALSE(editor.isReady());
    editor.SetFocus();
    QTest::keyClicks(inputTarget(editor), QStringLiteral("#"));
    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == QStringLiteral("#") + text; }, 30000))
        << read(editor, "editor.getValue()").left(200).toStdString();
    EXPECT_EQ(read(editor, "$('#loader').css('display')"), QStringLiteral("none"));
    SyntaxEditorPagePool::Release();
}


// The page made ahead was warmed with the light theme and the markdown mode, and knows nothing of
// the editor that takes it: what that editor was given before it showed (its theme, its selection,
// read-only) is what its page shows once the text is in, as on a page of its own.
TEST(EditorInputBeforeText, APageMadeAheadTakesTheSettingsOfTheEditorThatTakesIt) {
    SyntaxEditorPagePool::Prepare(QStringLiteral("editor"));
    ASSERT_TRUE(EventWait::Until([] { return SyntaxEditorPagePool::IsReady(); }, kPageTimeoutMs));

    TarveshSyntaxEditor editor;
    editor.setObjectName(QStringLiteral("editor"));
    editor.resize(700, 400);
    const QString text = QStringLiteral("# Title\n\nSome text on the third line.\n");
    editor.setText(text);
    editor.setTheme(TarveshSyntaxEditor::Themes::monokai);
    editor.setSelStart(9);
    editor.setSelLength(4);
    editor.setEnabled(false);
    editor.show();
    EXPECT_FALSE(SyntaxEditorPagePool::HasPage()) << "the page made ahead is taken";
    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kPageTimeoutMs));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == text; }, 30000))
        << read(editor, "editor.getValue()").toStdString();
    EXPECT_TRUE(EventWait::Until(
        [&] { return read(editor, "editor.getTheme()") == QStringLiteral("ace/theme/monokai"); }, 30000))
        << read(editor, "editor.getTheme()").toStdString();
    EXPECT_EQ(read(editor, "editor.getSelectedText()"), QStringLiteral("Some"));
    EXPECT_EQ(read(editor, "String(editor.getReadOnly())"), QStringLiteral("true"));
    SyntaxEditorPagePool::Release();
}
