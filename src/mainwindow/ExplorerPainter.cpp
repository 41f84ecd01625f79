/*
 * Paints one explorer row at a time from an ExplorerRowLook and answers whether a horizontal
 * position lies on its close or pin icon. Nothing about a row is kept between calls; sizes and
 * pictures come from the shared icon set by key. The hit tests repeat the right-to-left layout
 * that PaintCellText draws, starting 8 from the right edge, so a margin or icon order changed
 * there has to change in them too.
 */
#include "mainwindow/ExplorerPainter.h"

#include "mainwindow/ExplorerIcons.h"
#include "suite/colours/TarveshColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr Color ExplorerTheme = Color::RGB(0x03, 0x3C, 0x73);
const QColor ExplorerLight(0xF8, 0xF9, 0xFA);
const QColor ExplorerDark(0x34, 0x3A, 0x40);
const QColor ChangedMark(0xC7, 0x1C, 0x22);

// Callers place a picture by the icon set's Size, so a null image leaves its space empty and moves
// nothing else.
void drawPicture(QPainter& g, qreal x, qreal y, const QImage& image) {
    if (!image.isNull())
        g.drawImage(QPointF(x, y), image);
}
} // namespace

// The window fills the rectangle behind the list with the same RGB desaturated by the same 15;
// changing one alone would set the rows off from the strip above them.
QColor ExplorerPainter::SidebarColor() {
    return TarveshColors::Desaturate(ExplorerTheme, 15).toQColor();
}

void ExplorerPainter::PaintCellBackground(QPainter& g, const QRect& cell) const {
    g.fillRect(cell, SidebarColor());
}

// An empty key, as for Other rows, makes PaintCellText reserve no icon space and start the text at
// x1.
QString ExplorerPainter::rowIconKey(const ExplorerRowLook& look) const {
    switch (look.RowKind) {
    case ExplorerRowLook::Kind::Home:
        return look.Selected ? QStringLiteral("homeSelected") : QStringLiteral("home");
    case ExplorerRowLook::Kind::Document:
        return look.Selected ? QStringLiteral("fileSelected") : QStringLiteral("file");
    case ExplorerRowLook::Kind::Heading:
        return look.Selected ? QStringLiteral("headingSelected") : QStringLiteral("heading");
    default:
        return {};
    }
}

QString ExplorerPainter::pinIconKey(const ExplorerRowLook& look) const {
    if (look.RowKind != ExplorerRowLook::Kind::Document || !look.CanPin)
        return {};
    return look.Pinned ? QStringLiteral("pinSet") : QStringLiteral("pin");
}

// A pinned document gives up its close icon, and its pin then takes the rightmost place.
bool ExplorerPainter::hasCloseIcon(const ExplorerRowLook& look) const {
    return look.RowKind == ExplorerRowLook::Kind::Document && !look.Pinned;
}

bool ExplorerPainter::PaintCellText(QPainter& g, const QRect& cell, int x, const ExplorerRowLook& look,
                                    const QFont& baseFont) const {
    if (look.RowKind == ExplorerRowLook::Kind::None)
        return false;
    // An empty text still gives true, though no label or icon is drawn.
    if (look.Text.isEmpty())
        return true;
    const bool changed = look.RowKind == ExplorerRowLook::Kind::Document && look.Changed;
    const QString rowIcon = rowIconKey(look);
    const QString pinIcon = pinIconKey(look);
    const bool close = hasCloseIcon(look);
    const int width = cell.width();
    const int height = cell.height();

    const int x1 = x + 8;
    // With a cell 200 wide, x 20 and icons 16 wide, an unpinned document that can be pinned starts
    // from 200 - 36 = 164 and loses 32 for the pin, 24 for close and 24 for the row icon, leaving
    // 84. Its text runs from 52 to 136 at most, the label to 144, and the pin begins at 152.
    int available = width - (x1 + 8);
    if (!pinIcon.isEmpty())
        available -= mIcons.Size(pinIcon).width() + 16;
    if (close)
        available -= mIcons.Size(QStringLiteral("close")).width() + 8;
    int xt = x1;
    if (!rowIcon.isEmpty()) {
        available -= mIcons.Size(rowIcon).width() + 8;
        xt = x1 + mIcons.Size(rowIcon).width() + 8;
    }

    QFont font = baseFont;
    font.setItalic(changed);
    const QFontMetricsF metrics(font);
    // In a narrow cell available can fall below zero; the clamp makes that 0, which skips the text
    // but still paints the label.
    const qreal tw = qMax<qreal>(0, qMin<qreal>(metrics.horizontalAdvance(look.Text), available));
    // Centres the line: in a row 30 high, ascent 14 and font height 18 put the baseline at 14 + 6
    // = 20.
    const qreal baseline = metrics.ascent() + (height - metrics.height()) / 2;

    g.save();
    g.translate(cell.topLeft());
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    {
        QPainterPath label;
        // Corner arcs of 12 x 12 are radii of 6.
        label.addRoundedRect(QRectF(0, 4, xt + tw + 8, height - 8), 6, 6);
        // An unselected label has the background's own colour, so only the selected row's label
        // stands out.
        g.fillPath(label, look.Selected ? ExplorerLight : SidebarColor());
    }
    if (!rowIcon.isEmpty()) {
        const QSize size = mIcons.Size(rowIcon);
        drawPicture(g, x1, (height - size.height()) / 2.0, mIcons.Picture(rowIcon));
        // Drawn after the icon so that the mark lies on top of it.
        if (changed) {
            g.setPen(Qt::NoPen);
            g.setBrush(ChangedMark);
            g.drawEllipse(QRectF(x1 + 6, height - 14, 10, 10));
        }
    }
    if (tw > 0) {
        g.setFont(font);
        g.setPen(look.Selected ? ExplorerDark : ExplorerLight);
        const QString shown = metrics.elidedText(look.Text, Qt::ElideRight, tw);
        g.drawText(QPointF(xt, baseline), shown);
    }
    int xr = int(std::floor(width - 8.0));
    if (close) {
        const QSize size = mIcons.Size(QStringLiteral("close"));
        xr -= size.width();
        drawPicture(g, xr, (height - size.height()) / 2.0, mIcons.Picture(QStringLiteral("close")));
        xr -= 8;
    }
    if (!pinIcon.isEmpty()) {
        const QSize size = mIcons.Size(pinIcon);
        xr -= size.width();
        drawPicture(g, xr, (height - size.height()) / 2.0, mIcons.Picture(pinIcon));
    }
    g.restore();
    return true;
}

void ExplorerPainter::PaintDisclosureWidget(QPainter& g, const QRect& widget,
                                            const ExplorerRowLook& look) const {
    if (!look.Expandable)
        return;
    // Dark over the selected row's light label, so that it stays visible there.
    const QString key = (look.Expanded ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight")) +
                        (look.Selected ? QStringLiteral("Selected") : QString());
    const QSize size = mIcons.Size(key);
    g.save();
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rounded down to whole pixels: a picture 15 wide in a widget 20 wide starts at 2, not 2.5.
    drawPicture(g, std::floor(widget.x() + (widget.width() - size.width()) / 2.0),
                std::floor(widget.y() + (widget.height() - size.height()) / 2.0), mIcons.Picture(key));
    g.restore();
}

bool ExplorerPainter::IsOverCloseIcon(const ExplorerRowLook& look, int rowWidth, int x) const {
    if (look.RowKind != ExplorerRowLook::Kind::Document || !look.Editable)
        return false;
    const int close = mIcons.Size(QStringLiteral("close")).width();
    // With rowWidth 200 and an icon 16 wide, 177 to 191 hit; both edges are excluded.
    return x > rowWidth - close - 8 && x < rowWidth - 8;
}

bool ExplorerPainter::IsOverPinIcon(const ExplorerRowLook& look, int rowWidth, int x) const {
    if (look.RowKind != ExplorerRowLook::Kind::Document || !look.Editable || !look.CanPin)
        return false;
    // With rowWidth 200 and icons 16 wide, the pin is hit from 152 to 168 beside a close icon, and
    // from 176 to 192 once pinned. Both ends count.
    int right = rowWidth - 8;
    if (!look.Pinned)
        right -= mIcons.Size(QStringLiteral("close")).width() + 8;
    const int pin = mIcons.Size(look.Pinned ? QStringLiteral("pinSet") : QStringLiteral("pin")).width();
    return x >= right - pin && x <= right;
}
