// The editor's renderer can end (the system ends it when memory runs short, or it crashes) and take
// the page with it. A new page is made with the text the page last reported, its selection and its
// scroll; what the user types meanwhile waits and lands there, and a read of the text waits for it
// rather than giving up.
#include "EditorPageReads.h"
#include "EventWait.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>

namespace {
constexpr int kPageTimeoutMs = 120000;

QString numberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Line %1 of the source\n").arg(i);
    return text;
}

bool textIsIn(TarveshSyntaxEditor& editor) {
    return editor.isReady() && !editor.WaitingForText();
}

// Ends the renderer of the editor's page as the system would, and waits until the editor knows.
testing::AssertionResult endRenderer(TarveshSyntaxEditor& editor) {
    const qint64 pid = editor.Host()->renderProcessPid();
    if (pid <= 0)
        return testing::AssertionFailure() << "the page has no renderer";
    if (::kill(pid_t(pid), SIGKILL) != 0)
        return testing::AssertionFailure() << "the renderer could not be ended";
    if (!EventWait::Until([&] { return !editor.isReady(); }, kPageTimeoutMs))
        return testing::AssertionFailure() << "the editor never heard that its page went";
    return testing::AssertionSuccess();
}

// The editor shown with "alpha\nbeta\n", focused, the caret after "alpha".
testing::AssertionResult openWithCaretAfterAlpha(TarveshSyntaxEditor& editor) {
    editor.resize(700, 400);
    editor.setText(QStringLiteral("alpha\nbeta\n"));
    editor.show();
    if (!EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs))
        return testing::AssertionFailure() << "the text never reached the page";
    editor.SetFocus();
    editor.setSelStart(5);
    editor.setSelLength(0);
    if (!EventWait::Until([&] { return read(editor, "String(editor.getCursorPosition().column)") == "5"; }, 30000))
        return testing::AssertionFailure() << "the caret never reached the place";
    return testing::AssertionSuccess();
}

// Keys as the user types them: a character, '\b' for Backspace, '\n' for Enter, and '*' after a
// character for that key held down: two more presses marked as repeats before its release.
void typeKeys(TarveshSyntaxEditor& editor, const QString& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == u'\b') {
            QTest::keyClick(inputTarget(editor), Qt::Key_Backspace);
        } else if (c == u'\n') {
            QTest::keyClick(inputTarget(editor), Qt::Key_Return);
        } else if (i + 1 < keys.size() && keys.at(i + 1) == u'*') {
            const int key = c.toUpper().unicode();
            for (int press = 0; press < 3; ++press) {
                QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c), press > 0);
                QCoreApplication::sendEvent(inputTarget(editor), &down);
            }
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(inputTarget(editor), &up);
            ++i;
        } else {
            QTest::keyClicks(inputTarget(editor), QString(c));
        }
    }
}

// What those keys make of a text with the caret at caret; the caret moves with them.
QString typedInto(QString text, qsizetype& caret, const QString& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == u'\b') {
            text.remove(--caret, 1);
        } else if (c == u'*') {
            text.insert(caret, QString(2, keys.at(i - 1)));
            caret += 2;
        } else {
            text.insert(caret++, c);
        }
    }
    return text;
}

// How many presses those keys make.
int pressesOf(const QString& keys) {
    return int(keys.size() + keys.count(u'*'));
}

qint64 keysSeen(TarveshSyntaxEditor& editor) {
    return read(editor, "String(window.hostKeysSeen)").toLongLong();
}

// The page reports its text a second after the last key: the report is held back here, so that
// the end falls inside that second however busy the machine is. The page still knows that an edit
// waits to be reported.
void holdBackTheReport(TarveshSyntaxEditor& editor) {
    read(editor, "clearTimeout(window.changeTimer); window.changeTimer = -1; 1");
}
} // namespace

// Typed text reported, scrolled down, the caret placed; the renderer ends; more keys typed at once.
// The new page shows the reported text with the later keys at the caret, scrolled where it was, and
// its undo history is the first page's: an undo takes the later keys away, and undo after undo goes
// back to the text first given, never to an empty editor.
TEST(EditorRendererEnd, TheNewPageHasTheTextCaretAndScrollAndTheKeysTypedMeanwhile) {
    TarveshSyntaxEditor editor;
    editor.resize(700, 400);
    editor.setMode(TarveshSyntaxEditor::Modes::markdown);
    const QString text = numberedLines(200);
    editor.setText(text);
    // Display settings given before the page is made, as the document gives them: the new page
    // shows the text as the first did.
    editor.setFontSize(12);
    editor.setShowPrintMargin(false);
    editor.show();
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    editor.SetFocus();
    ASSERT_EQ(read(editor, "String(editor.getFontSize()) + ' ' + editor.getShowPrintMargin()"),
              QStringLiteral("12 false"));
    const QString lineHeight = read(editor, "editor.renderer.updateFull(true); String(editor.renderer.lineHeight)");

    // Line 120's end: " ZQONE" typed there and reported.
    const qsizetype lineEnd = text.indexOf(QStringLiteral("Line 120 of the source")) + 22;
    editor.setSelStart(lineEnd);
    editor.setSelLength(0);
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "String(editor.getCursorPosition().row)") == "120"; }, 30000));
    QSignalSpy changed(&editor, &TarveshSyntaxEditor::Change);
    QTest::keyClicks(inputTarget(editor), QStringLiteral(" ZQONE"));
    ASSERT_TRUE(changed.wait(30000));
    QString expected = text;
    expected.insert(lineEnd, QStringLiteral(" ZQONE"));
    ASSERT_EQ(editor.ReportedText(), expected);
    // Scrolled so that the caret's line shows; the selection, reported after the scroll, tells that
    // both reports are in.
    const QString scrolled = read(editor, "editor.session.setScrollTop(editor.renderer.lineHeight * 110);"
                                          "editor.renderer.updateFull(true); String(editor.session.getScrollTop())");
    ASSERT_GT(scrolled.toDouble(), 0);
    QSignalSpy selected(&editor, &TarveshSyntaxEditor::SelChange);
    read(editor, "editor.navigateLeft(1); 1");
    ASSERT_TRUE(selected.wait(30000));
    const qsizetype caret = lineEnd + 5;

    const QPointer<WebPageHost> lost = editor.Host();
    ASSERT_TRUE(endRenderer(editor));
    EXPECT_TRUE(editor.WaitingForText());
    QTest::keyClicks(inputTarget(editor), QStringLiteral("AFTER"));
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_NE(editor.Host(), lost.data());
    expected.insert(caret, QStringLiteral("AFTER"));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == expected; }, 30000))
        << read(editor, "editor.getValue()").mid(int(lineEnd) - 30, 80).toStdString();
    bool fresh = false;
    EXPECT_EQ(editor.Text(fresh), expected);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(read(editor, "String(editor.renderer.lineHeight)"), lineHeight);
    EXPECT_EQ(read(editor, "String(editor.getFontSize()) + ' ' + editor.getShowPrintMargin()"),
              QStringLiteral("12 false"));
    EXPECT_EQ(read(editor, "String(editor.session.getScrollTop())"), scrolled);
    EXPECT_EQ(read(editor, "String(editor.getReadOnly())"), QStringLiteral("false"));
    EXPECT_EQ(read(editor, "$('#loader').css('display')"), QStringLiteral("none"));
    QString reported = text;
    reported.insert(lineEnd, QStringLiteral(" ZQONE"));
    EXPECT_EQ(read(editor, "editor.undo(); editor.getValue()"), reported);
    EXPECT_EQ(read(editor, "while (editor.session.getUndoManager().hasUndo()) editor.undo(); editor.getValue()"),
              text);
}

// A read of the text while the new page is still being made, with keys typed since the renderer
// ended, waits for that page and gives the text with the keys (a save right after the keys writes
// them). The renderer ends again while the next page loads, and once more; the text is still whole.
TEST(EditorRendererEnd, AReadDuringTheRemakeWaitsForTheKeysAndSurvivesFurtherEnds) {
    TarveshSyntaxEditor editor;
    ASSERT_TRUE(openWithCaretAfterAlpha(editor));

    QString expected = QStringLiteral("alpha\nbeta\n");
    for (int end = 1; end <= 3; ++end) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
        ASSERT_TRUE(endRenderer(editor));
        const QString typed = QStringLiteral("-%1").arg(end);
        QSignalSpy selected(&editor, &TarveshSyntaxEditor::SelChange);
        QTest::keyClicks(inputTarget(editor), typed);
        expected.insert(5 + 2 * (end - 1), typed);
        bool fresh = false;
        EXPECT_EQ(editor.Text(fresh), expected);
        EXPECT_TRUE(fresh);
        // The caret's report after the keys: the next page puts the caret there.
        ASSERT_TRUE(selected.count() > 0 || selected.wait(30000));
        // Another end as soon as the next page has its renderer, before it is ready.
        if (end == 2) {
            const WebPageHost* before = editor.Host();
            ASSERT_TRUE(endRenderer(editor));
            ASSERT_TRUE(EventWait::Until(
                [&] { return editor.Host() != before && editor.Host()->renderProcessPid() > 0; }, kPageTimeoutMs));
            ASSERT_EQ(::kill(pid_t(editor.Host()->renderProcessPid()), SIGKILL), 0);
        }
    }
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_EQ(read(editor, "editor.getValue()"), expected);
}

// A hidden editor whose page goes makes none until it is shown (nothing can be typed into it
// meanwhile): its text reads at once from what the page reported, and the page made when it shows
// has it. A text the owner sets meanwhile is the one the page gets.
TEST(EditorRendererEnd, AHiddenEditorMakesItsPageWhenShown) {
    TarveshSyntaxEditor editor;
    editor.resize(700, 400);
    editor.setText(QStringLiteral("first\n"));
    editor.show();
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    editor.hide();
    const QPointer<WebPageHost> lost = editor.Host();
    ASSERT_TRUE(endRenderer(editor));
    ASSERT_TRUE(EventWait::Until([&] { return editor.Host() != lost.data(); }, kPageTimeoutMs));
    EXPECT_TRUE(editor.IsPageWaiting());
    EXPECT_FALSE(editor.IsPageLoading());
    bool fresh = false;
    EXPECT_EQ(editor.Text(fresh), QStringLiteral("first\n"));
    EXPECT_TRUE(fresh);
    editor.setText(QStringLiteral("second\n"));
    editor.show();
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_EQ(read(editor, "editor.getValue()"), QStringLiteral("second\n"));
}

// Keys the page took but never reported, keys that reached the page after its renderer ended but
// before the editor heard of it, and keys typed while the new page was being made all land, in
// order, exactly as typed: held keys, Backspace and Enter included. Each case ends the renderer
// three times in a row.
TEST(EditorRendererEnd, EveryKeyLandsWhereverTheEndFallsAmongThem) {
    struct Case {
        const char* name;
        QString taken;   // seen by the page, not reported
        QString racing;  // typed at the moment the renderer ends
        QString after;   // typed once the editor knows
    };
    const Case cases[] = {
        {"all before the end", QStringLiteral("qz\nx*y\bw"), {}, {}},
        {"straddling the end", QStringLiteral("qv"), QStringLiteral("AFTER\b"), QStringLiteral("k*\nj")},
        {"only at and after the end", {}, QStringLiteral("\nq*"), QStringLiteral("zz\b\bp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TarveshSyntaxEditor editor;
        editor.setMode(TarveshSyntaxEditor::Modes::markdown);
        // No list of words opens to take Enter: the keys mean the same on every page.
        editor.setAutocomplete(false);
        ASSERT_TRUE(openWithCaretAfterAlpha(editor));
        QString expected = QStringLiteral("alpha\nbeta\n");
        qsizetype caret = 5;
        for (int end = 1; end <= 3; ++end) {
            SCOPED_TRACE(end);
            ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
            const qint64 before = keysSeen(editor);
            typeKeys(editor, c.taken);
            expected = typedInto(expected, caret, c.taken);
            ASSERT_TRUE(EventWait::Until([&] { return keysSeen(editor) >= before + pressesOf(c.taken); }, 30000))
                << keysSeen(editor) << " of " << before + pressesOf(c.taken) << ": " << read(editor, "editor.getValue()").toStdString();
            holdBackTheReport(editor);
            const qint64 pid = editor.Host()->renderProcessPid();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
            typeKeys(editor, c.racing);
            expected = typedInto(expected, caret, c.racing);
            ASSERT_TRUE(EventWait::Until([&] { return !editor.isReady(); }, kPageTimeoutMs));
            typeKeys(editor, c.after);
            expected = typedInto(expected, caret, c.after);
            ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
            ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == expected; }, 30000))
                << read(editor, "editor.getValue()").toStdString() << " instead of " << expected.toStdString();
        }
        bool fresh = false;
        EXPECT_EQ(editor.Text(fresh), expected);
        EXPECT_TRUE(fresh);
    }
}

// A command sent as a script between the keys, and a selection reported after an edit that is not
// yet reported: the new page gets the command again in its place among the keys, and the caret
// from the text's own report, not from the later selection.
TEST(EditorRendererEnd, CommandsAndSelectionsSinceTheReportKeepTheirPlace) {
    TarveshSyntaxEditor editor;
    // No list of words opens to take the Down key below.
    editor.setAutocomplete(false);
    ASSERT_TRUE(openWithCaretAfterAlpha(editor));
    QSignalSpy selected(&editor, &TarveshSyntaxEditor::SelChange);
    typeKeys(editor, QStringLiteral("qz"));
    editor.InsertText(QStringLiteral("-"));
    editor.NavigateLineStart();
    // Keys and scripts reach the page on separate channels: the next key goes once the commands
    // are in.
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue() + editor.getCursorPosition().column") == "alphaqz-\nbeta\n0"; }, 30000));
    typeKeys(editor, QStringLiteral("v"));
    ASSERT_TRUE(EventWait::Until([&] { return keysSeen(editor) >= 3; }, 30000));
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == "valphaqz-\nbeta\n"; }, 30000))
        << read(editor, "editor.getValue()").toStdString();
    holdBackTheReport(editor);
    // The caret moves on after the last edit; its report comes while the edit waits to be reported.
    selected.clear();
    QTest::keyClick(inputTarget(editor), Qt::Key_Down);
    ASSERT_TRUE(selected.wait(30000));
    ASSERT_TRUE(endRenderer(editor));
    typeKeys(editor, QStringLiteral("k"));
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == "valphaqz-\nbketa\n"; }, 30000))
        << read(editor, "editor.getValue()").toStdString();
}

// Edit menu commands chosen while the page is made again keep their place among the keys typed
// meanwhile: a paste pastes what the clipboard held when it was chosen, an undo takes back the key
// before it.
TEST(EditorRendererEnd, EditCommandsChosenMeanwhileKeepTheirPlaceAmongTheKeys) {
    TarveshSyntaxEditor editor;
    editor.setAutocomplete(false);
    ASSERT_TRUE(openWithCaretAfterAlpha(editor));
    ASSERT_TRUE(endRenderer(editor));
    QClipboard* clipboard = QGuiApplication::clipboard();
    typeKeys(editor, QStringLiteral("x"));
    clipboard->setText(QStringLiteral("P1"));
    EXPECT_TRUE(editor.MenuItemAction(QStringLiteral("EditPaste")));
    clipboard->setText(QStringLiteral("copied later"));
    typeKeys(editor, QStringLiteral("y"));
    EXPECT_TRUE(editor.MenuItemAction(QStringLiteral("EditUndo")));
    typeKeys(editor, QStringLiteral("z"));
    EXPECT_TRUE(editor.WaitingForText());
    const QString expected = QStringLiteral("alphaxP1z\nbeta\n");
    bool fresh = false;
    EXPECT_EQ(editor.Text(fresh), expected);
    EXPECT_TRUE(fresh);
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_EQ(read(editor, "editor.getValue()"), expected);
}

namespace {
// Steps typed at once, one character each: 'Z' Ctrl+Z, 'Y' Ctrl+Y, 'R' Ctrl+Shift+Z, 'U' and 'D' the
// Edit menu's Undo and Redo, '\b' Backspace, '.' a pause until the page has reported what went
// before; any other character its own key.
void step(TarveshSyntaxEditor& editor, QChar c) {
    static const QHash<QChar, QPair<Qt::Key, Qt::KeyboardModifiers>> shortcuts{
        {u'Z', {Qt::Key_Z, Qt::ControlModifier}},
        {u'Y', {Qt::Key_Y, Qt::ControlModifier}},
        {u'R', {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
        {u'\b', {Qt::Key_Backspace, Qt::NoModifier}},
    };
    if (c == u'U' || c == u'D') {
        EXPECT_TRUE(editor.MenuItemAction(c == u'U' ? QStringLiteral("EditUndo") : QStringLiteral("EditRedo")));
    } else if (c == u'.') {
        EXPECT_TRUE(EventWait::Until([&] { return editor.ReportedText() == read(editor, "editor.getValue()"); }, 30000));
    } else if (shortcuts.contains(c)) {
        QTest::keyClick(inputTarget(editor), shortcuts[c].first, shortcuts[c].second);
    } else {
        QTest::keyClicks(inputTarget(editor), QString(c));
    }
}
} // namespace

// An undo or a redo, by key or from the Edit menu, and a key typed right after it: the key goes
// after what the step restored (the step selects nothing for the key to replace), and after the
// step itself (the menu's command reaches the page on another channel than the key). The same when
// the renderer ends before the page has reported the key: the new page does the same steps.
TEST(EditorRendererEnd, AKeyRightAfterAnUndoOrARedoGoesAfterWhatItRestored) {
    struct Case {
        QString steps;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral(" xyz.ZYd"), QStringLiteral("alpha xyzd\nbeta\n")},
        {QStringLiteral(" xyz.ZRd"), QStringLiteral("alpha xyzd\nbeta\n")},
        {QStringLiteral(" xyz.UDd"), QStringLiteral("alpha xyzd\nbeta\n")},
        {QStringLiteral(" xyz.ZDdUk"), QStringLiteral("alpha xyzk\nbeta\n")},
        {QStringLiteral(" xy.ZYZYdZYk"), QStringLiteral("alpha xydk\nbeta\n")},
        // The undo of a deletion puts the caret after the characters it brings back.
        {QStringLiteral("qqq.\b\b.Zk"), QStringLiteral("alphaqqqk\nbeta\n")},
        {QStringLiteral("qqq.\b\b.Uk"), QStringLiteral("alphaqqqk\nbeta\n")},
    };
    // Without an end; with one after the page has taken the keys; with one while the page, stopped
    // after the last pause, has not taken the keys after it.
    enum class End { None, Taken, NotTaken };
    for (const End end : {End::None, End::Taken, End::NotTaken}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((c.steps + QStringLiteral(" end %1").arg(int(end))).toStdString());
            // A stopped page runs no command either: a command's script would wait for it.
            if (end == End::NotTaken && (c.steps.contains(u'U') || c.steps.contains(u'D')))
                continue;
            TarveshSyntaxEditor editor;
            editor.setAutocomplete(false);
            ASSERT_TRUE(openWithCaretAfterAlpha(editor));
            const qsizetype lastPause = c.steps.lastIndexOf(u'.');
            qint64 stopped = 0;
            for (qsizetype i = 0; i < c.steps.size(); ++i) {
                step(editor, c.steps.at(i));
                if (end == End::NotTaken && i == lastPause) {
                    stopped = editor.Host()->renderProcessPid();
                    ASSERT_GT(stopped, 0);
                    ::kill(pid_t(stopped), SIGSTOP);
                }
            }
            if (stopped) {
                ASSERT_EQ(::kill(pid_t(stopped), SIGKILL), 0);
                ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
            }
            ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == c.text; }, 30000))
                << read(editor, "editor.getValue()").toStdString();
            if (end == End::Taken) {
                holdBackTheReport(editor);
                ASSERT_TRUE(endRenderer(editor));
                ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
                ASSERT_TRUE(EventWait::Until([&] { return read(editor, "editor.getValue()") == c.text; }, 30000))
                    << read(editor, "editor.getValue()").toStdString();
            }
            bool fresh = false;
            EXPECT_EQ(editor.Text(fresh), c.text);
            EXPECT_TRUE(fresh);
        }
    }
}
