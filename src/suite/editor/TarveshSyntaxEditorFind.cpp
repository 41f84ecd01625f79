// Find, replace and go-to-line of the editor. What moves the caret or changes the text waits for
// the page's text (and what the user did before it); the panels are dropped while the page is not
// ready.
#include "suite/editor/TarveshSyntaxEditor.h"

// Builds the scripts that search, replace and move to a line in the page's Ace editor. Find sets
// the needle and options, which the page keeps, and the later next, previous and replace commands
// work from that state. Going to a line has three grades: by number alone, by number and expected
// text, or from a mark of an earlier state of the text, which falls back on the search by text.
// User text enters a script only through EscapeString, since a bare quote or line break would end
// the string literal around it.
void TarveshSyntaxEditor::Find(const QString& text, bool backwards, bool wrap, bool caseSensitive,
                               bool wholeWord) {
    // Only the last of several finds asked for meanwhile counts: each moves the caret.
    const QString script = QStringList{
        QStringLiteral("window.editor.find('") + EscapeString(text) + QStringLiteral("',{"),
        QStringLiteral("backwards: ") + ScriptBool(backwards) + u',',
        QStringLiteral("wrap: ") + ScriptBool(wrap) + u',',
        QStringLiteral("caseSensitive: ") + ScriptBool(caseSensitive) + u',',
        QStringLiteral("wholeWord: ") + ScriptBool(wholeWord) + u',',
        QStringLiteral("regExp: false"),
        QStringLiteral("});"),
    }.join(QString());
    WhenTextIn([this, script] { ExecuteJS(script, false); }, QStringLiteral("find"));
}

// Passes no options, so those an earlier search set, such as case sensitivity, still hold.
void TarveshSyntaxEditor::FindAll(const QString& text) {
    readyOnly(QStringLiteral("window.editor.findAll('") + EscapeString(text) + QStringLiteral("');"));
}

// Names no needle: the editor goes on from the search state the page holds, so a Find normally
// comes first.
void TarveshSyntaxEditor::FindNext() {
    readyOnly(QStringLiteral("window.editor.findNext();"));
}

void TarveshSyntaxEditor::FindPrev() {
    readyOnly(QStringLiteral("window.editor.findPrevious();"));
}

// The argument is only the replacement; what gets replaced is the match of the search last set in
// the page.
void TarveshSyntaxEditor::Replace(const QString& text) {
    readyOnly(QStringLiteral("window.editor.replace('") + EscapeString(text) + QStringLiteral("');"));
}

void TarveshSyntaxEditor::ReplaceAll(const QString& text) {
    readyOnly(QStringLiteral("window.editor.replaceAll('") + EscapeString(text) + QStringLiteral("');"));
}

void TarveshSyntaxEditor::ShowFind() {
    if (!isReady())
        return;
    // Each field of the box reports when it takes the focus, so that Copy and Cut act on it. The box
    // focuses its search field as it opens, before the handler is bound, so that focus is reported
    // here.
    ExecuteJS(QStringList{
        QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor);});"),
        QStringLiteral("$('input.ace_search_field').focus(function() {"),
        QStringLiteral("triggerServerEvent('focusShift',[true]);"),
        QStringLiteral("});"),
        QStringLiteral(
            "if (document.activeElement && document.activeElement.className == 'ace_search_field') {"),
        QStringLiteral("triggerServerEvent('focusShift',[true]);"),
        QStringLiteral("}"),
    });
}

// The second argument of Search opens the box with its replace field.
void TarveshSyntaxEditor::ShowReplace() {
    readyOnly(
        QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor, true);});"));
}

void TarveshSyntaxEditor::ShowGotoLine(const QString& prompt) {
    if (!isReady())
        return;
    ExecuteJS(QStringList{
        QStringLiteral("line = parseInt(prompt('") + EscapeString(prompt) + QStringLiteral("'), 10);"),
        QStringLiteral("if (!isNaN(line)) {editor.gotoLine(line);}"),
    });
}

void TarveshSyntaxEditor::GotoLine(qint64 line) {
    readyOnly(QStringLiteral("window.editor.gotoLine(") + QString::number(line) + QStringLiteral(");"));
}

void TarveshSyntaxEditor::GotoLineOf(qint64 line, const QString& text) {
    readyOnly(lineOfScript(line, text));
}

void TarveshSyntaxEditor::GotoLineSince(const TextMark& mark, qint64 line, const QString& text) {
    // A mark at the end of one serial can stand for the same text as the start of the next, so it
    // is carried forward while mSameTextNext says so. With entries 4 to 7 and 5 to 0, the mark {4,
    // 7} becomes {5, 0} and then {6, 0}, while {4, 6} stays as it is. The serial grows at each
    // step, so the loop ends.
    TextMark since = mark;
    for (auto same = mSameTextNext.constFind(since.serial);
         same != mSameTextNext.cend() && same.value() == since.edits; same = mSameTextNext.constFind(since.serial))
        since = {since.serial + 1, 0};
    // The page's answer has three cases: null, also used when hostLineSince does not exist,
    // searches by text; a row from 0 up is gone to; a negative one leaves the caret alone.
    readyOnly(QStringLiteral("(function() {"
                             "  var at = window.hostLineSince ? hostLineSince(") +
              QString::number(since.serial) + QStringLiteral(", ") + QString::number(since.edits) + QStringLiteral(", ") +
              QString::number(line - 1) +
              QStringLiteral(") : null;"
                             "  if (at === null) {") +
              lineOfScript(line, text) +
              QStringLiteral("} else if (at >= 0) {window.editor.gotoLine(at + 1, 0, false);}"
                             "})();"));
}

QString TarveshSyntaxEditor::lineOfScript(qint64 line, const QString& text) {
    return QStringLiteral("(function() {"
                             "  var session = window.editor.session, count = session.getLength(), at = ") +
              QString::number(line - 1) + QStringLiteral(", want = '") + EscapeString(text) +
              QStringLiteral("', found = -1;"
                             "  for (var d = 0; d < count && found < 0; d++) {"
                             "    if (at + d < count && at + d >= 0 && session.getLine(at + d) === want) found = at + d;"
                             "    else if (d > 0 && at - d >= 0 && at - d < count && session.getLine(at - d) === want) found = at - d;"
                             "  }"
                             "  window.editor.gotoLine((found < 0 ? at : found) + 1, 0, false);"
                             "})();");
}

void TarveshSyntaxEditor::GotoPageDown() {
    readyOnly(QStringLiteral("window.editor.gotoPageDown();"));
}

void TarveshSyntaxEditor::GotoPageUp() {
    readyOnly(QStringLiteral("window.editor.gotoPageUp();"));
}
