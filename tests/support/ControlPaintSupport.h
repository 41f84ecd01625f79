#pragma once

#include "suite/colours/Color.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

// Painting checks: a control rendered over an opaque ground, and the colour a translucent fill
// gives over that ground.
namespace ControlPaint {

// The theme background the controls sit on, and the theme text colour.
inline const QColor Ground(0x03, 0x3C, 0x73);
inline const Color White(0x00F8F9FAu);

inline QImage Render(QWidget& widget, const QColor& ground) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// over composited onto an opaque under (source-over).
inline QColor Blend(const Color& over, const QColor& under) {
    const QColor o = over.toQColor();
    const double a = o.alphaF();
    return QColor(int(std::lround(o.red() * a + under.red() * (1 - a))),
                  int(std::lround(o.green() * a + under.green() * (1 - a))),
                  int(std::lround(o.blue() * a + under.blue() * (1 - a))));
}

inline ::testing::AssertionResult Near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

// Pixels inside rect within tolerance of colour.
inline int Count(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 2) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Near(image.pixelColor(x, y), colour, tolerance))
                ++n;
    return n;
}

} // namespace ControlPaint
