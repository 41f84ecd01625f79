// Cursor, selection and line-editing commands of the editor, its settings and shortcut panels and
// its focus. Queued commands wait for the page; the others wait until it holds the text and has
// been handed what the user did before them.
#include "suite/editor/TarveshSyntaxEditor.h"

#include "suite/web/WebPageHost.h"

namespace {
// Turns each cursor, selection and line command into a short script for the Ace editor in the
// page, which holds the caret and makes the change. The scripts take two routes: navigation,
// outdenting and the line and word selections go through readyOnly, which gives them a place
// behind earlier input, while the rest go straight to ExecuteJS. SetFocus picks its route by
// whether the text is in yet. No command here reads a result back, so its return does not tell
// that the page has run it.
QString number(qint64 value) {
    return QString::number(value);
}
} // namespace

// The script is captured by value because it may run long after the caller has returned. Unlike
// Find and SetFocus it names no key, as these commands add up: two NavigateDown(2) calls are meant
// to move four lines.
void TarveshSyntaxEditor::readyOnly(const QString& script) {
    WhenTextIn([this, script] { ExecuteJS(script, false); });
}

// Ace takes a count of 0 as 1 here and in the three moves below, so a caller that wants no
// movement must not call at all.
void TarveshSyntaxEditor::NavigateUp(qint64 count) {
    readyOnly(QStringLiteral("window.editor.navigateUp(") + number(count) + QStringLiteral(");"));
}
void TarveshSyntaxEditor::NavigateDown(qint64 count) {
    readyOnly(QStringLiteral("window.editor.navigateDown(") + number(count) + QStringLiteral(");"));
}
// With text selected, Ace collapses the selection to its near edge and ignores the count;
// NavigateRight does the same at the other edge.
void TarveshSyntaxEditor::NavigateLeft(qint64 count) {
    readyOnly(QStringLiteral("window.editor.navigateLeft(") + number(count) + QStringLiteral(");"));
}
void TarveshSyntaxEditor::NavigateRight(qint64 count) {
    readyOnly(QStringLiteral("window.editor.navigateRight(") + number(count) + QStringLiteral(");"));
}
// Row and column both count from 0, unlike GotoLine, which counts lines from 1: NavigateTo(4, 0)
// and GotoLine(5) reach the same line.
void TarveshSyntaxEditor::NavigateTo(qint64 row, qint64 column) {
    readyOnly(QStringLiteral("window.editor.navigateTo(") + number(row) + u',' + number(column) +
              QStringLiteral(");"));
}
void TarveshSyntaxEditor::NavigateStart() {
    readyOnly(QStringLiteral("window.editor.navigateFileStart();"));
}
void TarveshSyntaxEditor::NavigateEnd() {
    readyOnly(QStringLiteral("window.editor.navigateFileEnd();"));
}
void TarveshSyntaxEditor::NavigateLineStart() {
    readyOnly(QStringLiteral("window.editor.navigateLineStart();"));
}
void TarveshSyntaxEditor::NavigateLineEnd() {
    readyOnly(QStringLiteral("window.editor.navigateLineEnd();"));
}
void TarveshSyntaxEditor::NavigateWordLeft() {
    readyOnly(QStringLiteral("window.editor.navigateWordLeft();"));
}
void TarveshSyntaxEditor::NavigateWordRight() {
    readyOnly(QStringLiteral("window.editor.navigateWordRight();"));
}
void TarveshSyntaxEditor::Outdent() {
    readyOnly(QStringLiteral("window.editor.blockOutdent();"));
}
void TarveshSyntaxEditor::SelectLine() {
    readyOnly(QStringLiteral("window.editor.getSession().getSelection().selectLine();"));
}
void TarveshSyntaxEditor::SelectWord() {
    readyOnly(QStringLiteral("window.editor.getSelection().selectWord();"));
}
void TarveshSyntaxEditor::SelectWordLeft() {
    readyOnly(QStringLiteral("window.editor.getSelection().selectWordLeft();"));
}
void TarveshSyntaxEditor::SelectWordRight() {
    readyOnly(QStringLiteral("window.editor.getSelection().selectWordRight();"));
}

// Moves only the lead end of the selection and leaves its anchor, so repeated calls extend it and
// SelectDown takes the lines back.
void TarveshSyntaxEditor::SelectUp() {
    ExecuteJS(QStringLiteral("editor.getSelection().selectUp();"), false);
}
void TarveshSyntaxEditor::SelectDown() {
    ExecuteJS(QStringLiteral("editor.getSelection().selectDown();"), false);
}
void TarveshSyntaxEditor::SelectPageUp() {
    ExecuteJS(QStringLiteral("editor.selectPageUp();"), false);
}
void TarveshSyntaxEditor::SelectPageDown() {
    ExecuteJS(QStringLiteral("editor.selectPageDown();"), false);
}
void TarveshSyntaxEditor::SelectToStart() {
    ExecuteJS(QStringLiteral("editor.getSelection().selectFileStart();"), false);
}
void TarveshSyntaxEditor::SelectToEnd() {
    ExecuteJS(QStringLiteral("editor.getSelection().selectFileEnd();"), false);
}
void TarveshSyntaxEditor::SelectionCopyLinesUp() {
    ExecuteJS(QStringLiteral("editor.copyLinesUp();"), false);
}
void TarveshSyntaxEditor::SelectionCopyLinesDown() {
    ExecuteJS(QStringLiteral("editor.copyLinesDown();"), false);
}
void TarveshSyntaxEditor::SelectionMoveLinesUp() {
    ExecuteJS(QStringLiteral("editor.moveLinesUp();"), false);
}
// Moves the lines down, though the name gives no direction; SelectionMoveLinesUp is its opposite.
void TarveshSyntaxEditor::SelectionMoveLines() {
    ExecuteJS(QStringLiteral("editor.moveLinesDown();"), false);
}
// With nothing selected, Ace duplicates the caret's line instead.
void TarveshSyntaxEditor::SelectionDuplicate() {
    ExecuteJS(QStringLiteral("editor.duplicateSelection();"), false);
}
// With nothing selected, Ace converts the word at the caret, here and in SelectionUppercase.
void TarveshSyntaxEditor::SelectionLowercase() {
    ExecuteJS(QStringLiteral("editor.toLowerCase();"), false);
}
void TarveshSyntaxEditor::SelectionUppercase() {
    ExecuteJS(QStringLiteral("editor.toUpperCase();"), false);
}
// Works on the number at the caret, and a negative amount lowers it: with the caret just behind
// 41, an amount of 1 gives 42.
void TarveshSyntaxEditor::SelectionModifyNumber(qint64 amount) {
    ExecuteJS(QStringLiteral("editor.modifyNumber(") + number(amount) + QStringLiteral(");"), false);
}
// The caret stays in front of the new line break, where typing Enter would carry it to the next
// line.
void TarveshSyntaxEditor::SelectionSplitLine() {
    ExecuteJS(QStringLiteral("editor.splitLine();"), false);
}
// The 1 is a direction: each selection takes the text of the next one and the last takes the
// first's, so a, b, c become b, c, a.
void TarveshSyntaxEditor::SelectionTranspose() {
    ExecuteJS(QStringLiteral("editor.transposeSelections(1);"), false);
}
void TarveshSyntaxEditor::SelectionTransposeLetters() {
    ExecuteJS(QStringLiteral("editor.transposeLetters();"), false);
}
void TarveshSyntaxEditor::CommentToggle() {
    ExecuteJS(QStringLiteral("editor.toggleCommentLines();"), false);
}
void TarveshSyntaxEditor::CommentBlockToggle() {
    ExecuteJS(QStringLiteral("editor.toggleBlockComment();"), false);
}
// The argument makes Ace extend the selection to the matching bracket or tag instead of only
// moving the caret there.
void TarveshSyntaxEditor::MatchingJumpTo() {
    ExecuteJS(QStringLiteral("editor.jumpToMatching(true);"), false);
}
// The second true selects the matched pair's range, wherever in it the caret stood.
void TarveshSyntaxEditor::MatchingExpandTo() {
    ExecuteJS(QStringLiteral("editor.jumpToMatching(true,true);"), false);
}
void TarveshSyntaxEditor::CenterSelection() {
    ExecuteJS(QStringLiteral("editor.centerSelection();"), false);
}
// The module may load asynchronously, and its init is what adds showSettingsMenu to the editor, so
// both calls stay inside the callback and in this order. ShowShortcutsMenu follows the same
// pattern.
void TarveshSyntaxEditor::ShowSettingsMenu() {
    ExecuteJS(QStringLiteral("ace.config.loadModule('ace/ext/settings_menu', function(module) "
                             "{module.init(editor);editor.showSettingsMenu();});"),
              false);
}
void TarveshSyntaxEditor::ShowShortcutsMenu() {
    ExecuteJS(QStringLiteral("ace.config.loadModule('ace/ext/keybinding_menu', function(module) "
                             "{module.init(editor);editor.showKeyboardShortcuts();});"),
              false);
}
void TarveshSyntaxEditor::internal_setFocus() {
    ExecuteJS(QStringLiteral("window.editor.focus();"), false);
}

// The widget must hold the Qt focus as well as the page's editor the focus inside the page, or
// keys do not reach the text. Waiting requests share the key "focus", since one is enough however
// often it is asked for.
void TarveshSyntaxEditor::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // The page focuses its editor a moment later, after the view itself has taken the focus.
    if (!WaitingForText()) {
        Host()->ExecuteJavaScript(QStringLiteral("setTimeout(()=>{window.editor.focus();},10);"));
        return;
    }
    // Before the text is in, the editor takes the focus first thing once it is: the keys typed
    // meanwhile then go into it.
    WhenTextIn([this] { Host()->ExecuteJavaScript(QStringLiteral("window.editor.focus();")); },
               QStringLiteral("focus"));
}
