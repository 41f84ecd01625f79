/*
 * Paints a rounded push button with an optional icon and caption, and turns pointer and key input
 * into Pressed. The setters store a value and ask for a repaint; onPaint then works out the whole
 * look from the fields. What a press does is left to the receivers of the signal.
 */
#include "controls/ColoredButton.h"

#include "controls/ThemeColors.h"
#include "suite/colours/TarveshColors.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

ColoredButton::ColoredButton(QWidget* parent) : TarveshUIControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

ColoredButton::~ColoredButton() = default;

void ColoredButton::setIcon(const QImage& icon) {
    mIcon = icon;
    update();
}

void ColoredButton::setState(bool state) {
    mState = state;
    update();
}

void ColoredButton::setText(const QString& text) {
    mText = text;
    update();
}

void ColoredButton::setTextColor(const std::optional<ColorGroup>& color) {
    mTextColor = color;
    update();
}

// Raises the signal from code, without looking at the enabled state or showing the button as held.
void ColoredButton::Press() {
    emit Pressed();
}

void ColoredButton::onPaint(QPainter& g) {
    using namespace TarveshColors;
    const double w = g.device()->width();
    const double h = g.device()->height();

    // The order decides: default goes before cancel, a background colour replaces either, and each
    // later state sets the alpha again, so a held button that is also on ends with 210 and a
    // disabled one with 100.
    Color c = SetAlphaChannel(ThemeColors::Text, 230);
    if (mDefault)
        c = SetAlphaChannel(Color(0x0073A839u), 180);
    else if (mCancel)
        c = SetAlphaChannel(Color(0x00C71C22u), 180);
    if (mBackgroundColor)
        c = mBackgroundColor->Value();
    if (mState)
        c = SetAlphaChannel(c, 175);
    if (isMouseDown)
        c = SetAlphaChannel(c, 210);
    if (!isEnabled())
        c = SetAlphaChannel(Darken(c, 90), 100);

    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(Qt::NoPen);
    g.setBrush(c.toQColor());
    // Corner arcs 15 wide and high.
    g.drawRoundedRect(QRectF(0, 0, w, h), 7.5, 7.5);
    g.restore();

    const QFontMetricsF metrics(g.font());
    const bool hasIcon = !mIcon.isNull();
    const double iconSize = hasIcon ? 16 : 0;
    const double textHeight = mText.isEmpty() ? 0 : metrics.height();
    const double contentHeight = qMax(iconSize, textHeight);
    const double gap = hasIcon && !mText.isEmpty() ? 2 : 0;
    const double textWidth = mText.isEmpty() ? 0 : metrics.horizontalAdvance(mText);
    // Capped at the button's width so that x never goes negative: at w = 80 a caption 50 wide
    // starts at 15, and one 100 wide starts at 0 instead of -10.
    const double contentWidth = qMin(w, iconSize + gap + textWidth);
    double x = (w - contentWidth) / 2;
    const double y = (h - contentHeight) / 2;

    if (hasIcon) {
        // Laid out as 16 by 16 whatever its size; drawn at its own size.
        g.drawImage(QPointF(x, y), mIcon);
        x += mIcon.deviceIndependentSize().width() + gap;
    }
    if (mText.isEmpty())
        return;
    g.setPen((mTextColor ? mTextColor->Value() : ThemeColors::Text).toQColor());
    // One line, never shortened: a caption wider than the button runs past its edge.
    g.drawText(QPointF(x, y + metrics.ascent()), mText);
}

bool ColoredButton::onPointerDown(const QPointF&) {
    // Only the held look changes here; Pressed comes from onPointerPress.
    if (!IsContextualClick()) {
        isMouseDown = true;
        update();
    }
    return false;
}

bool ColoredButton::onPointerUp(const QPointF&) {
    isMouseDown = false;
    update();
    return false;
}

void ColoredButton::onPointerPress(const QPointF&) {
    emit Pressed();
}

void ColoredButton::changeEvent(QEvent* event) {
    TarveshUIControl::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        // onPaint draws a disabled button differently, so the change has to be repainted.
        update();
        break;
    default:
        break;
    }
}

void ColoredButton::contextMenuEvent(QContextMenuEvent* event) {
    // Accepting keeps the event from going on to the parent widget; key releases and the wheel are
    // treated the same way below.
    event->accept();
}

void ColoredButton::enterEvent(QEnterEvent*) {
    isMouseOver = true;
    update();
}

void ColoredButton::leaveEvent(QEvent*) {
    isMouseOver = false;
    update();
}

void ColoredButton::keyPressEvent(QKeyEvent* event) {
    const int code = KeyCode(event);
    if (code == 32 || code == 13) {
        emit Pressed();
        event->accept();
        return;
    }
    // Other keys go on to the parent widget.
    event->ignore();
}

void ColoredButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void ColoredButton::wheelEvent(QWheelEvent* event) {
    event->accept();
}
