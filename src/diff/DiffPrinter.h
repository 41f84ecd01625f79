#pragma once

#include "diff/DiffRange.h"

#include <QByteArray>

class QPageLayout;
class QPainter;
class QPagedPaintDevice;

// Lays the rows out on pages: a plain, light rendering with the old and the new line number, a
// one-letter marker and the row's text wrapped to the page, in units of 1/72 inch. It follows
// neither the screen's appearance nor its scroll position, selection or folds' triangles.
class DiffPrinter {
public:
    // Half an inch, the paper margin of every PDF the program writes.
    static constexpr double Margin = 36;
    static constexpr double NumberWidth = 40;
    static constexpr double MarkerWidth = 15;
    static constexpr double FontSize = 9;
    static constexpr double MinimumRowHeight = 13;

    // Lays rows out on device, adding pages as they fill. The painter must be active on device.
    static void Layout(QPainter& g, QPagedPaintDevice& device, const DiffRangeList& rows);

    // The rows as a PDF document on the system's paper (PaperLayout), written in memory.
    static QByteArray PDF(const DiffRangeList& rows);
    // The same on a printer's page layout (a print into a file): its paper, orientation and margins.
    static QByteArray PDF(const DiffRangeList& rows, const QPageLayout& layout);
};
