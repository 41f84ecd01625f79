#pragma once

#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

// What the editor's page answers to a script, or "<no answer>".
inline QString read(TarveshSyntaxEditor& editor, const QString& script) {
    return editor.Host()->EvaluateText(script, 30000).value_or(QStringLiteral("<no answer>"));
}

// Where the editor's keys go: its page's widget once it has one.
inline QWidget* inputTarget(TarveshSyntaxEditor& editor) {
    return editor.focusProxy() ? editor.focusProxy() : &editor;
}

// Where a character cell of the text starts (a click there puts the caret before it), in the
// editor's own coordinates, halfway down its line.
inline QPoint cellPoint(TarveshSyntaxEditor& editor, int row, int column) {
    const QStringList xy = read(editor, QStringLiteral("var p = editor.renderer.textToScreenCoordinates(%1, %2);"
                                                       "Math.round(p.pageX + 1) + ',' + "
                                                       "Math.round(p.pageY + editor.renderer.lineHeight / 2)")
                                            .arg(row)
                                            .arg(column))
                               .split(u',');
    return xy.size() == 2 ? QPoint(xy.at(0).toInt(), xy.at(1).toInt()) : QPoint(-1, -1);
}
