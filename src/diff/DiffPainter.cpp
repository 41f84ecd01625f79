/*
 * Paints in view coordinates, where row j starts at j times the row height less the vertical
 * scroll. PaintRows goes over the rows twice, first for bands and text and then for the gutter,
 * which hides text scrolled to the left, and lays the brackets of moved pairs on top. kindOf gives
 * both passes the same colours, and the two halves of a moved pair are told apart by a
 * DestinationLineStart of -2. The loading and message states share one centred panel and place
 * their text relative to the rectangle it returns.
 */
#include "diff/DiffPainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString FontFamily = QStringLiteral("Monaco");
constexpr double FontSize = 11;
constexpr double MarkerColumn = 26;

// Without an Accent a row gets neither the stripe at its left edge nor a gutter marker; without
// Banded the background already cleared shows through.
struct Kind {
    Color Fill;
    Color Text;
    std::optional<Color> Accent;
    bool Banded = false;
};

Kind kindOf(const DiffRange& row, const DiffPalette& p) {
    // Tested before the type because fold rows are built with type Unchanged and would otherwise
    // end in the default case.
    if (row.IsFolding())
        return {p.FoldFill, p.Secondary, std::nullopt, true};
    switch (row.Type) {
    case DiffRange::Added:
        return {p.AddedFill, p.AddedText, p.AddedAccent, true};
    case DiffRange::Removed:
        return {p.RemovedFill, p.RemovedText, p.RemovedAccent, true};
    case DiffRange::Modified:
        return {p.ModifiedFill, p.ModifiedText, p.ModifiedAccent, true};
    case DiffRange::Moved:
        return {p.MovedFill, p.MovedText, p.MovedAccent, true};
    default:
        return {p.Background, p.Text, std::nullopt, false};
    }
}

QColor q(Color color) {
    return color.toQColor();
}

// Leaves the painter with no pen and no brush. Callers must set a pen before drawing text or an
// outline, and panel relies on the missing brush to draw its border without filling over the
// panel.
void roundedRect(QPainter& g, const QRectF& rect, double arc, const QColor& fill) {
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    // The framework's corner arc is the ellipse's full width; Qt takes its radius.
    g.drawRoundedRect(rect, arc / 2, arc / 2);
    g.setBrush(Qt::NoBrush);
}

// The panel of the loading and failure states: centred, at most 320 wide, 60 high.
QRectF panel(QPainter& g, double width, double height, const DiffPalette& palette) {
    // Keeps 20 free on either side: a view 300 wide gets a panel of 260 at x = 20, one 800 wide
    // gets 320 at x = 240. At a width of 40 or less nothing is drawn, but the rectangle is still
    // returned for placing text.
    const double pw = std::min(320.0, width - 40);
    const QRectF rect((width - pw) / 2, (height - 60) / 2, pw, 60);
    if (pw > 0) {
        roundedRect(g, rect, 8, q(palette.Gutter));
        g.setPen(QPen(q(palette.Border), 1));
        g.drawRoundedRect(rect, 4, 4);
    }
    return rect;
}

} // namespace

QFont DiffPainter::Font() {
    // The family is looked up first because Qt replaces a missing one silently, possibly with a
    // font that is not fixed-pitch.
    QFont font = QFontDatabase::hasFamily(FontFamily) ? QFont(FontFamily)
                                                      : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(FontSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

QString DiffPainter::Marker(const DiffRange& row) {
    if (row.IsFolding())
        return {};
    switch (row.Type) {
    case DiffRange::Added:
        return QStringLiteral("+");
    case DiffRange::Removed:
        return QStringLiteral("-");
    case DiffRange::Modified:
        return QStringLiteral("~");
    case DiffRange::Moved:
        // -2 in DestinationLineStart marks one half of a moved pair, which gets the left arrow;
        // the other half gets the right arrow. paintConnectors uses the same test to find opposite
        // halves.
        return row.DestinationLineStart == -2 ? QStringLiteral("\u2190") : QStringLiteral("\u2192");
    default:
        return QStringLiteral(" ");
    }
}

void DiffPainter::PaintLoading(QPainter& g, double width, double height, double progress,
                               const DiffPalette& palette) {
    const QRectF rect = panel(g, width, height, palette);
    const QFont font = Font();
    g.setFont(font);
    // Measured against the paint device, so that widths and heights agree with the text drawn at
    // its resolution.
    const QFontMetricsF metrics(font, g.device());
    g.setPen(q(palette.Secondary));
    const QString text = QStringLiteral("Loading Diff... %1%").arg(std::llround(100 * progress));
    g.drawText(QPointF(rect.x() + 16, rect.y() + metrics.ascent() + 12), text);
    // The track leaves 16 on each side. In a panel 320 wide it is 288 long, and a progress of 0.25
    // fills 72 of it under the text "25%". A progress of 0 draws the track alone.
    const double track = rect.width() - 32;
    if (track > 0)
        roundedRect(g, QRectF(rect.x() + 16, rect.y() + 38, track, 6), 3, q(palette.Border));
    if (track * progress > 0)
        roundedRect(g, QRectF(rect.x() + 16, rect.y() + 38, track * progress, 6), 3, q(palette.Progress));
}

void DiffPainter::PaintMessage(QPainter& g, double width, double height, const QString& message,
                               const DiffPalette& palette) {
    const QRectF rect = panel(g, width, height, palette);
    const QFont font = Font();
    g.setFont(font);
    g.setPen(q(palette.Secondary));
    // A long message wraps inside the panel and may run below it rather than be cut short.
    const QRectF inside(rect.x() + 16, rect.y() + 8, std::max(0.0, rect.width() - 32),
                        std::max(height - rect.y(), 44.0));
    g.drawText(inside, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
}

DiffPainter::Measures DiffPainter::PaintRows(QPainter& g, double width, double height, const Rows& rows,
                                             const DiffPalette& palette) {
    const DiffRangeList& diffs = rows.Diffs;
    const QFont font = Font();
    g.setFont(font);
    const QFontMetricsF metrics(font, g.device());
    Measures m;
    // The 6 extra units are split evenly: baselines sit at ascent + 3, which leaves 3 above and 3
    // below the text.
    const double lh = metrics.height() + 6;
    const double ascent = metrics.ascent();
    m.LineHeight = lh;

    qint64 largest = 1;
    for (const DiffRangePtr& row : diffs)
        largest =
            std::max(largest, row->DestinationLineStart > 0 ? row->DestinationLineStart : row->LineStart);
    // Numbers end 10 before the marker column, so the 20 leaves at least 10 on their left as well.
    // The minimum of 42 keeps the gutter from changing width between short texts.
    const double numW = std::max(42.0, metrics.horizontalAdvance(QString::number(largest)) + 20);
    const double G = numW + MarkerColumn;
    m.Gutter = G;
    const double top = -rows.ScrollY;
    const double sx = rows.ScrollX;
    // A row that only touches an edge counts as visible, so rows partly scrolled out are still
    // drawn.
    auto visible = [&](double y) { return y + lh >= 0 && y <= height; };
    // IsSelected may be left empty; no row is then selected.
    auto selected = [&](qint64 index) { return rows.IsSelected && rows.IsSelected(index); };

    // Content: bands, accents and texts. What overhangs into the gutter is covered below.
    double y = top;
    for (qint64 j = 0; j < diffs.size(); ++j) {
        DiffRange& row = *diffs[j];
        const Kind kind = kindOf(row, palette);
        // Set for rows outside the view too, and in view coordinates, so the values hold only
        // until the next scroll or resize is painted. The rows are shared through pointers, so
        // this changes the caller's rows although the list itself is const.
        row.Bounds = QRectF(0, y, width, lh);
        if (visible(y)) {
            // The selection colour takes the place of the row's own band, but the accent stripe is
            // painted over either, so a selected change can still be recognised.
            if (selected(j))
                g.fillRect(QRectF(G, y, width - G, lh), q(palette.Selection));
            else if (kind.Banded)
                g.fillRect(QRectF(G, y, width - G, lh), q(kind.Fill));
            if (kind.Accent)
                g.fillRect(QRectF(G, y, 3, lh), q(*kind.Accent));
            g.setPen(q(kind.Text));
            // Fold labels stay put when the view scrolls right, while other text moves. With a
            // ScrollX of 40 a normal row starts at G - 28, partly under the gutter, and a fold
            // label remains at G + 12.
            const double x = row.IsFolding() ? std::max(G + 12, G + 12 - sx) : G + 12 - sx;
            g.drawText(QPointF(x, y + ascent + 3), row.Content);
        }
        // Measured outside the visibility test so that the width does not depend on which rows are
        // scrolled into view.
        m.Widest = std::max(m.Widest, metrics.horizontalAdvance(row.Content) + 32);
        y += lh;
    }

    // Gutter: numbers, fold triangles and markers.
    y = top;
    for (qint64 j = 0; j < diffs.size(); ++j) {
        const DiffRange& row = *diffs[j];
        if (visible(y)) {
            g.fillRect(QRectF(0, y, G, lh), q(palette.Gutter));
            const double baseline = y + ascent + 3;
            if (row.IsFolding()) {
                const QString key = QString::number(row.DestinationLineStart);
                // The key is the hunk number that DiffFolding stored in the row, written the same
                // way as in its own lookup. Without a map, hunks show the collapsed triangle.
                const bool expanded = rows.ExpandedHunks && rows.ExpandedHunks->value(key, false);
                const QString triangle = expanded ? QStringLiteral("\u25BC") : QStringLiteral("\u25B6");
                g.setPen(q(palette.Secondary));
                g.drawText(QPointF(numW - 10 - metrics.horizontalAdvance(triangle), baseline), triangle);
            } else {
                qint64 number = row.LineStart;
                if (row.LineStart < 1 || (row.Type == DiffRange::Added && row.DestinationLineStart >= 1))
                    number = row.DestinationLineStart;
                if (number > 0) {
                    const QString text = QString::number(number);
                    g.setPen(q(palette.Secondary));
                    g.drawText(QPointF(numW - 10 - metrics.horizontalAdvance(text), baseline), text);
                }
                const Kind kind = kindOf(row, palette);
                if (kind.Accent) {
                    const QString marker = Marker(row);
                    g.setPen(q(*kind.Accent));
                    g.drawText(
                        QPointF(numW + (MarkerColumn - metrics.horizontalAdvance(marker)) / 2, baseline),
                        marker);
                }
            }
        }
        y += lh;
    }
    // Carries the gutter on below the last row. Ten rows of height 20 in an unscrolled view 300
    // high leave the part from 200 to 300 to fill.
    if (y < height)
        g.fillRect(QRectF(0, std::max(0.0, y), G, height - std::max(0.0, y)), q(palette.Gutter));
    g.setPen(QPen(q(palette.Border), 1));
    g.drawLine(QPointF(G, 0), QPointF(G, height));

    paintConnectors(g, height, top, lh, numW, rows, palette);
    m.ContentHeight = double(diffs.size()) * lh;
    return m;
}

// The bracket joining the two halves of a moved pair, drawn once from the upper half when either
// half is selected.
void DiffPainter::paintConnectors(QPainter& g, double height, double top, double lh, double numW,
                                  const Rows& rows, const DiffPalette& palette) {
    const DiffRangeList& diffs = rows.Diffs;
    auto selected = [&](qint64 index) { return rows.IsSelected && rows.IsSelected(index); };
    for (qint64 k = 0; k < diffs.size(); ++k) {
        const DiffRange& row = *diffs[k];
        if (row.Type != DiffRange::Moved)
            continue;
        const bool source = row.DestinationLineStart == -2;
        qint64 partner = -1;
        for (qint64 i = 0; i < diffs.size(); ++i) {
            if (i != k && diffs[i]->Type == DiffRange::Moved &&
                (diffs[i]->DestinationLineStart == -2) != source) {
                partner = i;
                break;
            }
        }
        // Both halves come up in the outer loop, so requiring k to be the upper one keeps the
        // bracket from being drawn twice.
        if (partner < 0 || k > partner || !(selected(k) || selected(partner)))
            continue;
        double yk = top + double(k) * lh + lh / 2;
        double yi = top + double(partner) * lh + lh / 2;
        // One row height of slack beyond each edge; the bracket is drawn when at least one end
        // falls within it.
        auto near = [&](double v) { return v >= -lh && v <= height + lh; };
        if (!near(yk) && !near(yi))
            continue;
        // An end outside the view is pulled to 4 from the edge, which keeps its dot of radius 3
        // fully visible. The outer max wins in a view lower than 8, so both ends then sit at 4.
        yk = std::max(std::min(yk, height - 4), 4.0);
        yi = std::max(std::min(yi, height - 4), 4.0);
        const double t = std::min(yk, yi);
        const double b = std::max(yk, yi);
        // Half the distance limits the corner radius so that the two curves cannot overlap: ends
        // at 4 and 12 give 4 instead of 6, and ends at the same height give 0.
        const double r = std::min(6.0, (b - t) / 2);
        // The middle of the marker column, which is 26 wide. The bracket's upright is 14 to the
        // left, just inside the number column.
        const double cx = numW + 13;
        const double lx = cx - 14;
        QPainterPath path(QPointF(cx, t));
        path.lineTo(lx + r, t);
        path.quadTo(lx, t, lx, t + r);
        path.lineTo(lx, b - r);
        path.quadTo(lx, b, lx + r, b);
        path.lineTo(cx, b);
        const QColor connector = q(palette.Connector);
        g.setPen(QPen(connector, 2));
        g.setBrush(Qt::NoBrush);
        g.drawPath(path);
        g.setPen(Qt::NoPen);
        g.setBrush(connector);
        g.drawEllipse(QRectF(cx - 3, t - 3, 6, 6));
        g.drawEllipse(QRectF(cx - 3, b - 3, 6, 6));
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(connector, 1));
    }
}
