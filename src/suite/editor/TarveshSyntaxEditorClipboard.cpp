// Clipboard, whole-selection and undo-history commands of the editor, its Edit menu handlers, its
// right-click menu and the static HTML rendering of its text.
#include "suite/editor/TarveshSyntaxEditor.h"

#include "platform/Json.h"
#include "suite/web/WebPageHost.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QVariant>
#include <QWebEnginePage>
#include <optional>
#include <utility>

namespace {
void putOnClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// A click on a grey item or a separator does nothing in a menu, which stays open and takes the keys
// typed next (a save's among them) while the user believes it gone: such a click closes it.
class ClosedByIdleClick : public QObject {
public:
    explicit ClosedByIdleClick(QMenu* menu) : QObject(menu), mMenu(menu) { menu->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != mMenu || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Only a press made in the menu: the release of the press that opened it is none.
        if (event->type() == QEvent::MouseButtonPress) {
            mPressed = mMenu->rect().contains(at);
            return false;
        }
        if (!std::exchange(mPressed, false))
            return false;
        const QAction* item = mMenu->actionAt(at);
        if (!item || (item->isEnabled() && !item->isSeparator()))
            return false;
        mMenu->close();
        return true;
    }

private:
    QMenu* mMenu;
    bool mPressed = false;
};
} // namespace

// The commands wait, in their place, behind what the user did before them that the page has not
// yet been handed (a page still loading or made again, one that has not yet run what it was
// handed), as the keys do.
void TarveshSyntaxEditor::Copy() {
    copyCommand(false);
}

void TarveshSyntaxEditor::Cut() {
    copyCommand(true);
}

// The page makes the cut or copy where it stands among the keys, and reports its text, which goes
// to the clipboard: the selection is the page's there, not the one it reported last, and a paste
// behind it pastes that text whenever the page gets to it, on this page or on one made again
// after its renderer ended (EditorInputQueue::Clip). A page that answers in a moment has its text
// on the clipboard by the time the command returns.
void TarveshSyntaxEditor::copyCommand(bool cut) {
    const qint64 copy = mQueue.NewCopy();
    whenTextIn(
        [this, cut, copy] {
            EditorInputQueue::Clip clip;
            clip.copy = copy;
            clip.cut = cut;
            const QString number = QString::number(copy);
            if (focusOnSearch)
                sendCommand(
                    (cut ? QStringLiteral("cutFocusedElement(") : QStringLiteral("copyFocusedElement(")) +
                        number + QStringLiteral(");"),
                    clip);
            else
                sendCommand(QStringLiteral("hostCopy(") + ScriptBool(cut) + QStringLiteral(", ") + number +
                                QStringLiteral(");"),
                            clip);
            if (!isReady())
                return;
            const std::optional<QVariant> answer =
                Host()->Evaluate(QStringLiteral("window.hostCopiedNumber === ") + number +
                                     QStringLiteral(" ? [window.hostCopiedText] : null;"),
                                 KeysCatchUpMs);
            const QVariantList copied = answer ? answer->toList() : QVariantList();
            if (copied.size() == 1)
                takeCopy(copy, copied.at(0).toString());
        },
        {}, copy);
}

// The text a cut or copy made (0: one the page made without a number); the page reports it again
// when it makes it again. One made with nothing selected made nothing: the clipboard keeps what
// the user put there, here or in another program, as after the keys' copy.
void TarveshSyntaxEditor::takeCopy(qint64 copy, const QString& text) {
    if ((copy == 0 || mQueue.CopyDone(copy, text)) && !text.isEmpty())
        putOnClipboard(text);
}

void TarveshSyntaxEditor::Delete() {
    WhenTextIn([this] { setSelText(QString()); });
}

// The clipboard as the commands before the paste leave it: its text now, or what a cut or copy
// ahead of it puts there once the page has made it.
void TarveshSyntaxEditor::Paste() {
    const EditorInputQueue::Clip paste = clipboardPaste();
    WhenTextIn([this, paste] {
        if (isReady())
            pasteClipboard(paste);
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

// The right-click menu offers the items the engine offers, enabled as it enables them (Cut and Copy
// with a selection), but Paste only when the clipboard has text, and Undo and Redo by the editor's
// own history (the page reports it as it changes); each editing item is the editor's own command.
// The engine's own would run in the page at once: past keys still on their way to it,
// past commands it has not yet run, and outside what a page made again after its renderer ended is
// handed again. The command takes its place among the keys as the item is chosen, before any key
// typed after it; the menu, closed by then, goes only once control is back in the loop that showed
// it, so the command's wait for the page (a cut or copy's text) leaves it in place.
void TarveshSyntaxEditor::contextMenuEvent(QContextMenuEvent* event) {
    static const QList<QPair<QWebEnginePage::WebAction, void (TarveshSyntaxEditor::*)()>> commands = {
        {QWebEnginePage::Undo, &TarveshSyntaxEditor::Undo},
        {QWebEnginePage::Redo, &TarveshSyntaxEditor::Redo},
        {QWebEnginePage::Cut, &TarveshSyntaxEditor::Cut},
        {QWebEnginePage::Copy, &TarveshSyntaxEditor::Copy},
        {QWebEnginePage::Paste, &TarveshSyntaxEditor::Paste},
        {QWebEnginePage::PasteAndMatchStyle, &TarveshSyntaxEditor::Paste},
        {QWebEnginePage::SelectAll, &TarveshSyntaxEditor::SelectAll},
    };
    // The press that opened a menu over a page that has ended, handed again to the page made in its
    // place, asks for that menu again: the user has had it.
    if (mMenusHandedAgain > 0) {
        --mMenusHandedAgain;
        event->accept();
        return;
    }
    QMenu* menu = createStandardContextMenu();
    const bool clipboardHasText = !QGuiApplication::clipboard()->text().isEmpty();
    for (QAction* engineItem : menu->actions()) {
        for (const auto& [webAction, command] : commands) {
            if (engineItem != page()->action(webAction))
                continue;
            auto* item = new QAction(engineItem->text(), menu);
            const bool pastes = webAction == QWebEnginePage::Paste || webAction == QWebEnginePage::PasteAndMatchStyle;
            bool enabled = engineItem->isEnabled() && (!pastes || clipboardHasText);
            // The engine knows only the editor's hidden input, which holds none of its history.
            if (!focusOnSearch && webAction == QWebEnginePage::Undo)
                enabled = mCanUndo;
            else if (!focusOnSearch && webAction == QWebEnginePage::Redo)
                enabled = mCanRedo;
            item->setEnabled(enabled);
            connect(item, &QAction::triggered, this, command);
            menu->insertAction(engineItem, item);
            menu->removeAction(engineItem);
            break;
        }
    }
    new ClosedByIdleClick(menu);
    // A menu over a page that has ended would take the keys meant for the page made in its place.
    connect(page(), &QWebEnginePage::renderProcessTerminated, menu, &QWidget::close);
    // Gone once closed, as the engine's own menu is.
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}
