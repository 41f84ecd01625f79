/*
 * Builds fonts from a control's text settings on top of the application font, and draws single
 * text lines that are elided when they exceed their width.
 */
#include "suite/base/SuiteDrawing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace SuiteDrawing {

QFont Font(const QString& name, double size, bool bold, bool italic, bool underline) {
    QFont font = QApplication::font();
    if (!name.isEmpty() && name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamilies({name});
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void DrawTextLine(QPainter& painter, const QString& text, double x, double baseline, double maxWidth) {
    if (text.isEmpty() || maxWidth <= 0)
        return;
    // Measured against the painter's own device, so widths match the resolution the text is drawn
    // at.
    const QFontMetricsF metrics(painter.font(), painter.device());
    QString shown = text;
    if (metrics.horizontalAdvance(text) > maxWidth)
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    painter.drawText(QPointF(x, baseline), shown);
}

} // namespace SuiteDrawing
