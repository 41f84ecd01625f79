// ReplaceText replaces the whole text as one step of the undo history, also while the editor has no
// page to take it (its page not made yet, or made again after its renderer ended): the page starts
// from the text it would have had and takes each replacement as a step after it.
#include "EditorPageReads.h"
#include "EventWait.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {
constexpr int kPageTimeoutMs = 120000;

bool textIsIn(TarveshSyntaxEditor& editor) {
    return editor.isReady() && !editor.WaitingForText();
}

// The texts that undo after undo (or redo after redo) gives, until there is nothing left to take.
QStringList stepAll(TarveshSyntaxEditor& editor, const QString& verb) {
    const QString has =
        verb == QStringLiteral("undo") ? QStringLiteral("hasUndo") : QStringLiteral("hasRedo");
    QStringList texts;
    while (read(editor, QStringLiteral("String(editor.session.getUndoManager().%1())").arg(has)) ==
               QStringLiteral("true") &&
           texts.size() < 10)
        texts << read(editor, QStringLiteral("editor.%1(); editor.getValue()").arg(verb));
    return texts;
}

// The texts one to a line, their line breaks written out, for a failure to show.
std::string written(const QStringList& texts) {
    QStringList lines;
    for (QString text : texts)
        lines << text.replace(QStringLiteral("\r"), QStringLiteral("\\r"))
                     .replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return lines.join(QLatin1Char('\n')).toStdString();
}
} // namespace

// What the host does to an editor whose page is not made yet, and the history the page then has:
// each replacement is a step that gives back the text before it exactly (its line endings too); a
// new text or a cleared history leaves none of them to replay.
TEST(EditorReplaceText, ReplacementsBeforeThePageIsMadeAreStepsOfItsHistory) {
    const QString first = QStringLiteral("alpha\nbeta\n");
    struct Case {
        const char* name;
        std::function<void(TarveshSyntaxEditor&)> before;
        QString shown;
        QStringList undone;
    };
    const Case cases[] = {
        {"two replacements",
         [](TarveshSyntaxEditor& e) {
             e.ReplaceText(QStringLiteral("one\r\ntwo"));
             e.ReplaceText(QStringLiteral("three\n"));
         },
         QStringLiteral("three\n"), QStringList{QStringLiteral("one\r\ntwo"), first}},
        {"a replacement, then a new text (a reload from disk)",
         [](TarveshSyntaxEditor& e) {
             e.ReplaceText(QStringLiteral("one"));
             e.setText(QStringLiteral("from disk\n"));
         },
         QStringLiteral("from disk\n"), QStringList{}},
        {"a replacement, then the history cleared",
         [](TarveshSyntaxEditor& e) {
             e.ReplaceText(QStringLiteral("one"));
             e.ClearHistory();
         },
         QStringLiteral("one"), QStringList{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TarveshSyntaxEditor editor;
        editor.resize(600, 300);
        editor.setText(first);
        c.before(editor);
        EXPECT_EQ(editor.ReportedText(), c.shown);
        editor.show();
        ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
        ASSERT_EQ(read(editor, "editor.getValue()"), c.shown);
        EXPECT_EQ(written(stepAll(editor, QStringLiteral("undo"))), written(c.undone));
        if (c.undone.isEmpty())
            continue;
        QStringList redone = c.undone;
        std::reverse(redone.begin(), redone.end());
        redone.removeFirst();
        redone << c.shown;
        EXPECT_EQ(written(stepAll(editor, QStringLiteral("redo"))), written(redone));
    }
}

// The assistant's rewrite can come while the editor's page is being made again after its renderer
// ended: the new page gets the history the first had (the typed words) and the rewrite as a step
// after it.
TEST(EditorReplaceText, AReplacementWhileThePageIsMadeAgainComesAfterTheHistoryItHad) {
    TarveshSyntaxEditor editor;
    editor.setAutocomplete(false);
    editor.resize(600, 300);
    editor.setText(QStringLiteral("alpha\nbeta\n"));
    editor.show();
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    editor.SetFocus();
    editor.setSelStart(5);
    editor.setSelLength(0);
    ASSERT_TRUE(EventWait::Until(
        [&] { return read(editor, "String(editor.getCursorPosition().column)") == "5"; }, 30000));
    QSignalSpy changed(&editor, &TarveshSyntaxEditor::Change);
    QTest::keyClicks(inputTarget(editor), QStringLiteral(" one"));
    ASSERT_TRUE(changed.wait(30000));
    ASSERT_EQ(editor.ReportedText(), QStringLiteral("alpha one\nbeta\n"));

    const qint64 pid = editor.Host()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(EventWait::Until([&] { return !editor.isReady(); }, kPageTimeoutMs));
    editor.ReplaceText(QStringLiteral("# Rewritten\r\n\r\nBy the assistant."));
    ASSERT_TRUE(EventWait::Until([&] { return textIsIn(editor); }, kPageTimeoutMs));
    EXPECT_EQ(read(editor, "editor.getValue()"), QStringLiteral("# Rewritten\r\n\r\nBy the assistant."));
    const QStringList undone = stepAll(editor, QStringLiteral("undo"));
    ASSERT_FALSE(undone.isEmpty());
    EXPECT_EQ(undone.first(), QStringLiteral("alpha one\nbeta\n"));
    EXPECT_EQ(undone.last(), QStringLiteral("alpha\nbeta\n"));
}
