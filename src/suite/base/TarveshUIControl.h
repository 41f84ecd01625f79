#pragma once

#include "suite/base/BaseCanvas.h"
#include "suite/base/TarveshClock.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>

class Color;
class QKeyEvent;
class QMouseEvent;

// The suite's base for custom-drawn interactive controls: turns the mouse presses, drags and
// releases of the canvas into gestures and reports a change of its drawing size after a paint.
// Subclasses see presses only as gestures; entering, moving, leaving and the wheel reach them as
// plain Qt events. A subclass handles an event by overriding its on<Event> method; the defaults
// raise the signal, so an owner connects to the signals the subclass leaves alone.
//
// Timing comes from a TarveshClock (the system clock unless setClock gives another), which
// supplies both the microsecond clock and the deferred long-press call.
class TarveshUIControl : public TarveshSuite::BaseCanvas {
    Q_OBJECT

public:
    // Distances and times of gesture recognition.
    static constexpr double DragThreshold = 10.0;    // points, strictly more is a drag
    static constexpr double PressTime = 1000.0;      // ms from press-down to release
    static constexpr double DoublePressTime = 500.0; // ms from the previous press-down
    static constexpr int LongPressTime = 1000;       // ms held without release or drag

    explicit TarveshUIControl(QWidget* parent = nullptr);
    ~TarveshUIControl() override;

    // Replaces the clock; a pending long press is cancelled. nullptr restores the system clock.
    void setClock(std::shared_ptr<TarveshClock> clock);
    std::shared_ptr<TarveshClock> clock() const { return mClock; }

    // Whether the press in progress (or the last one) was a contextual click (right button).
    bool IsContextualClick() const { return mContextualClick; }

    // The press-down handling; true when the press was accepted (drag and release follow).
    bool MouseDown(const QPointF& p, Qt::MouseButton button = Qt::LeftButton);
    void MouseDrag(const QPointF& p);
    void MouseUp(const QPointF& p);

    // A picture for cached drawing at the scale of the window holding canvas, width and height
    // truncated to whole numbers; a null image when canvas is null. The point plays no part.
    static QImage BitmapForCaching(double width, double height, const QPointF& point, const QWidget* canvas);
    // The colour in the shape of source (its alpha as the mask); a null image for a null source.
    static QImage ColorizeImage(const QImage& source, const Color& color);
    // Fills the whole device of g with a two-stop linear gradient, top to bottom when vertical,
    // else left to right. The painter's state is kept.
    static void DrawGradient(QPainter& g, const Color& first, const Color& second, bool vertical);

    // The framework's character code of a key: its text's first character, with the arrows as
    // 28 (left), 29 (right), 30 (up), 31 (down), Return and Enter as 13; 0 when it has none.
    static int KeyCode(const QKeyEvent* event);

signals:
    void Paint(QPainter* g);
    void PointerDoublePress(QPointF point);
    // True refuses the gesture: no release, press or long press follows.
    bool PointerDown(QPointF point);
    // The result has no effect.
    bool PointerDrag(QPointF point);
    void PointerLongPress(QPointF point);
    void PointerPress(QPointF point);
    // True ends the release's processing: no press or double press.
    bool PointerUp(QPointF point);
    void Resized();

protected:
    void handleOpening() final;
    void handlePaint(QPainter& g, const QVector<QRect>& areas) final;

    virtual void onOpening();
    virtual void onPaint(QPainter& g);
    virtual void onPointerDoublePress(const QPointF& point);
    virtual bool onPointerDown(const QPointF& point);
    virtual bool onPointerDrag(const QPointF& point);
    virtual void onPointerLongPress(const QPointF& point);
    virtual void onPointerPress(const QPointF& point);
    virtual bool onPointerUp(const QPointF& point);
    virtual void onResized();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct GestureRecord {
        double downTime = 0;
        QPointF downPos;
        bool isDrag = false;
        std::optional<double> upTime;
        std::optional<QPointF> upPos;
    };

    void internal_LongPressDelegate();
    void internal_PressDelegate();
    void cancelLongPress();

    std::optional<QSizeF> lastSize;
    QPointF longPress_Position;
    std::optional<GestureRecord> pointerData;
    std::optional<GestureRecord> pointerLastData;

    std::shared_ptr<TarveshClock> mClock;
    std::optional<TarveshClock::CallId> mLongPressCall;
    // The Qt button whose press was accepted; its release ends the gesture.
    Qt::MouseButton mTrackedButton = Qt::NoButton;
    bool mContextualClick = false;
};
