#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

namespace ControlsTest {

// Sends a mouse event straight to widget, position in its own coordinates.
inline void Mouse(QWidget& widget, QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent event(type, p, widget.mapToGlobal(p), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}
inline void Press(QWidget& widget, QPointF p) {
    Mouse(widget, QEvent::MouseButtonPress, p);
}
inline void Drag(QWidget& widget, QPointF p) {
    Mouse(widget, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void Move(QWidget& widget, QPointF p) {
    Mouse(widget, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}
inline void Release(QWidget& widget, QPointF p) {
    Mouse(widget, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// The widget drawn alone on a transparent image of its size.
inline QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QRgb Rgb(quint32 value) {
    return 0xFF000000u | value;
}

// The smallest rectangle holding every pixel that matches; an empty one when none does.
inline QRect Bounds(const QImage& image, const std::function<bool(QRgb)>& match) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The opaque colour that most pixels have; 0 when no pixel is opaque.
inline QRgb MostCommonOpaque(const QImage& image) {
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

} // namespace ControlsTest
