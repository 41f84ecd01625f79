#pragma once

#include "suite/colours/Color.h"
#include "suite/colours/TarveshColors.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <map>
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

// What a reader sees of text painted on a plain ground: the ground (the commonest colour), the ink
// (the colour that stands out from it most: the full-strength core of the glyphs, not their
// smoothed edges) and where the ink lies (every pixel at least a third of the way to that
// contrast).
struct InkOnGround {
    bool found = false;
    Color ground;
    Color ink;
    QRect inkBounds;

    static InkOnGround Of(const QImage& picture) {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        InkOnGround result;
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        if (counts.empty())
            return result;
        QRgb ground = counts.begin()->first;
        for (const auto& [colour, count] : counts)
            if (count > counts[ground])
                ground = colour;
        result.ground = Color::fromQColor(QColor(ground));
        double best = 1.0;
        for (const auto& [colour, count] : counts) {
            const double ratio = TarveshColors::ContrastRatio(Color::fromQColor(QColor(colour)), result.ground);
            if (ratio > best) {
                best = ratio;
                result.ink = Color::fromQColor(QColor(colour));
            }
        }
        if (best <= 1.0)
            return result;
        result.found = true;
        const double visible = 1.0 + (best - 1.0) / 3.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (TarveshColors::ContrastRatio(Color::fromQColor(QColor(image.pixel(x, y))), result.ground) >=
                    visible)
                    result.inkBounds |= QRect(x, y, 1, 1);
        return result;
    }
};
