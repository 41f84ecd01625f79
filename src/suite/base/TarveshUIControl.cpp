/*
 * Turns Qt mouse events into press, double-press, long-press and drag gestures, and supplies
 * image, gradient and key helpers. The Qt handlers track one accepted button and forward to
 * MouseDown, MouseDrag and MouseUp, which share the records of the current and the previous press.
 * A long press is a deferred clock call, armed at press-down and cancelled by a drag, a release, a
 * clock change or destruction. Gestures end in virtual methods whose defaults raise the signals.
 */
#include "suite/base/TarveshUIControl.h"

#include "suite/colours/Color.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

TarveshUIControl::TarveshUIControl(QWidget* parent)
    : TarveshSuite::BaseCanvas(parent), mClock(TarveshClock::System()) {}

TarveshUIControl::~TarveshUIControl() {
    // The deferred call captures this, so it must not outlive the control.
    cancelLongPress();
}

void TarveshUIControl::setClock(std::shared_ptr<TarveshClock> clock) {
    // The pending id belongs to the old clock and can only be cancelled there, so this precedes
    // the swap.
    cancelLongPress();
    mClock = clock ? std::move(clock) : TarveshClock::System();
}

void TarveshUIControl::handleOpening() {
    onOpening();
    lastSize = QSizeF(width(), height());
}

void TarveshUIControl::handlePaint(QPainter& g, const QVector<QRect>&) {
    onPaint(g);
    const QSizeF drawn(g.device()->width(), g.device()->height());
    // Compared after painting, so a subclass learns of a new size once a frame at that size is
    // drawn. Opening records the size too, so the first paint afterwards reports a resize only if
    // the size has changed since.
    if (!lastSize || *lastSize != drawn) {
        lastSize = drawn;
        onResized();
    }
}

void TarveshUIControl::onOpening() {
    emit Opening();
}

void TarveshUIControl::onPaint(QPainter& g) {
    emit Paint(&g);
}

void TarveshUIControl::onPointerDoublePress(const QPointF& point) {
    emit PointerDoublePress(point);
}

bool TarveshUIControl::onPointerDown(const QPointF& point) {
    // A signal returns the result of the slot called last, and false when nothing is connected, so
    // an unhandled press-down is accepted.
    return emit PointerDown(point);
}

bool TarveshUIControl::onPointerDrag(const QPointF& point) {
    return emit PointerDrag(point);
}

void TarveshUIControl::onPointerLongPress(const QPointF& point) {
    emit PointerLongPress(point);
}

void TarveshUIControl::onPointerPress(const QPointF& point) {
    emit PointerPress(point);
}

bool TarveshUIControl::onPointerUp(const QPointF& point) {
    return emit PointerUp(point);
}

void TarveshUIControl::onResized() {
    emit Resized();
}

bool TarveshUIControl::MouseDown(const QPointF& p, Qt::MouseButton button) {
    // Set before the handler runs, so that it can already ask IsContextualClick.
    mContextualClick = button == Qt::RightButton;
    if (onPointerDown(p))
        return false;

    pointerLastData = pointerData;
    pointerData = GestureRecord{mClock->Microseconds(), p, false, std::nullopt, std::nullopt};
    longPress_Position = p;
    cancelLongPress();
    mLongPressCall = mClock->CallLater(LongPressTime, [this] {
        // Cleared first, so a cancel made by the handler does not target the call already running.
        mLongPressCall.reset();
        internal_LongPressDelegate();
    });
    return true;
}

void TarveshUIControl::MouseDrag(const QPointF& p) {
    if (!pointerData)
        return;
    const QPointF delta = p - pointerData->downPos;
    // Distance is taken from the press-down point, not from the last move: (6, 8) away is exactly
    // 10 and no drag yet. Once set, isDrag stays set even if the pointer returns.
    if (!(std::hypot(delta.x(), delta.y()) > DragThreshold))
        return;
    cancelLongPress();
    pointerData->isDrag = true;
    onPointerDrag(p);
}

void TarveshUIControl::MouseUp(const QPointF& p) {
    cancelLongPress();
    if (onPointerUp(p))
        return;

    // Measured from the earlier press-down to this release. Downs at 0 and 200 ms with a release
    // at 300 ms make a double press; a release at 520 ms misses the 500 ms limit and counts as a
    // press that lasted 320 ms.
    if (pointerLastData && pointerData && !pointerData->isDrag &&
        (mClock->Microseconds() - pointerLastData->downTime) / 1000.0 < DoublePressTime) {
        onPointerDoublePress(p);
        return;
    }
    if (!pointerData)
        return;
    pointerData->upTime = mClock->Microseconds();
    // internal_PressDelegate reads this position, so it is recorded before that call.
    pointerData->upPos = p;
    if (pointerData->isDrag)
        return;
    if ((mClock->Microseconds() - pointerData->downTime) / 1000.0 < PressTime)
        internal_PressDelegate();
}

void TarveshUIControl::internal_LongPressDelegate() {
    onPointerLongPress(longPress_Position);
}

void TarveshUIControl::internal_PressDelegate() {
    onPointerPress(pointerData && pointerData->upPos ? *pointerData->upPos : QPointF());
}

void TarveshUIControl::cancelLongPress() {
    if (mLongPressCall) {
        mClock->CancelCallLater(*mLongPressCall);
        mLongPressCall.reset();
    }
}

void TarveshUIControl::mousePressEvent(QMouseEvent* event) {
    // One gesture at a time: other buttons pressed meanwhile are not new gestures.
    if (mTrackedButton != Qt::NoButton) {
        event->accept();
        return;
    }
    // A refused press leaves no tracked button, so its moves go to QWidget and its release is
    // accepted without reaching MouseUp.
    if (MouseDown(event->position(), event->button()))
        mTrackedButton = event->button();
    event->accept();
}

void TarveshUIControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second press of a quick pair as a double click; to the gestures it is
    // another press-down, and the timing decides whether it completes a double press.
    mousePressEvent(event);
}

void TarveshUIControl::mouseMoveEvent(QMouseEvent* event) {
    if (mTrackedButton != Qt::NoButton && (event->buttons() & mTrackedButton)) {
        MouseDrag(event->position());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TarveshUIControl::mouseReleaseEvent(QMouseEvent* event) {
    if (mTrackedButton == Qt::NoButton || event->button() != mTrackedButton) {
        event->accept();
        return;
    }
    // Cleared before MouseUp, so a press that arrives while a handler runs a nested event loop can
    // start a new gesture.
    mTrackedButton = Qt::NoButton;
    MouseUp(event->position());
    event->accept();
}

QImage TarveshUIControl::BitmapForCaching(double width, double height, const QPointF&,
                                          const QWidget* canvas) {
    if (!canvas)
        return QImage();
    const QWidget* window = canvas->window();
    const qreal scale = window ? window->devicePixelRatioF() : canvas->devicePixelRatioF();
    // Truncation comes before scaling: a width of 33.9 at scale 1.5 gives 33, then 49.5, rounded
    // up to 50 pixels. A zero or negative size gives a null image.
    const int w = int(width);
    const int h = int(height);
    QImage picture(QSize(qMax(0, int(std::ceil(w * scale))), qMax(0, int(std::ceil(h * scale)))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    return picture;
}

QImage TarveshUIControl::ColorizeImage(const QImage& source, const Color& color) {
    if (source.isNull())
        return QImage();
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());
    result.fill(Qt::transparent);
    QPainter g(&result);
    g.drawImage(QPointF(0, 0), source);
    // Keeps the source's coverage and replaces its colour.
    g.setCompositionMode(QPainter::CompositionMode_SourceIn);
    g.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color.toQColor());
    return result;
}

void TarveshUIControl::DrawGradient(QPainter& g, const Color& first, const Color& second, bool vertical) {
    g.save();
    const double w = g.device()->width();
    const double h = g.device()->height();
    QLinearGradient gradient(QPointF(0, 0), vertical ? QPointF(0, h) : QPointF(w, 0));
    gradient.setColorAt(0, first.toQColor());
    gradient.setColorAt(1, second.toQColor());
    g.fillRect(QRectF(0, 0, w, h), gradient);
    g.setBrush(Qt::NoBrush);
    g.restore();
}

int TarveshUIControl::KeyCode(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        return 28;
    case Qt::Key_Right:
        return 29;
    case Qt::Key_Up:
        return 30;
    case Qt::Key_Down:
        return 31;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    default:
        break;
    }
    // Reached by keys not mapped above: the letter a gives 97.
    const QString text = event->text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}
