#pragma once

#include "suite/base/BaseCanvas.h"

#include <QImage>
#include <QPointer>

class QPainter;

// A draggable bar. The user drags it inside its parent, between two minimum distances from the
// parent's edges; the bar moves only itself and its owner lays out the panes beside it on each
// Moving. A bar narrower than it is tall is vertical and moves left and right; every other bar,
// a square one included, moves up and down. It paints a picture of one of four styles from an
// off-screen buffer in device pixels.
class TarveshSplitter : public TarveshSuite::BaseCanvas {
    Q_OBJECT

public:
    enum Styles { Plain = 0, OSX = 1, BlueOffice = 2, Linux = 3 };

    explicit TarveshSplitter(QWidget* parent = nullptr);

    // The room kept between the parent's near edge (left of a vertical bar, top otherwise) and the
    // bar's near edge; never stored below the bar's thickness at the time of the assignment.
    int MinimumLeftTop() const { return mMinimumLeft; }
    void setMinimumLeftTop(int value);
    // The room kept between the bar's far edge and the parent's far edge; a value below the
    // thickness is stored as twice the thickness.
    int MinimumRightBottom() const { return mMinimumRight; }
    void setMinimumRightBottom(int value);
    // 0 Plain, 1 OSX, 2 BlueOffice, 3 Linux. Any value is stored; one outside that range draws an
    // empty bar.
    int Style() const { return mStyle; }
    void setStyle(int value);

signals:
    // A drag step moved the bar (or tried to: a limit may have held it back).
    void Moving();
    // The button came up after at least one drag step.
    void Moved();
    // The pointer left the bar.
    void MouseExit();

protected:
    void handlePaint(QPainter& g, const QVector<QRect>& areas) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isVertical() const { return width() < height(); }
    int thickness() const { return qMin(width(), height()); }
    QWidget* myParent() const;

    bool onMouseDown(int x, int y);
    void onMouseDrag(int x, int y);
    void onMouseMove(int x, int y);
    void onMouseUp(int x, int y);
    void onMouseExit();

    // The part of delta that keeps the bar (near edge and length along the axis) within the limits
    // of a parent room long.
    int limitedStep(int nearEdge, int length, int room, int delta) const;
    void SplitH(int delta);
    void SplitV(int delta);
    void Repaint();
    QImage newPicture() const;
    // A picture filled with the gradient of colour1 and colour2 across the bar.
    QImage gradientPicture(quint32 colour1, quint32 colour2) const;
    QImage DrawPlain() const;
    QImage DrawOSX() const;
    QImage DrawBlueOffice() const;
    QImage DrawLinux() const;
    static void DrawGradient(QPainter& g, QSize size, const QColor& colour1, const QColor& colour2,
                             bool vertical);
    static void drawGrip(QImage& picture, const QImage& grip);

    int mMinimumLeft = 0;
    int mMinimumRight = 0;
    int mStyle = 0;
    bool HasMoved = false;
    bool isMouseDown = false;
    bool isDirty = false;
    QImage picBuffer;
    int prevX = 0;
    int prevY = 0;
    // Whether the current press is one the bar claimed, so that moves are drags.
    bool mTracking = false;
};
