#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>

// The updater window's geometry arithmetic: where it opens, where it moves while it shrinks, one
// step of the shrinking and where the logo is drawn. Plain values in, plain values out.
class TarveshUpdaterPlacement {
public:
    // The sum of the horizontal and vertical distances between the rectangles' centres, truncated.
    static int CentreDistance(const QRectF& a, const QRectF& b);
    // Index of the display whose available area's centre is nearest the window's outer bounds,
    // the lowest index on ties; -1 when there is no display.
    static int NearestDisplay(const QList<QRect>& available, const QRect& outer);
    // The content origin that centres a content area of that size on the display's available area.
    static QPoint CentredContentOrigin(const QRect& available, const QSize& content);
    // While the window shrinks: -1 when a display holds the window's outer bounds whole (edges
    // included) or there is no display, so it stays in place; else the nearest display.
    static int DisplayToRecentre(const QList<QRect>& available, const QRect& outer);
    // The outer origin that centres outer bounds of that size on a display's available area.
    static QPoint RecentredOuterOrigin(const QRect& available, const QSize& outer);

    // Where a logo of that size is drawn in a canvas: scaled to fit, proportions kept, centred.
    static QRectF LogoRect(const QSizeF& canvas, const QSizeF& logo);

    // The parts of the window the shrinking moves.
    struct Frame {
        int ContentHeight = 0;
        int PagesTop = 0;
        int PagesHeight = 0;
        int CancelLeft = 0;
        // Set on the tick that ends the animation: only the content height changed.
        bool Stop = false;
    };
    static constexpr int CompactHeight = 172;
    // One tick with the timer's period in milliseconds.
    static Frame AnimationStep(const Frame& now, double periodMs, bool canceled);
};
