/*
 * Lays the rows out on pages in points and can write the result as PDF bytes in memory. Each row
 * is wrapped first, because its number of lines decides its height and whether it needs a new
 * page. The y position runs down the page and returns to the top margin with every page break.
 * Layout works on any paged device whose painter is already active; the PDF functions set up such
 * a pair and call it.
 */
#include "diff/DiffPrinter.h"

#include "platform/PaperLayout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace {

struct Ink {
    std::optional<QColor> Band;
    QString Marker;
    QColor MarkerColor;
};

// Fold rows have type Unchanged and so print like unchanged rows, with neither band nor marker.
Ink inkOf(const DiffRange& row) {
    switch (row.Type) {
    case DiffRange::Added:
        return {QColor(230, 255, 230), QStringLiteral("+"), QColor(0, 128, 0)};
    case DiffRange::Removed:
        return {QColor(255, 230, 230), QStringLiteral("-"), QColor(180, 0, 0)};
    case DiffRange::Modified:
        return {QColor(255, 255, 200), QStringLiteral("~"), QColor(150, 120, 0)};
    case DiffRange::Moved:
        return {QColor(230, 240, 255), QStringLiteral("m"), QColor(0, 80, 180)};
    default:
        return {};
    }
}

// The row text broken into lines no wider than width: at word boundaries where it can, anywhere
// in a word longer than a line.
QStringList wrap(const QString& text, const QFont& font, double width) {
    // An empty row still yields one line, so it takes up its place on the page.
    if (text.isEmpty())
        return {QString()};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read, since it decides how much text
        // the line takes. At least 1 is used, as a narrow page can make the text column zero or
        // negative.
        line.setLineWidth(std::max(1.0, width));
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace

void DiffPrinter::Layout(QPainter& g, QPagedPaintDevice& device, const DiffRangeList& rows) {
    // Page units are points whatever the device's resolution.
    const double scale = device.logicalDpiX() / 72.0;
    g.resetTransform();
    g.scale(scale, scale);
    QFont font = g.font();
    // After the scaling one unit is one point, so a pixel size gives the size in points. A point
    // size would have the device's resolution applied a second time.
    font.setPixelSize(int(FontSize));
    font.setBold(false);
    g.setFont(font);
    const QFontMetricsF metrics(font);
    const double pageWidth = device.width() / scale;
    const double pageHeight = device.height() / scale;
    const double textX = Margin + 2 * NumberWidth + MarkerWidth;
    const double textWidth = pageWidth - textX - Margin;
    const double bandWidth = pageWidth - 2 * Margin;
    const double bottom = pageHeight - Margin;
    const double lineSpacing = metrics.lineSpacing();
    const QColor grey(120, 120, 120);

    double y = Margin;
    auto newPage = [&] {
        device.newPage();
        g.setFont(font);
        y = Margin;
    };
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const DiffRange& row = *rows[index];
        const Ink ink = inkOf(row);
        QStringList lines = wrap(row.Content, font, textWidth);
        const double height = std::max(MinimumRowHeight, double(lines.size()) * lineSpacing + 4);
        // A row moves to a fresh page when it does not fit; on a page still empty it starts at
        // once, and a row taller than a page goes on over the following pages.
        if (y + height > bottom && y > Margin)
            newPage();
        bool first = true;
        while (first || !lines.isEmpty()) {
            // The 4 is the padding included in the row height. With 124 left and a spacing of 12,
            // ten lines fit. The tiny addition keeps an exact fit from being rounded down to nine,
            // and the minimum of one line makes sure the loop advances on a very low page.
            const int fit = std::max(1, int((bottom - y - 4) / lineSpacing + 1e-9));
            const QStringList part = lines.mid(0, fit);
            lines = lines.mid(part.size());
            const double h = std::max(MinimumRowHeight, double(part.size()) * lineSpacing + 4);
            if (ink.Band)
                g.fillRect(QRectF(Margin, y, bandWidth, h), *ink.Band);
            const double baseline = y + 9;
            // Numbers and marker appear only where the row begins; its continuation on later pages
            // has just the band and the text.
            if (first) {
                g.setPen(grey);
                if (row.LineStart > 0)
                    g.drawText(QPointF(Margin, baseline), QString::number(row.LineStart));
                // A folding row's second number is its hunk's ordinal, not a line: it shows none.
                if (row.DestinationLineStart > 0 && !row.IsFolding())
                    g.drawText(QPointF(Margin + NumberWidth, baseline),
                               QString::number(row.DestinationLineStart));
                if (!ink.Marker.isEmpty()) {
                    g.setPen(ink.MarkerColor);
                    g.drawText(QPointF(Margin + 2 * NumberWidth, baseline), ink.Marker);
                }
            }
            g.setPen(Qt::black);
            for (qsizetype l = 0; l < part.size(); ++l)
                g.drawText(QPointF(textX, baseline + double(l) * lineSpacing), part[l]);
            y += h;
            first = false;
            // A page is opened only while text remains, so a row ending at the bottom leaves no
            // blank page behind it.
            if (!lines.isEmpty())
                newPage();
        }
    }
}

QByteArray DiffPrinter::PDF(const DiffRangeList& rows) {
    // The page's own margins are drawn by Layout.
    return PDF(rows, QPageLayout(PaperLayout::DefaultPageSize(), QPageLayout::Portrait, QMarginsF()));
}

QByteArray DiffPrinter::PDF(const DiffRangeList& rows, const QPageLayout& layout) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi device units are points already, so Layout's scale is 1.
        writer.setResolution(72);
        // Has to come before the painter is created, because painting starts the first page with
        // the layout set by then.
        writer.setPageLayout(layout);
        QPainter g(&writer);
        Layout(g, writer, rows);
        g.end();
    }
    return bytes;
}
