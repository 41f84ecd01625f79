/*
 * Fills a rounded rectangle and lays a border ring over its edge; the setters clamp negative sizes
 * to 0 and ask for a repaint.
 */
#include "controls/DesktopRectangle.h"

#include <QPainter>
#include <QPainterPath>

DesktopRectangle::DesktopRectangle(QWidget* parent) : QWidget(parent) {}

DesktopRectangle::~DesktopRectangle() = default;

void DesktopRectangle::setBorderColor(const ColorGroup& color) {
    mBorderColor = color;
    update();
}

void DesktopRectangle::setBorderThickness(int thickness) {
    mBorderThickness = qMax(0, thickness);
    update();
}

void DesktopRectangle::setCornerSize(double size) {
    mCornerSize = qMax(0.0, size);
    update();
}

void DesktopRectangle::setFillColor(const ColorGroup& color) {
    mFillColor = color;
    update();
}

void DesktopRectangle::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing, mCornerSize > 0);
    const QRectF outline = QRectF(rect());
    // CornerSize is a diameter: 20 gives a radius of 10.
    const double radius = mCornerSize / 2.0;
    QPainterPath outer;
    outer.addRoundedRect(outline, radius, radius);
    g.fillPath(outer, mFillColor.Value().toQColor());
    if (mBorderThickness <= 0)
        return;
    // The border lies inside the outline, so that neighbours never cover half of it.
    const double inset = mBorderThickness;
    // The inner radius shrinks with the border to keep the ring even: radius 10 and thickness 3
    // give 7, while thickness 12 would give -2 and is held at 0.
    QPainterPath inner;
    inner.addRoundedRect(outline.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                         qMax(0.0, radius - inset));
    g.fillPath(outer.subtracted(inner), mBorderColor.Value().toQColor());
}
