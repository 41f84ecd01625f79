#pragma once

#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QString>
#include <QWidget>

// What the editor's page answers to a script, or "<no answer>".
inline QString read(TarveshSyntaxEditor& editor, const QString& script) {
    return editor.Host()->EvaluateText(script, 30000).value_or(QStringLiteral("<no answer>"));
}

// Where the editor's keys go: its page's widget once it has one.
inline QWidget* inputTarget(TarveshSyntaxEditor& editor) {
    return editor.focusProxy() ? editor.focusProxy() : &editor;
}
