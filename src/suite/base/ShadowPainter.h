#pragma once

#include <QColor>
#include <QPointF>
#include <functional>

class QPainter;

// Drawing with a soft drop shadow, as the custom-drawn controls use it: what draw paints is drawn
// once in the shadow colour, blurred and offset, and then drawn itself on top.
class ShadowPainter {
public:
    // blur is the shadow's spread in device-independent pixels; 0 gives a hard shadow.
    static void Draw(QPainter& g, const QPointF& offset, double blur, const QColor& shadow,
                     const std::function<void(QPainter&)>& draw);
};
