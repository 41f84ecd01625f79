/*
 * Carries out six edit items, named by strings, on the control that has the keyboard focus.
 * CanServe decides from the focus widget's type and the item name alone. Serve repeats that check,
 * then tries the source editor, the plain text fields and the web view in turn, so its later
 * branches rely on what the check let through. No state is kept between calls; a new item needs a
 * place in ItemNames and in each branch of Serve.
 */
#include "menus/FocusedEditCommands.h"

#include "suite/editor/TarveshSyntaxEditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
const QString Undo = QStringLiteral("EditUndo");
const QString Cut = QStringLiteral("EditCut");
const QString Copy = QStringLiteral("EditCopy");
const QString Paste = QStringLiteral("EditPaste");
const QString Clear = QStringLiteral("EditClear");
const QString SelectAll = QStringLiteral("EditSelectAll");

// The control that takes the command: the focus widget or the web view whose inner widget has
// the focus.
template <typename T> T* owning(QWidget* focus) {
    // Starts with the focus widget itself; a null focus skips the loop and gives nullptr.
    for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        if (auto* control = qobject_cast<T*>(widget))
            return control;
        // The window itself is still tested, but not its parent: a dialog's field must not reach a
        // control in the window that owns the dialog.
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

// QTextEdit and QPlainTextEdit share no editing base class, hence the template.
template <typename Text> bool serveText(Text* field, const QString& name) {
    if (name == Undo)
        field->undo();
    else if (name == Cut)
        field->cut();
    else if (name == Copy)
        field->copy();
    else if (name == Paste)
        field->paste();
    else if (name == SelectAll)
        field->selectAll();
    else if (name == Clear)
        field->textCursor().removeSelectedText();
    else
        return false;
    return true;
}
} // namespace

const QStringList& FocusedEditCommands::ItemNames() {
    static const QStringList names{Undo, Cut, Copy, Paste, Clear, SelectAll};
    return names;
}

bool FocusedEditCommands::CanServe(QWidget* focus, const QString& itemName) {
    if (!focus || !ItemNames().contains(itemName))
        return false;
    if (owning<TarveshSyntaxEditor>(focus) || qobject_cast<QLineEdit*>(focus) ||
        qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return true;
    // A web page has no undo of its own here.
    return owning<QWebEngineView>(focus) && itemName != Undo;
}

bool FocusedEditCommands::Serve(QWidget* focus, const QString& itemName) {
    if (!CanServe(focus, itemName))
        return false;
    // The editor's own answer is returned, so Serve can give false even where CanServe gave true.
    if (auto* editor = owning<TarveshSyntaxEditor>(focus))
        // The editor's deletion of the selection is its "EditDelete".
        return editor->MenuItemAction(itemName == Clear ? QStringLiteral("EditDelete") : itemName);
    if (auto* field = qobject_cast<QLineEdit*>(focus)) {
        // Only the six names get past CanServe, so the last branch is EditClear.
        if (itemName == Undo)
            field->undo();
        else if (itemName == Cut)
            field->cut();
        else if (itemName == Copy)
            field->copy();
        else if (itemName == Paste)
            field->paste();
        else if (itemName == SelectAll)
            field->selectAll();
        else
            field->del();
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return serveText(text, itemName);
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        return serveText(text, itemName);
    // Not null: CanServe accepted the focus and the other kinds have returned above.
    QWebEngineView* view = owning<QWebEngineView>(focus);
    if (itemName == Clear) {
        // The script runs asynchronously; true means the deletion was requested.
        view->page()->runJavaScript(QStringLiteral("document.execCommand('delete')"));
        return true;
    }
    // EditUndo was refused and EditClear handled, which leaves EditSelectAll for the last case.
    const QWebEnginePage::WebAction action = itemName == Cut     ? QWebEnginePage::Cut
                                             : itemName == Copy  ? QWebEnginePage::Copy
                                             : itemName == Paste ? QWebEnginePage::Paste
                                                                 : QWebEnginePage::SelectAll;
    view->page()->triggerAction(action);
    return true;
}
