// Gutter annotations and breakpoints of the editor. The host owns both lists and mirrors them into
// the page; breakpoints toggled in the gutter come back as packets.
#include "suite/editor/TarveshSyntaxEditor.h"

// Adding to a row that already has an annotation keeps both. The whole list is sent again after
// each change, so the page needs no merging.
void TarveshSyntaxEditor::AddAnnotation(qint64 row, const QString& text, AnnotationTypes type) {
    Annotations.append({row, text, AnnotationTypeToString(type)});
    UpdateAnnotations();
}

void TarveshSyntaxEditor::RemoveAnnotation(qint64 row) {
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        if (Annotations[i].row == row) {
            Annotations.removeAt(i);
            // Only the first annotation added for the row goes; later ones on the same row stay
            // until further calls.
            break;
        }
    }
    UpdateAnnotations();
}

void TarveshSyntaxEditor::ClearAnnotations() {
    Annotations.clear();
    ExecuteJS(QStringLiteral("window.editor.getSession().clearAnnotations();"), false);
}

void TarveshSyntaxEditor::UpdateAnnotations() {
    // Until the page is ready the change is kept in the list alone, and the next update after that
    // sends the full list.
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().setAnnotations(") + AnnotationsToString() +
                  QStringLiteral(");"),
              false);
}

// Builds a JavaScript array literal: row 3 with text x and type Error gives [ { row: 3, column: 1,
// text: 'x', type: 'error' } ], and an empty list gives [ ].
QString TarveshSyntaxEditor::AnnotationsToString() const {
    QStringList parts{QStringLiteral("[")};
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        const Annotation& annotation = Annotations[i];
        // The text sits between single quotes inside a script, hence the escaping.
        parts << QStringLiteral("{") << QStringLiteral("row: ") + QString::number(annotation.row) + u','
              << QStringLiteral("column: 1,")
              << QStringLiteral("text: '") + EscapeString(annotation.text) + QStringLiteral("',")
              << QStringLiteral("type: '") + annotation.type + u'\'' << QStringLiteral("}");
        if (i + 1 < Annotations.size())
            parts << QStringLiteral(",");
    }
    parts << QStringLiteral("]");
    return parts.join(u' ');
}

QString TarveshSyntaxEditor::AnnotationTypeToString(AnnotationTypes type) {
    switch (type) {
    case AnnotationTypes::Info:
        return QStringLiteral("info");
    case AnnotationTypes::Warning:
        return QStringLiteral("warning");
    case AnnotationTypes::Error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enum.
    return {};
}

// Unlike an annotation, a breakpoint set before the page is ready is dropped, from the host's list
// as well, so the two stay alike.
void TarveshSyntaxEditor::AddBreakpoint(qint64 row) {
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().setBreakpoint(") + QString::number(row) +
                  QStringLiteral(");"),
              false);
    InternalAddBreakpoint(row);
}

void TarveshSyntaxEditor::RemoveBreakpoint(qint64 row) {
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().clearBreakpoint(") + QString::number(row) +
                  QStringLiteral(");"),
              false);
    InternalRemoveBreakpoint(row);
}

void TarveshSyntaxEditor::ClearBreakpoints() {
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().clearBreakpoints();"), false);
    InternalClearBreakpoints();
}

// Touches the host's list only and sends no script.
void TarveshSyntaxEditor::InternalClearBreakpoints() {
    Breakpoints.clear();
}
