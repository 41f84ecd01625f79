#pragma once

#include "suite/svg/TarveshFontAwesome.h"
#include "suite/svg/TarveshSVGPelmore.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <cstdlib>
#include <optional>

// Draws an SVG text 1:1 into a transparent picture of the given size.
inline QImage renderSvg(const QString& svg, int width = 40, int height = 40) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter g(&image);
    TarveshSVGPelmore::DrawSVG(g, svg, 0, 0, width, height, 0, 0, width, height);
    return image;
}

// The same for the body of an svg root without size attributes.
inline QImage renderBody(const QString& body, int width = 40, int height = 40) {
    return renderSvg(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">") +
                         body + QStringLiteral("</svg>"),
                     width, height);
}

inline bool isTransparent(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha() == 0;
}

// Opaque (or nearly) and within a small distance of the colour.
inline bool hasColour(const QImage& image, int x, int y, const QColor& colour) {
    const QColor c = image.pixelColor(x, y);
    return c.alpha() >= 250 && std::abs(c.red() - colour.red()) <= 3 &&
           std::abs(c.green() - colour.green()) <= 3 && std::abs(c.blue() - colour.blue()) <= 3;
}

inline bool isBlack(const QImage& image, int x, int y) {
    return hasColour(image, x, y, Qt::black);
}

inline int paintedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                ++count;
    return count;
}

// The colours of a picture's opaque pixels; empty when it has none.
inline QSet<QRgb> inkOf(const QImage& icon) {
    QSet<QRgb> ink;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (const QColor c = icon.pixelColor(x, y); c.alpha() == 255)
                ink.insert(c.rgb());
    return ink;
}

// One icon asked of the icon set, and the picture it must give: its size and the one colour of its
// opaque pixels.
struct IconRequest {
    TarveshFontAwesome::IconTypes type;
    const char* name;
    std::optional<ColorGroup> colour;
    double width, height;
    QSize size;
    QRgb ink;
};
