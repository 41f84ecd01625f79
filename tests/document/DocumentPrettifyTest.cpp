/*
 * Drives a document's Markdown formatter and checks the outcome in the editor's page. Each test
 * opens a small file, starts the formatting by the button's signal or by a direct call, then
 * polls, because the result arrives later. The two helpers read the page itself rather than the
 * document's copy of the text, so a test sees what the editor holds. Dialog history tells success,
 * which stays silent, from refusal.
 */
#include "DocumentFixture.h"

#include "EventWait.h"
#include "controls/ColoredButton.h"

namespace {

using DocumentPrettifyTest = DocumentTest;

QString editorText(MarkdownFile* doc) {
    return DocumentTest::run(doc->editor->page(), QStringLiteral("editor.getValue()")).toString();
}

// The formatter goes into the editor's page a moment after the page shows its text.
bool formatterReady(MarkdownFile* doc) {
    // The type is asked for as text, so a page without the function answers "undefined" and the
    // poll goes on instead of raising a script error.
    return EventWait::Until(
        [doc] {
            return DocumentTest::run(doc->editor->page(), QStringLiteral("typeof window.formatMarkdown"))
                       .toString() == QStringLiteral("function");
        },
        60000);
}

TEST_F(DocumentPrettifyTest, FormatsAsOneUndoStepAndKeepsTheCursor) {
    const QString original =
        QStringLiteral("# Title\n\n* one\n* two\n\nA long prose line that Prettier must leave unwrapped "
                       "because prose wrap is preserve, however long it is.\n");
    RecordingDocument* doc = open(file(QStringLiteral("pretty.md"), original.toUtf8()));
    doc->initView(1);
    ASSERT_TRUE(formatterReady(doc));
    // Rows count from 0, so row 3 is "* two" and column 2 stands just before "two". Formatting
    // swaps "*" for "-", one character for another, so the same position is expected afterwards.
    run(doc->editor->page(),
        QStringLiteral("editor.moveCursorToPosition({row: 3, column: 2}); editor.clearSelection();"));

    emit doc->buttonPrettify->Pressed();
    const QString formatted =
        QStringLiteral("# Title\n\n- one\n- two\n\nA long prose line that Prettier must leave unwrapped "
                       "because prose wrap is preserve, however long it is.\n");
    ASSERT_TRUE(EventWait::Until([&] { return editorText(doc) == formatted; }, 60000))
        << editorText(doc).toStdString();
    EXPECT_EQ(
        run(doc->editor->page(), QStringLiteral("JSON.stringify(editor.getCursorPosition())")).toString(),
        QStringLiteral("{\"row\":3,\"column\":2}"));
    // The edit reaches the document like any other.
    EXPECT_TRUE(EventWait::Until([doc] { return doc->IsChanged(); }, 60000));
    EXPECT_TRUE(mDialogs->History().isEmpty());

    // One undo brings the text back whole.
    QTest::qWait(200);
    // A single undo call is made: if the formatting had been recorded as several steps, the text
    // would come back only in part and the comparison would fail.
    run(doc->editor->page(), QStringLiteral("editor.undo()"));
    EXPECT_EQ(editorText(doc), original);
}

// A press that comes before the formatter has gone into the page puts it in first.
TEST_F(DocumentPrettifyTest, APressAsTheSourceFirstShowsFormatsAllTheSame) {
    RecordingDocument* doc = open(file(QStringLiteral("early.md"), QByteArrayLiteral("* one\n* two\n")));
    doc->initView(1);
    // Waits for the editor and its text only, not for formatterReady, so that the press can come
    // before the formatter is there.
    ASSERT_TRUE(EventWait::Until([doc] { return doc->editor->isReady() && doc->editor->TextTaken(); }, 60000));
    emit doc->buttonPrettify->Pressed();
    ASSERT_TRUE(EventWait::Until([doc] { return editorText(doc) == QStringLiteral("- one\n- two\n"); }, 60000))
        << editorText(doc).toStdString();
    EXPECT_TRUE(mDialogs->History().isEmpty());
}

TEST_F(DocumentPrettifyTest, RefusedFormattingLeavesTheTextAndSaysWhy) {
    const QString original = QStringLiteral("* one\n* two\n");
    RecordingDocument* doc = open(file(QStringLiteral("refused.md"), original.toUtf8()));
    // The page must have its formatter before the stub is set, so that the stub replaces
    // window.prettier rather than preceding it.
    ASSERT_TRUE(formatterReady(doc));
    // A formatter that cannot parse the text rejects it, as Prettier does with a syntax error.
    run(doc->editor->page(),
        QStringLiteral("window.prettier = {format: function() { return Promise.reject(new "
                       "SyntaxError('Unexpected token (1:3)')); }};"));
    doc->Prettify();
    ASSERT_TRUE(EventWait::Until([this] { return !mDialogs->History().isEmpty(); }, 60000));
    // Stops the test here unless there is exactly one message, since first() below needs a list
    // that is not empty.
    ASSERT_EQ(mDialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("Unexpected token (1:3)")));
    EXPECT_TRUE(mDialogs->MessageTexts().first().contains(QStringLiteral("unchanged")));
    EXPECT_EQ(editorText(doc), original);
}

} // namespace
