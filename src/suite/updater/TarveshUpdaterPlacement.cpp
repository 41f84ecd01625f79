/*
 * Computes positions and sizes for the updater window without touching a window itself. Display
 * choice rests on the distance between centres, and both origin methods centre one size within an
 * area. AnimationStep keeps no state: the caller feeds each returned Frame into the next call
 * until Stop is set.
 */
#include "suite/updater/TarveshUpdaterPlacement.h"

#include <cmath>

namespace {
QRectF exact(const QRect& r) {
    return QRectF(r.x(), r.y(), r.width(), r.height());
}

bool holds(const QRect& area, const QRect& inner) {
    // The far edges are compared as x + width, since QRect::right() is one less for historical
    // reasons, and in 64 bits so that the sum cannot overflow.
    return inner.x() >= area.x() && inner.y() >= area.y() &&
           qint64(inner.x()) + inner.width() <= qint64(area.x()) + area.width() &&
           qint64(inner.y()) + inner.height() <= qint64(area.y()) + area.height();
}

int nearest(const QList<QRect>& available, const QRect& outer) {
    int chosen = -1;
    int best = 0;
    for (int i = 0; i < available.size(); ++i) {
        const int distance = TarveshUpdaterPlacement::CentreDistance(exact(available.at(i)), exact(outer));
        // The strict comparison keeps the earlier display on a tie; with an empty list the result
        // stays -1.
        if (chosen < 0 || distance < best) {
            chosen = i;
            best = distance;
        }
    }
    return chosen;
}
} // namespace

int TarveshUpdaterPlacement::CentreDistance(const QRectF& a, const QRectF& b) {
    const QPointF ca(a.x() + a.width() / 2, a.y() + a.height() / 2);
    const QPointF cb(b.x() + b.width() / 2, b.y() + b.height() / 2);
    // Centres (960, 540) and (500.5, 400) are 459.5 + 140 = 599.5 apart, which gives 599.
    return int(std::trunc(std::abs(ca.x() - cb.x()) + std::abs(ca.y() - cb.y())));
}

int TarveshUpdaterPlacement::NearestDisplay(const QList<QRect>& available, const QRect& outer) {
    return nearest(available, outer);
}

QPoint TarveshUpdaterPlacement::CentredContentOrigin(const QRect& available, const QSize& content) {
    // Dividing by 2.0 keeps the half pixel until the whole sum is truncated toward zero: width 801
    // on an area 1920 wide gives 559 when the area starts at 0, and -1360 when it starts at -1920.
    return QPoint(int(std::trunc(available.x() + (available.width() - content.width()) / 2.0)),
                  int(std::trunc(available.y() + (available.height() - content.height()) / 2.0)));
}

int TarveshUpdaterPlacement::DisplayToRecentre(const QList<QRect>& available, const QRect& outer) {
    // A window that one display shows whole stays where the user sees it.
    for (const QRect& area : available)
        if (holds(area, outer))
            return -1;
    return nearest(available, outer);
}

QPoint TarveshUpdaterPlacement::RecentredOuterOrigin(const QRect& available, const QSize& outer) {
    return QPoint(int(std::trunc(available.x() + (available.width() - outer.width()) / 2.0)),
                  int(std::trunc(available.y() + (available.height() - outer.height()) / 2.0)));
}

QRectF TarveshUpdaterPlacement::LogoRect(const QSizeF& canvas, const QSizeF& logo) {
    if (logo.width() <= 0 || logo.height() <= 0)
        return {};
    // The smaller ratio makes both sides fit: a 400 x 100 logo on a 200 x 100 canvas is scaled by
    // 0.5 to 200 x 50 and drawn at (0, 25).
    const double scale = std::min(canvas.width() / logo.width(), canvas.height() / logo.height());
    const double w = logo.width() * scale;
    const double h = logo.height() * scale;
    return QRectF((canvas.width() - w) / 2, (canvas.height() - h) / 2, w, h);
}

TarveshUpdaterPlacement::Frame TarveshUpdaterPlacement::AnimationStep(const Frame& now, double periodMs,
                                                                      bool canceled) {
    Frame next = now;
    // Cancelling jumps straight to the compact height; the other parts stay where the last tick
    // left them.
    if (now.ContentHeight <= CompactHeight || canceled) {
        next.ContentHeight = CompactHeight;
        next.Stop = true;
        return next;
    }
    // The speeds are pixels per millisecond: with a 10 ms period a height of 600 becomes 587.52,
    // cut to 587. A step may pass below CompactHeight, and the next call then sets exactly that
    // height.
    next.ContentHeight = int(std::trunc(now.ContentHeight - 1.248 * periodMs));
    next.PagesHeight = int(std::trunc(now.PagesHeight - 0.44 * periodMs));
    next.PagesTop = int(std::trunc(now.PagesTop - 0.36666666666666664 * periodMs));
    next.CancelLeft = int(std::trunc(now.CancelLeft - 0.4 * periodMs));
    return next;
}
