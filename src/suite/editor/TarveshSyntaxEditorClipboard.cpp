// Clipboard, whole-selection and undo-history commands of the editor, its Edit menu handlers and
// the static HTML rendering of its text.
#include "suite/editor/TarveshSyntaxEditor.h"

#include "platform/Json.h"
#include "suite/web/WebPageHost.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
void putOnClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}
} // namespace

// The commands wait, in their place, behind what the user did before them that the page has not
// yet been handed (a page still loading or made again): a paste takes the clipboard's text when
// it is asked for.
void TarveshSyntaxEditor::Copy() {
    WhenTextIn([this] {
        if (focusOnSearch) {
            ExecuteJS(QStringLiteral("copyFocusedElement();"), false);
            return;
        }
        // The selection is read from the page now: the cached one lags a tenth of a second behind.
        putOnClipboard(SelText());
    });
}

void TarveshSyntaxEditor::Cut() {
    WhenTextIn([this] {
        if (focusOnSearch) {
            ExecuteJS(QStringLiteral("cutFocusedElement();"), false);
            return;
        }
        putOnClipboard(SelText());
        setSelText(QString());
    });
}

void TarveshSyntaxEditor::Delete() {
    WhenTextIn([this] { setSelText(QString()); });
}

void TarveshSyntaxEditor::Paste() {
    WhenTextIn([this, text = WebPageHost::Quote(QGuiApplication::clipboard()->text())] {
        if (!isReady())
            return;
        ExecuteJS(QStringList{
            QStringLiteral("var focusedEl = document.activeElement;"),
            QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
            QStringLiteral("var textInsert = ") + text + QStringLiteral(";"),
            QStringLiteral("var jqEl = $(focusedEl);"),
            QStringLiteral("jqEl.val(jqEl.val().substring(0, focusedEl.selectionStart) + textInsert + "
                           "jqEl.val().substring(focusedEl.selectionEnd));"),
            QStringLiteral("} else {"),
            QStringLiteral("window.editor.getSession().replace(window.editor.getSelection().getRange(), ") +
                text + QStringLiteral(");"),
            QStringLiteral("}"),
        });
    });
}

void TarveshSyntaxEditor::SelectAll() {
    WhenTextIn([this] {
        if (!isReady())
            return;
        ExecuteJS(QStringList{
            QStringLiteral("var focusedEl = document.activeElement;"),
            QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
            QStringLiteral("$(focusedEl).select();"),
            QStringLiteral("} else {"),
            QStringLiteral("window.editor.selectAll();"),
            QStringLiteral("}"),
        });
    });
}

void TarveshSyntaxEditor::DeselectAll() {
    WhenTextIn([this] {
        if (isReady())
            ExecuteJS(QStringLiteral("window.editor.clearSelection();"), false);
    });
}

void TarveshSyntaxEditor::historyStep(bool undo) {
    if (!isReady())
        return;
    const QString verb = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    if (!focusOnSearch) {
        // The page decides whether there is something to undo: the host's history caches lag the
        // editor's undo manager, which takes an edit in only after a zero-delay timer and files an
        // undone change for redo only after reverting it. Pending edits are filed first, and the
        // state after the step is reported back. The step is the one the editor's own keys take
        // (resources/editor/ace-fixes.js): the caret after what it restored, nothing selected.
        ExecuteJS(QStringList{
            QStringLiteral("var session = window.editor.getSession();"),
            QStringLiteral("session.markUndoGroup();"),
            QStringLiteral("var undoManager = session.getUndoManager();"),
            QStringLiteral("if (undoManager.has") + (undo ? QStringLiteral("Undo") : QStringLiteral("Redo")) +
                QStringLiteral("()) {window.editor.") + verb + QStringLiteral("();}"),
            QStringLiteral(
                "triggerServerEvent('historystate', [undoManager.hasUndo(), undoManager.hasRedo()]);"),
        });
        if (undo ? mCanUndo : mCanRedo) {
            if (undo)
                mCanRedo = true;
            else
                mCanUndo = true;
        }
        return;
    }
    ExecuteJS(QStringList{
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("if (focusedEl.undoManager) {focusedEl.undoManager.") + verb +
            QStringLiteral("();} else {document.execCommand('") + verb + QStringLiteral("', false);}"),
        QStringLiteral("}"),
    });
}

void TarveshSyntaxEditor::Undo() {
    WhenTextIn([this] { historyStep(true); });
}

void TarveshSyntaxEditor::Redo() {
    WhenTextIn([this] { historyStep(false); });
}

bool TarveshSyntaxEditor::askUndoManager(const QString& question) {
    if (!isReady())
        return false;
    const std::optional<QString> answer = Host()->EvaluateText(
        QStringLiteral("window.editor.getSession().getUndoManager().") + question + QStringLiteral("();"));
    return answer.value_or(QString()) == QStringLiteral("true");
}

bool TarveshSyntaxEditor::CanUndo() {
    return askUndoManager(QStringLiteral("hasUndo"));
}

bool TarveshSyntaxEditor::CanRedo() {
    return askUndoManager(QStringLiteral("hasRedo"));
}

void TarveshSyntaxEditor::ClearHistory() {
    // Edits still waiting for the undo manager's timer are filed first, so that they are cleared
    // too instead of arriving after the reset.
    ExecuteJS(
        QStringLiteral("editor.getSession().markUndoGroup();editor.getSession().getUndoManager().reset();"),
        false);
    mCanUndo = false;
    mCanRedo = false;
    forgetHistory();
}

QString TarveshSyntaxEditor::toHTML(bool withStyle) {
    const std::optional<QString> answer = Host()->EvaluateText(QStringLiteral(
        "var result;"
        "require(\"ace/config\").loadModule(\"ace/ext/static_highlight\", function(m) {"
        "result = m.renderSync(editor.getValue(), editor.session.getMode(), editor.renderer.theme);"
        "});"
        "JSON.stringify(result);"));
    if (!answer || answer->isEmpty())
        return {};
    const std::optional<Json::Value> parsed = Json::Parse(*answer);
    if (!parsed || !parsed->is_object())
        return {};
    const QString html = Json::String(*parsed, "html");
    if (!withStyle)
        return html;
    return QStringLiteral("<style>") + Json::String(*parsed, "css") + QStringLiteral("</style>") +
           QStringLiteral("\n") + html;
}

bool TarveshSyntaxEditor::MenuItemAction(const QString& itemName) {
    static const QList<QPair<QString, void (TarveshSyntaxEditor::*)()>> handlers = {
        {QStringLiteral("EditCopy"), &TarveshSyntaxEditor::Copy},
        {QStringLiteral("EditCut"), &TarveshSyntaxEditor::Cut},
        {QStringLiteral("EditPaste"), &TarveshSyntaxEditor::Paste},
        {QStringLiteral("EditSelectAll"), &TarveshSyntaxEditor::SelectAll},
        {QStringLiteral("EditUndo"), &TarveshSyntaxEditor::Undo},
        {QStringLiteral("EditDelete"), &TarveshSyntaxEditor::Delete},
        {QStringLiteral("EditRedo"), &TarveshSyntaxEditor::Redo},
        {QStringLiteral("EditFind"), &TarveshSyntaxEditor::ShowFind},
        {QStringLiteral("EditReplace"), &TarveshSyntaxEditor::ShowReplace},
    };
    if (itemName == QStringLiteral("EditGotoLine")) {
        ShowGotoLine(QStringLiteral("Enter line number: "));
        return true;
    }
    for (const auto& [name, handler] : handlers) {
        if (name == itemName) {
            (this->*handler)();
            return true;
        }
    }
    return false;
}
