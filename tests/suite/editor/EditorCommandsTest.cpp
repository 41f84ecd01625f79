// The editor's commands on a real editor page, one editor page for the whole file.
#include "EventWait.h"
#include "SharedEditor.h"
#include "TestEnvironment.h"

#include "platform/DialogService.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The call runs while static objects are initialised, before any test starts. GoogleTest then owns
// the SharedEditor object, sets it up before the first test and tears it down after the last, so
// nothing here may delete it. The pointer is kept only so that the call has a place at namespace
// scope.
const auto* const sharedEditorEnvironment = ::testing::AddGlobalTestEnvironment(new SharedEditor);

using EditorCommandsTest = SharedEditorTest;

// ---- Clipboard and undo history ----

TEST_F(EditorCommandsTest, UndoRedoAndClearingTheHistory) {
    // Loading must leave no history behind. If the load itself counted as an edit, CanUndo would
    // already be true here and the checks further down would prove nothing.
    load(QStringLiteral("alpha"));
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_FALSE(editor->CanRedo());

    // An edit in the page: the history report reaches the host at once, the text a second later.
    QSignalSpy changed(editor, &TarveshSyntaxEditor::Change);
    // The edit is made by script, not through a host command, so the host can learn of it only
    // from the page. The closing 1; gives the script a plain value to return.
    eval(QStringLiteral("editor.navigateFileEnd(); editor.insert(' beta'); 1;"));
    // Change comes with the later text report, so once it has been seen the history report has
    // been handled too and CanUndo can be read without another wait.
    ASSERT_TRUE(changed.wait(EventTimeoutMs));
    EXPECT_TRUE(editor->CanUndo());

    editor->Undo();
    EXPECT_EQ(pageText(), QStringLiteral("alpha"));
    EXPECT_TRUE(editor->CanRedo());
    // Redo follows the host's own record of the undo, without waiting for the page.
    editor->Redo();
    EXPECT_EQ(pageText(), QStringLiteral("alpha beta"));

    editor->ClearHistory();
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_FALSE(editor->CanRedo());
    // With the history cleared this undo has nothing to take back. The text stays at "alpha beta",
    // although the insertion was undoable before.
    editor->Undo();
    EXPECT_EQ(pageText(), QStringLiteral("alpha beta"));
}

TEST_F(EditorCommandsTest, CopyCutPasteAndDeleteUseTheSystemClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    load(QStringLiteral("one two three"));

    // Copy takes the selection the page has now, not the one it reported a moment ago.
    select(4, 3);
    // In "one two three" offset 4 with length 3 covers "two".
    editor->Copy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("two"));

    // Four characters from the start take the blank after "one" as well, so the cut leaves "two
    // three" with no leading space.
    select(0, 4);
    editor->Cut();
    EXPECT_EQ(clipboard->text(), QStringLiteral("one "));
    EXPECT_EQ(pageText(), QStringLiteral("two three"));

    // Nothing selected: neither makes anything, as the keys' do. What another program put on the
    // clipboard stays there, the text stays, and a paste behind them pastes that.
    select(0, 0);
    // The "x" is a marker: a copy or cut that wrote an empty selection to the clipboard would wipe
    // it out.
    clipboard->setText(QStringLiteral("x"));
    editor->Copy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("x"));
    editor->Cut();
    EXPECT_EQ(clipboard->text(), QStringLiteral("x"));
    EXPECT_EQ(pageText(), QStringLiteral("two three"));
    // The paste goes in at offset 0, where the empty selection stands, so the marker ends up in
    // front: "xtwo three".
    editor->Copy();
    editor->Paste();
    EXPECT_EQ(pageText(), QStringLiteral("xtwo three"));
    load(QStringLiteral("two three"));

    // A pasted text with quotes, backslashes and line breaks arrives as it was.
    const QString tricky = QStringLiteral("it's \"q\" \\n \\\\ </script>\nnext");
    // The text holds a written-out backslash and n as well as a real line break, so an escaping
    // step that mixes up the two shows in the result. The closing script tag and both kinds of
    // quote test the other ways a text can break out of a script literal.
    clipboard->setText(tricky);
    select(0, 3);
    editor->Paste();
    EXPECT_EQ(pageText(), tricky + QStringLiteral(" three"));

    // An empty clipboard replaces the selection with nothing.
    load(QStringLiteral("keep drop"));
    clipboard->clear();
    // Offset 4 with length 5 covers " drop" with its blank, which is why "keep" remains without a
    // trailing space.
    select(4, 5);
    editor->Paste();
    EXPECT_EQ(pageText(), QStringLiteral("keep"));

    select(0, 2);
    editor->Delete();
    EXPECT_EQ(pageText(), QStringLiteral("ep"));

    editor->SelectAll();
    EXPECT_EQ(selectedText(), QStringLiteral("ep"));
    editor->DeselectAll();
    EXPECT_EQ(selectedText(), QString());
}

TEST_F(EditorCommandsTest, EditMenuItemsReachTheirCommands) {
    load(QStringLiteral("menu text"));
    select(0, 4);
    // The return value says whether the editor took the name as one of its own, so each accepted
    // item is checked twice: by the result and by its effect.
    EXPECT_TRUE(editor->MenuItemAction(QStringLiteral("EditCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("menu"));
    // The copy left "menu" selected, so the delete removes just that word and keeps the blank
    // after it.
    EXPECT_TRUE(editor->MenuItemAction(QStringLiteral("EditDelete")));
    EXPECT_EQ(pageText(), QStringLiteral(" text"));
    // The menu bar's own Delete item is not the editor's.
    EXPECT_FALSE(editor->MenuItemAction(QStringLiteral("EditClear")));
    // An unknown name is answered with false and is no error.
    EXPECT_FALSE(editor->MenuItemAction(QStringLiteral("EditNothing")));
}

TEST_F(EditorCommandsTest, StaticHtmlCarriesTheColouring) {
    load(QStringLiteral("# Title\n\nsome *text* <b>"));
    const QString html = editor->toHTML(false);
    EXPECT_TRUE(html.contains(QStringLiteral("ace_heading"))) << html.toStdString();
    // The "<" of the sample must come out as a character reference, otherwise the "<b>" in the
    // text would turn into markup.
    EXPECT_TRUE(html.contains(QStringLiteral("&#60;</span>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<style>")));
    const QString styled = editor->toHTML(true);
    EXPECT_TRUE(styled.startsWith(QStringLiteral("<style>")));
    // The styled form is the style block followed by exactly the markup of the plain form. Both
    // calls must therefore see the same unchanged text.
    EXPECT_TRUE(styled.endsWith(QStringLiteral("</style>\n") + html));
}

// ---- Commands ----

TEST_F(EditorCommandsTest, NavigationSelectionAndLineCommands) {
    load(QStringLiteral("first line\nsecond 41\nthird"));
    // Rows and columns count from 0. Column 9 of "second 41" is the end of the line, right behind
    // the number, and the number there is the one that changes, from 41 to 40.
    editor->NavigateTo(1, 9);
    EXPECT_EQ(cursor(), QStringLiteral("1,9"));
    editor->SelectionModifyNumber(-1);
    EXPECT_EQ(pageText(), QStringLiteral("first line\nsecond 40\nthird"));

    editor->NavigateStart();
    EXPECT_EQ(cursor(), QStringLiteral("0,0"));
    editor->NavigateDown(2);
    EXPECT_EQ(cursor(), QStringLiteral("2,0"));
    editor->NavigateLineEnd();
    EXPECT_EQ(cursor(), QStringLiteral("2,5"));
    // The cursor is on the last row, so one row up by -1, which is one row down, has nowhere to
    // go. Had the sign been lost, the cursor would have landed on row 1.
    editor->NavigateUp(-1); // a negative count travels with its sign
    EXPECT_EQ(cursor(), QStringLiteral("2,5"));
    editor->NavigateEnd();
    // From the end of "third" the word to the left starts at column 0, hence 2,0.
    editor->NavigateWordLeft();
    EXPECT_EQ(cursor(), QStringLiteral("2,0"));

    editor->NavigateTo(0, 0);
    editor->SelectWord();
    EXPECT_EQ(selectedText(), QStringLiteral("first"));
    editor->SelectionUppercase();
    EXPECT_EQ(pageText(), QStringLiteral("FIRST line\nsecond 40\nthird"));
    editor->SelectLine();
    // Without an argument the lines move down: "FIRST line" changes places with "second 40".
    editor->SelectionMoveLines();
    EXPECT_EQ(pageText(), QStringLiteral("second 40\nFIRST line\nthird"));
    editor->NavigateTo(2, 0);
    // Nothing is selected here, so the whole row of the cursor is duplicated, not an empty piece
    // of text.
    editor->SelectionDuplicate();
    EXPECT_EQ(pageText(), QStringLiteral("second 40\nFIRST line\nthird\nthird"));
    editor->NavigateTo(0, 0);
    editor->SelectToEnd();
    EXPECT_EQ(selectedText(), pageText());
}

TEST_F(EditorCommandsTest, CommentToggleUsesTheModesLineComment) {
    // The comment mark belongs to the mode, so the mode has to be set before the toggle. For this
    // one it is an apostrophe, put in with a blank after it, and the second toggle takes out both.
    editor->setMode(TarveshSyntaxEditor::Modes::corvel);
    load(QStringLiteral("Dim s As String"));
    editor->CommentToggle();
    EXPECT_EQ(pageText(), QStringLiteral("' Dim s As String"));
    editor->CommentToggle();
    EXPECT_EQ(pageText(), QStringLiteral("Dim s As String"));
}

// ---- Find, replace and go-to-line ----

struct FindCase {
    const char* needle;
    // The flags stand in the order in which Find takes them. The table fills the fields by
    // position, so a change of order here would silently swap the options of every case.
    bool backwards, wrap, caseSensitive, wholeWord;
    // Offset of the empty selection from which the search starts.
    qint64 fromIndex;
    qint64 expectedStart; // -1: nothing found, the selection stays
};

TEST_F(EditorCommandsTest, FindHonoursEachOption) {
    //                         0         1         2
    //                         0123456789012345678901234
    const QString text = QStringLiteral("Food foo FOO it's \"x\\y\"");
    // A match may begin right at the start offset: "foo" from 0 finds the "Foo" of "Food" at 0.
    // Going backwards it may end there: from 12 the match is "FOO", which covers 9 to 11. "Food"
    // from 6 lies wholly behind the cursor, so only wrapping reaches it.
    const FindCase cases[] = {
        {"foo", false, false, false, false, 0, 0},            // case ignored: Food
        {"foo", false, false, true, false, 0, 5},             // case regarded
        {"foo", false, false, false, true, 0, 5},             // whole word skips Food
        {"FOO", false, false, true, true, 0, 9},              // both
        {"foo", true, false, false, false, 12, 9},            // backwards from the end
        {"Food", false, false, true, false, 6, -1},           // no wrap: nothing after
        {"Food", false, true, true, false, 6, 0},             // wrap finds it before
        {"it's \"x\\y\"", false, false, false, false, 0, 13}, // quotes and backslash
    };
    load(text);
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.needle);
        // Every case starts from its own empty selection, so the match left by the case before has
        // no influence.
        select(c.fromIndex, 0);
        editor->Find(QString::fromUtf8(c.needle), c.backwards, c.wrap, c.caseSensitive, c.wholeWord);
        if (c.expectedStart < 0) {
            // A failed search must neither move the cursor nor select anything.
            EXPECT_EQ(editor->SelStart(), c.fromIndex);
            EXPECT_EQ(editor->SelLength(), 0);
        } else {
            EXPECT_EQ(editor->SelStart(), c.expectedStart);
            // The length is taken from the converted QString, because the selection counts
            // characters and not the bytes of the needle.
            EXPECT_EQ(editor->SelLength(), qint64(QString::fromUtf8(c.needle).size()));
        }
    }
}

TEST_F(EditorCommandsTest, FindNextPreviousAllAndReplace) {
    // The three "cat" stand at 0, 8 and 16. From offset 5 the first hit is 8, then next gives 16
    // and previous goes back to 8.
    load(QStringLiteral("cat dog cat dog cat"));
    select(5, 0);
    editor->Find(QStringLiteral("cat"), false, true, false, false);
    EXPECT_EQ(editor->SelStart(), 8);
    editor->FindNext();
    EXPECT_EQ(editor->SelStart(), 16);
    editor->FindPrev();
    EXPECT_EQ(editor->SelStart(), 8);
    // Replace, like FindNext, FindPrev and ReplaceAll, takes no needle and works with the one
    // given to the last Find. It changes only the selected match at 8.
    editor->Replace(QStringLiteral("cow"));
    EXPECT_EQ(pageText(), QStringLiteral("cat dog cow dog cat"));
    // Only the matches at 0 and 16 are left for this call, since the one at 8 is "cow" by now. The
    // new text is made of both quotes and a backslash, which must survive the way into the page.
    editor->ReplaceAll(QStringLiteral("'\"\\"));
    EXPECT_EQ(pageText(), QStringLiteral("'\"\\ dog cow dog '\"\\"));

    load(QStringLiteral("a b a b a"));
    editor->FindAll(QStringLiteral("a"));
    // Finding all selects each match at once, so the page holds one range for each "a". Results of
    // eval come back as text, hence "3" as a string.
    EXPECT_EQ(eval(QStringLiteral("editor.selection.getAllRanges().length;")), QStringLiteral("3"));
}

TEST_F(EditorCommandsTest, GotoLineAndTheGotoPrompt) {
    load(QStringLiteral("l1\nl2\nl3\nl4\nl5"));
    editor->GotoLine(1);
    EXPECT_EQ(editor->CurrentLine(), 0);
    editor->GotoLine(4);
    EXPECT_EQ(editor->CurrentLine(), 3);

    // The page's own prompt, answered by the test: digits then letters name a line, a leading
    // letter names none.
    eval(QStringLiteral("window.prompt = function(t) { window.lastPrompt = t; return '2abc'; }; 1;"));
    editor->ShowGotoLine(QStringLiteral("Enter line number: "));
    EXPECT_EQ(editor->CurrentLine(), 1);
    EXPECT_EQ(eval(QStringLiteral("window.lastPrompt;")), QStringLiteral("Enter line number: "));
    eval(QStringLiteral("window.prompt = function() { return 'x5'; }; 1;"));
    editor->ShowGotoLine(QStringLiteral("Line?"));
    // Row 1 is still the row of the earlier jump. Had the 5 in "x5" been used, it would be row 4.
    EXPECT_EQ(editor->CurrentLine(), 1);
    // A browser's prompt returns null when the user cancels, so this stands for a cancelled
    // prompt.
    eval(QStringLiteral("window.prompt = function() { return null; }; 1;"));
    editor->ShowGotoLine(QStringLiteral("Line?"));
    EXPECT_EQ(editor->CurrentLine(), 1);
}

TEST_F(EditorCommandsTest, SearchBoxFieldTakesCopyAndPaste) {
    load(QStringLiteral("document words"));
    select(0, 8);
    // The page has the focus first (its editor takes it a moment after the view), so that focus
    // moves inside it raise their events.
    editor->activateWindow();
    editor->SetFocus();
    ASSERT_TRUE(
        EventWait::Until([&] { return eval(QStringLiteral("editor.isFocused();")) == QStringLiteral("true"); },
                        EventTimeoutMs));
    // The page's own report of that focus comes back later and gives the editor the focus again;
    // nothing shows when it has arrived, so the search box opens after a pause.
    QTest::qWait(1000);
    editor->ShowFind();
    EXPECT_EQ(eval(QStringLiteral("$('input.ace_search_field').length > 0;")), QStringLiteral("true"));
    // Focus in the search field is reported to the host; Copy then takes the field's selection.
    eval(QStringLiteral("var f = $('input.ace_search_field')[0]; f.value = 'needle text';"
                        "f.setSelectionRange(0, 6); document.activeElement.className;"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // This marker tells a copy that has not happened yet from one that took the wrong selection,
    // which would leave "document" here.
    clipboard->setText(QStringLiteral("before"));
    ASSERT_TRUE(EventWait::Until(
        [&] {
            // The host learns of the focus change only when the page's report arrives, so the copy
            // is repeated until it takes the field's selection, the first six characters of
            // "needle text". The throwaway eval and processEvents give pending reports a chance to
            // arrive before the clipboard is read.
            editor->Copy();
            eval(QStringLiteral("1;"));
            QCoreApplication::processEvents();
            return clipboard->text() == QStringLiteral("needle");
        },
        EventTimeoutMs))
        << clipboard->text().toStdString() << " "
        << eval(QStringLiteral(
                    "document.activeElement.className + '|' + document.activeElement.selectionStart + ',' + "
                    "document.activeElement.selectionEnd;"))
               .toStdString();
    // Delete still acts on the document selection.
    editor->Delete();
    EXPECT_EQ(pageText(), QStringLiteral(" words"));
    // Focus goes back to the document before the box is hidden. The guard covers an editor that
    // has no search box.
    eval(QStringLiteral("editor.focus(); editor.searchBox && editor.searchBox.hide(); 1;"));
    select(0, 3);
    ASSERT_TRUE(EventWait::Until(
        [&] {
            // The marker is set again in each round, so the expected text can only come from a
            // copy made in that same round.
            clipboard->setText(QStringLiteral("probe"));
            editor->Copy();
            eval(QStringLiteral("1;"));
            QCoreApplication::processEvents();
            return clipboard->text() == QStringLiteral(" wo");
        },
        EventTimeoutMs));
}

// ---- Folds ----

TEST_F(EditorCommandsTest, FoldsAndTheirQueries) {
    // Where folds begin and end depends on the mode, so it is set before the text is loaded. The
    // first function covers rows 0 to 3, the second rows 5 to 7.
    editor->setMode(TarveshSyntaxEditor::Modes::javascript);
    load(
        QStringLiteral("function a() {\n  one();\n  two();\n}\nvar x = 1;\nfunction b() {\n  three();\n}\n"));
    EXPECT_TRUE(editor->GetFolds().isEmpty());

    // The spy has to exist before FoldAll, or the first signals could be missed.
    QSignalSpy added(editor, &TarveshSyntaxEditor::FoldAdded);
    editor->FoldAll();
    const QList<TarveshSyntaxEditor::FoldRecord> folds = editor->GetFolds();
    // An assertion that ends the test is needed here, because the lines below index both records.
    ASSERT_EQ(folds.size(), 2);
    EXPECT_EQ(folds[0].start, 0);
    EXPECT_EQ(folds[0].end, 4); // the fold ends on row 3; the record names the row after it
    EXPECT_EQ(folds[1].start, 5);
    EXPECT_EQ(folds[1].end, 8);
    // Both the row with the opening brace and the row with the closing one count as folded; row 4,
    // which the record names as its end, does not.
    EXPECT_TRUE(editor->IsRowFolded(0));
    EXPECT_TRUE(editor->IsRowFolded(3));
    EXPECT_FALSE(editor->IsRowFolded(4));
    // GetFolds has its answer at once, while the signals have to be waited for.
    ASSERT_TRUE(EventWait::Until([&] { return added.size() == 2; }, EventTimeoutMs));
    EXPECT_EQ(added[0][0].toLongLong(), 0);
    // The signal names the last row of the fold, 3, where the record says 4 for the same fold.
    EXPECT_EQ(added[0][1].toLongLong(), 3);

    editor->UnfoldAll();
    EXPECT_TRUE(editor->GetFolds().isEmpty());
    EXPECT_FALSE(editor->IsRowFolded(0));

    // Fold at the cursor; a second toggle, with either flag, opens it again.
    editor->NavigateTo(0, 14);
    // Column 14 is the end of "function a() {", just behind the brace.
    editor->Fold();
    ASSERT_EQ(editor->GetFolds().size(), 1);
    editor->Unfold();
    EXPECT_TRUE(editor->GetFolds().isEmpty());
    // Nothing is folded at this point, so the call named Unfold closes the fold: both commands
    // toggle.
    editor->Unfold();
    EXPECT_EQ(editor->GetFolds().size(), 1);
    editor->Fold();
    EXPECT_TRUE(editor->GetFolds().isEmpty());
}

// ---- Annotations and breakpoints ----

TEST_F(EditorCommandsTest, AnnotationsRoundTrip) {
    load(QStringLiteral("a\nb\nc\nd\n"));
    // The script reads the list back in the order the page holds it, which is the order of adding:
    // row 3 stays ahead of row 1.
    const QString annotations = QStringLiteral("JSON.stringify(editor.session.getAnnotations().map(function("
                                               "a) { return [a.row, a.text, a.type]; }));");
    editor->AddAnnotation(3, QStringLiteral("it's \"bad\" \\ here\nnext"),
                          TarveshSyntaxEditor::AnnotationTypes::Error);
    editor->AddAnnotation(1, QStringLiteral("first"), TarveshSyntaxEditor::AnnotationTypes::Info);
    editor->AddAnnotation(1, QStringLiteral("second"), TarveshSyntaxEditor::AnnotationTypes::Warning);
    EXPECT_EQ(eval(annotations),
              QStringLiteral(
                  R"([[3,"it's \"bad\" \\ here\nnext","error"],[1,"first","info"],[1,"second","warning"]])"));

    // Two annotations sit on row 1 and one call removes only the earlier, "first".
    editor->RemoveAnnotation(1);
    EXPECT_EQ(eval(annotations),
              QStringLiteral(R"([[3,"it's \"bad\" \\ here\nnext","error"],[1,"second","warning"]])"));
    editor->RemoveAnnotation(7); // no such row: the list is sent unchanged
    EXPECT_EQ(eval(annotations),
              QStringLiteral(R"([[3,"it's \"bad\" \\ here\nnext","error"],[1,"second","warning"]])"));
    // A value outside the enumeration still adds an entry, the third at index 2, but one without a
    // type. The missing type comes back from eval as an empty string.
    editor->AddAnnotation(0, QStringLiteral("odd"), static_cast<TarveshSyntaxEditor::AnnotationTypes>(9));
    EXPECT_EQ(eval(QStringLiteral("editor.session.getAnnotations()[2].type;")), QString());

    editor->ClearAnnotations();
    EXPECT_EQ(eval(annotations), QStringLiteral("[]"));
}

TEST_F(EditorCommandsTest, BreakpointsRoundTrip) {
    load(QStringLiteral("a\nb\nc\nd\ne\n"));
    // The page keeps breakpoints in an array indexed by row, so the script skips empty values and
    // collects the indexes of the rest.
    const QString marked = QStringLiteral("var r = []; editor.session.getBreakpoints().forEach(function(v, "
                                          "i) { if (v) r.push(i); }); r.join(',');");
    editor->AddBreakpoint(1);
    editor->AddBreakpoint(3);
    editor->AddBreakpoint(1);
    EXPECT_EQ(eval(marked), QStringLiteral("1,3"));
    EXPECT_TRUE(editor->IsBreakpoint(1));
    EXPECT_TRUE(editor->IsBreakpoint(3));
    EXPECT_FALSE(editor->IsBreakpoint(2));
    // Row 1 was added twice, yet one removal clears it: a row is either marked or not, with no
    // count behind it.
    editor->RemoveBreakpoint(1);
    EXPECT_EQ(eval(marked), QStringLiteral("3"));
    EXPECT_FALSE(editor->IsBreakpoint(1));

    // Gutter clicks arrive as packets: the host's list follows and the events are raised, also for a
    // row already listed.
    QSignalSpy added(editor, &TarveshSyntaxEditor::BreakpointAdded);
    QSignalSpy removed(editor, &TarveshSyntaxEditor::BreakpointRemoved);
    // Calling the page's own event function stands in for a click. The packet reaches the host
    // later, so the test waits for the signal before it asks for the row.
    eval(QStringLiteral("triggerServerEvent('addBreakpoint',[4]); 1;"));
    ASSERT_TRUE(EventWait::Until([&] { return added.size() == 1; }, EventTimeoutMs));
    EXPECT_EQ(added[0][0].toLongLong(), 4);
    EXPECT_TRUE(editor->IsBreakpoint(4));
    eval(QStringLiteral("triggerServerEvent('clearBreakpoint',[3]); 1;"));
    ASSERT_TRUE(EventWait::Until([&] { return removed.size() == 1; }, EventTimeoutMs));
    EXPECT_EQ(removed[0][0].toLongLong(), 3);
    EXPECT_FALSE(editor->IsBreakpoint(3));

    editor->ClearBreakpoints();
    EXPECT_EQ(eval(marked), QString());
    // Row 4 came into the host's list by a packet and not through AddBreakpoint, and clearing
    // drops it just the same.
    EXPECT_FALSE(editor->IsBreakpoint(4));
}

// ---- The Corvel language mode ----

TEST_F(EditorCommandsTest, CorvelModeColoursASample) {
    editor->setMode(TarveshSyntaxEditor::Modes::corvel);
    load(QStringLiteral("Dim s As String\n"
                        "dim s as string\n"
                        "Function Foo(a As Integer)\n"
                        "x = \"say \"\"hi\"\"\" ' remark // more\n"
                        "#If y = a * b / c\n"
                        "for i = 10 downto 1\n"
                        "  next\n"
                        "For j = 1 To 2\n"
                        "Next\n"));
    EXPECT_EQ(eval(QStringLiteral("editor.session.getMode().$id;")), QStringLiteral("ace/mode/corvel"));
    // Gives a row's tokens as type=value pairs in JSON. Blank tokens are left out, so the expected
    // lists need not spell out the spacing.
    auto tokens = [&](int row) {
        return eval(
            QStringLiteral(
                "JSON.stringify(editor.session.getTokens(%1).filter(function(t) {"
                "return t.value.trim() !== ''; }).map(function(t) { return t.type + '=' + t.value; }));")
                .arg(row));
    };
    const QString declaration = QStringLiteral(
        R"(["keyword.control.corvel=Dim","identifier=s","keyword.operator.corvel=As","storage.type.corvel=String"])");
    EXPECT_EQ(tokens(0), declaration);
    // The second row differs from the first only in case, so its token types must be the same. The
    // replacements are case-sensitive and touch only the three words, and they work on a copy
    // because replace changes the string in place.
    EXPECT_EQ(tokens(1), QString(declaration)
                             .replace(QStringLiteral("Dim"), QStringLiteral("dim"))
                             .replace(QStringLiteral("As"), QStringLiteral("as"))
                             .replace(QStringLiteral("String"), QStringLiteral("string")));
    // The raw string needs its own delimiter, since the expected text contains a closing
    // parenthesis followed by a quote. The whole parameter "a As Integer" is one token; its words
    // are not coloured separately.
    EXPECT_EQ(
        tokens(2),
        QStringLiteral(
            R"j(["storage.type.function.corvel=Function","entity.name.function.corvel=Foo",)j"
            R"j("punctuation.definition.parameters.corvel=(","variable.parameter.function.corvel=a As Integer",)j"
            R"j("punctuation.definition.parameters.corvel=)"])j"));
    // Inside the string each doubled quote is an escape, and the single quote that remains closes
    // it. After the apostrophe all is comment, where the two slashes get a token of their own and
    // the text behind them goes on as the same comment.
    EXPECT_EQ(
        tokens(3),
        QStringLiteral(
            R"(["identifier=x","keyword.operator.corvel==","punctuation.definition.string.begin.corvel=\"",)"
            R"("string.quoted.double.corvel=say ","constant.character.escape.apostrophe.corvel=\"\"",)"
            R"("string.quoted.double.corvel=hi","constant.character.escape.apostrophe.corvel=\"\"",)"
            R"("string.quoted.double.corvel=\"","punctuation.definition.comment.corvel='",)"
            R"("comment.line.apostrophe.corvel= remark ","comment.line.doubleslash.corvel=//",)"
            R"("comment.line.apostrophe.corvel= more"])"));
    // The "#" is plain text and does not keep "If" from being a keyword. A single slash is an
    // operator, unlike the pair of slashes in the row above.
    EXPECT_EQ(
        tokens(4),
        QStringLiteral(
            R"(["text=#","keyword.control.corvel=If","identifier=y","keyword.operator.corvel==","identifier=a",)"
            R"("keyword.operator.corvel=*","identifier=b","keyword.operator.corvel=/","identifier=c"])"));

    // The page draws the tokens with the theme's classes.
    EXPECT_EQ(
        eval(QStringLiteral("editor.renderer.updateFull(true); "
                            "document.querySelectorAll('.ace_storage.ace_type.ace_corvel').length > 0;")),
        QStringLiteral("true"));

    // A lower-case loop ending in 1 folds to its "next"; the capitalised one has no fold.
    const QString range =
        QStringLiteral("var r = editor.session.getFoldWidgetRange(%1); r ? "
                       "[r.start.row, r.start.column, r.end.row, r.end.column].join(',') : 'none';");
    // The fold runs from the end of row 5, column 19, to the start of "next" on row 6, which is
    // indented by two blanks.
    EXPECT_EQ(eval(range.arg(5)), QStringLiteral("5,19,6,2"));
    EXPECT_EQ(eval(range.arg(7)), QStringLiteral("none"));
}

} // namespace
