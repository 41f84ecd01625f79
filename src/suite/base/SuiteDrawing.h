#pragma once

#include <QFont>
#include <QString>

class QPainter;

// Drawing-surface services that the suite's custom-drawn controls share: fonts by name and size
// as the controls' properties give them, and one line of text on a baseline shortened with an
// ellipsis.
namespace SuiteDrawing {

// The font of a control's text properties. The name "System" (any letter case) or an empty name is
// the application's interface font; a size of 0 or less keeps that font's size.
QFont Font(const QString& name, double size, bool bold, bool italic, bool underline);

// Draws text on one line with its left edge at x and its baseline at baseline, in the painter's
// font and pen. Text wider than maxWidth is shortened to fit and ends with an ellipsis; nothing is
// drawn when maxWidth is 0 or less.
void DrawTextLine(QPainter& painter, const QString& text, double x, double baseline, double maxWidth);

} // namespace SuiteDrawing
