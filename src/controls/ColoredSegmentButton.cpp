/*
 * Draws a row of equal segments and turns clicks and keys on them into Pressed signals. Each paint
 * writes a segment's rectangle into the item's bounds, and itemFromPoint reads these for presses,
 * clicks and tooltips, so nothing can be hit before the first paint. A pointer press and the arrow
 * keys move focusedItem, the mark that Return and Space act on. Selection stays with the owner,
 * who sets the item's State; the item then asks this control to repaint.
 */
#include "controls/ColoredSegmentButton.h"

#include "controls/ThemeColors.h"
#include "platform/RuntimeException.h"
#include "platform/SettingsLookup.h"
#include "platform/SettingsValues.h"
#include "suite/colours/TarveshColors.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ColoredSegmentButton::ColoredSegmentButton(QWidget* parent) : TarveshUIControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent leaves the
    // tooltip alone then, so none would ever be set.
    setMouseTracking(true);
}

ColoredSegmentButton::~ColoredSegmentButton() = default;

void ColoredSegmentButton::Add(const ColoredSegmentButtonItemPtr& item) {
    if (!item)
        throw NilObjectException(QStringLiteral("Cannot add a Nil segment."), 0);
    item->parent = this;
    items.push_back(item);
    update();
}

ColoredSegmentButtonItemPtr ColoredSegmentButton::itemFromPoint(const QPointF& point) const {
    for (const auto& item : items) {
        if (!item || !item->bounds)
            continue;
        const QRectF& r = *item->bounds;
        // Edges belong to the rectangle, so on a shared edge the left segment wins.
        if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() &&
            point.y() <= r.bottom())
            return item;
    }
    return nullptr;
}

ColoredSegmentButtonItemPtr ColoredSegmentButton::SegmentAt(int index) const {
    if (index < 0 || index > LastIndex())
        throw OutOfBoundsException(QStringLiteral("Segment index %1 is out of bounds.").arg(index), 0);
    return items[size_t(index)];
}

int ColoredSegmentButton::indexOf(const ColoredSegmentButtonItemPtr& item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item)
            return int(i);
    return -1;
}

// A start outside the row ends the loop before its first step, so callers may pass focusedItem +
// step unchecked. With segment 1 disabled in a row of three, going right from 0 starts at 1 and
// returns 2.
int ColoredSegmentButton::enabledFrom(int start, int step) const {
    for (int i = start; i >= 0 && i <= LastIndex(); i += step)
        if (items[size_t(i)] && items[size_t(i)]->Enabled())
            return i;
    return -1;
}

void ColoredSegmentButton::onPaint(QPainter& g) {
    using namespace TarveshColors;
    const int n = LastIndex();
    // An empty row gives n = -1, and the width below would be divided by zero.
    if (n < 0)
        return;
    const double H = g.device()->height();
    const double w = g.device()->width() / double(n + 1);

    for (int i = 0; i <= n; ++i) {
        const ColoredSegmentButtonItemPtr& item = items[size_t(i)];
        if (!item)
            break;
        QImage picture = BitmapForCaching(w, H, QPointF(), this);
        const QSizeF size = picture.deviceIndependentSize();
        const double pw = size.width();
        const double ph = size.height();
        {
            QPainter pg(&picture);
            pg.setRenderHint(QPainter::Antialiasing, true);
            pg.setPen(Qt::NoPen);
            pg.setFont(g.font());

            // The alpha here counts transparency, so 230 is faint, 175 for a selected segment is
            // the most solid and 210 for a held one lies between. The held value is set last and
            // so wins on a segment that is both.
            Color fill = SetAlphaChannel(ThemeColors::Text, 230);
            if (mBackgroundColor)
                fill = mBackgroundColor->Value();
            if (item->State())
                fill = SetAlphaChannel(fill, 175);
            if (item->isMouseDown)
                fill = SetAlphaChannel(fill, 210);

            // Corner arcs 15 wide and high; only the row's outer corners fall inside the picture.
            QPainterPath shape;
            // With pw = 100 the first shape runs from 0 to 115 and the last from -15 to 100, so
            // the picture's edge cuts off the rounding on the inner side.
            if (n == 0)
                shape.addRoundedRect(QRectF(0, 0, pw, ph), 7.5, 7.5);
            else if (i == 0)
                shape.addRoundedRect(QRectF(0, 0, pw + 15, ph), 7.5, 7.5);
            else if (i == n)
                shape.addRoundedRect(QRectF(-15, 0, pw + 15, ph), 7.5, 7.5);
            else
                shape.addRect(QRectF(0, 0, pw + 15, ph));

            // The accent goes under the fill and shows through its transparency; painted
            // afterwards it would cover the fill.
            if (hasKeyFocus && i == focusedItem)
                pg.fillPath(shape, SystemAware::Accent().toQColor());
            pg.fillPath(shape, fill.toQColor());

            if (!item->Icon().isNull()) {
                // An item that cannot be picked shows so, as its text does.
                const bool dimmed = !item->Enabled() || !isEnabled();
                if (dimmed)
                    pg.setOpacity(0.4);
                const QSizeF icon = item->Icon().deviceIndependentSize();
                pg.drawImage(QPointF((pw - icon.width()) / 2, (ph - icon.height()) / 2), item->Icon());
                // Back to full opacity, since a disabled caption is already darkened and would
                // otherwise fade twice.
                if (dimmed)
                    pg.setOpacity(1.0);
            }
            if (!item->Text().isEmpty()) {
                Color textColor = ThemeColors::Text;
                if (!item->Enabled() || !isEnabled())
                    textColor = Darken(textColor, 50);
                const QFontMetricsF metrics(pg.font());
                const double tw = metrics.horizontalAdvance(item->Text());
                const double th = metrics.height();
                pg.setPen(textColor.toQColor());
                // drawText takes the baseline: with ph = 30, a font height of 16 and an ascent of
                // 12 it lies at 12 + 7 = 19.
                pg.drawText(QPointF((pw - tw) / 2, metrics.ascent() + (ph - th) / 2), item->Text());
            }
        }
        // Kept in the control's coordinates, not the picture's: at a width of 300 with three
        // segments, segment 1 covers 100 to 200.
        item->bounds = QRectF(i * w, 0, w, H);
        g.drawImage(QPointF(i * w, 0), picture);
    }
}

void ColoredSegmentButton::keyPressEvent(QKeyEvent* event) {
    const int code = KeyCode(event);
    switch (code) {
    case 28:
    case 29: {
        // The mark moves to the nearest enabled segment that way and stays put when there is none.
        const int step = code == 28 ? -1 : 1;
        if (const int next = enabledFrom(focusedItem + step, step); next >= 0)
            focusedItem = next;
        update();
        event->accept();
        return;
    }
    case 13:
    case 32:
        if (focusedItem >= 0 && focusedItem <= LastIndex()) {
            // Handled either way; a disabled segment is never activated.
            const ColoredSegmentButtonItemPtr item = items[size_t(focusedItem)];
            if (item && item->Enabled())
                emit Pressed(focusedItem, item);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void ColoredSegmentButton::focusInEvent(QFocusEvent* event) {
    TarveshUIControl::focusInEvent(event);
    hasKeyFocus = true;
    // Picks a segment only while there is no mark; later the mark returns to where it was. If
    // every segment is disabled it rests on 0, where Return and Space raise nothing.
    if (focusedItem == -1 && LastIndex() >= 0) {
        const int first = enabledFrom(0, 1);
        focusedItem = first >= 0 ? first : 0;
    }
    update();
}

void ColoredSegmentButton::focusOutEvent(QFocusEvent* event) {
    TarveshUIControl::focusOutEvent(event);
    hasKeyFocus = false;
    update();
}

bool ColoredSegmentButton::onPointerDown(const QPointF& point) {
    // Focus comes first: focusInEvent may set the mark to the first enabled segment, and the
    // pressed one then replaces it.
    setFocus(Qt::MouseFocusReason);
    if (const ColoredSegmentButtonItemPtr item = itemFromPoint(point); item && item->Enabled()) {
        focusedItem = indexOf(item);
        item->isMouseDown = true;
        update();
    }
    return false;
}

bool ColoredSegmentButton::onPointerUp(const QPointF&) {
    // The release may come over another segment than the press, so the held look is cleared on all
    // of them.
    for (const auto& item : items)
        if (item)
            item->isMouseDown = false;
    update();
    return false;
}

void ColoredSegmentButton::onPointerPress(const QPointF& point) {
    if (const ColoredSegmentButtonItemPtr item = itemFromPoint(point); item && item->Enabled())
        emit Pressed(indexOf(item), item);
}

bool ColoredSegmentButton::onPointerDrag(const QPointF&) {
    return false;
}

void ColoredSegmentButton::onPointerDoublePress(const QPointF&) {}

void ColoredSegmentButton::onPointerLongPress(const QPointF&) {}

void ColoredSegmentButton::changeEvent(QEvent* event) {
    TarveshUIControl::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange)
        update();
}

void ColoredSegmentButton::mouseMoveEvent(QMouseEvent* event) {
    TarveshUIControl::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    const ColoredSegmentButtonItemPtr item = itemFromPoint(event->position());
    // Looked up on every move, so a change of the setting applies at once.
    SettingsLookup* settings = SettingsLookup::Current();
    // With no settings object the tooltip is shown; an empty string takes away one left by a
    // neighbouring segment.
    const bool show = item && !item->HelpText.isEmpty() && (!settings || SettingsValues::Tooltips(*settings));
    setToolTip(show ? item->HelpText : QString());
}

void ColoredSegmentButton::leaveEvent(QEvent* event) {
    TarveshUIControl::leaveEvent(event);
    setToolTip(QString());
}
