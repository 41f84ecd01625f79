#pragma once

#include "diff/DiffPalette.h"
#include "diff/DiffRange.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>

class QPainter;

// Draws the difference view on screen: the loading panel, a message panel, and the rows with
// their gutter of line numbers and markers and the bracket joining a selected moved pair. It
// keeps nothing between paints; what the rest of the view needs (row height, row bounds, content
// size) comes back in the result and in the rows' Bounds.
class DiffPainter {
public:
    struct Rows {
        const DiffRangeList& Diffs;
        double ScrollX = 0;
        double ScrollY = 0;
        std::function<bool(qint64)> IsSelected;
        // Hunk number as decimal text -> expanded; may be null.
        const QHash<QString, bool>* ExpandedHunks = nullptr;
    };

    struct Measures {
        double LineHeight = 0;
        // The widest row text plus 32.
        double Widest = 0;
        double ContentHeight = 0;
        // Gutter width: the number column and the marker column.
        double Gutter = 0;
    };

    static constexpr double ScrollBarThickness = 14;

    // "Monaco" 11, or the system's fixed-pitch font at that size where it is not installed.
    static QFont Font();

    // The gutter marker of a row on screen and on the clipboard: "+", "-", "~", an arrow for
    // either half of a moved pair, a space for an unchanged row; empty for a folding row.
    static QString Marker(const DiffRange& row);

    // The panel shown while the rows are computed, with the progress (0 to 1) as a percentage.
    static void PaintLoading(QPainter& g, double width, double height, double progress,
                             const DiffPalette& palette);
    // The same panel carrying a message instead of progress.
    static void PaintMessage(QPainter& g, double width, double height, const QString& message,
                             const DiffPalette& palette);
    // Draws the rows over a background already cleared and gives every row its Bounds.
    static Measures PaintRows(QPainter& g, double width, double height, const Rows& rows,
                              const DiffPalette& palette);

private:
    static void paintConnectors(QPainter& g, double height, double top, double lh, double numW,
                                const Rows& rows, const DiffPalette& palette);
};
