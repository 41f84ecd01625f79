/*
 * Turns pointer events into moves of the bar along its short side and draws the bar from an image
 * held in device pixels. A press records where the bar was gripped, each drag step goes through
 * SplitH or SplitV and limitedStep to QWidget::move, and the release ends the drag and reports it.
 * On the paint side, handlePaint sizes picBuffer, Repaint picks the drawing method for the style,
 * and the result is scaled back to the widget's logical size. Both halves derive the bar's
 * direction from its current width and height, so resizing it can turn it.
 */
#include "suite/controls/TarveshSplitter.h"

#include "suite/colours/TarveshColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

QColor rgb(quint32 value) {
    // fromRgb ignores the alpha byte and gives an opaque colour, so the six-digit values used
    // below need no leading FF.
    return QColor::fromRgb(value);
}

// The styles draw on whole device pixels: no antialiasing, 1-pixel pens.
void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void line(QPainter& painter, const QColor& colour, double x1, double y1, double x2, double y2) {
    // The pictures keep a device pixel ratio of 1, so this pen stays one device pixel wide at any
    // scale; callers multiply positions by the scale themselves.
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

} // namespace

TarveshSplitter::TarveshSplitter(QWidget* parent) : TarveshSuite::BaseCanvas(parent) {
    // Without tracking, Qt sends move events only while a button is held, and onMouseMove could
    // not set the split cursor on hover.
    setMouseTracking(true);
}

void TarveshSplitter::setMinimumLeftTop(int value) {
    // The thickness is taken at the time of the call and the stored value is not adjusted by a
    // later resize, so give the bar its size first.
    const int t = thickness();
    if (value < t)
        value = t;
    mMinimumLeft = value;
}

void TarveshSplitter::setMinimumRightBottom(int value) {
    const int t = thickness();
    // For a bar 8 thick, 7 is stored as 16 while 8 stays 8.
    if (value < t)
        value = 2 * t;
    mMinimumRight = value;
}

void TarveshSplitter::setStyle(int value) {
    mStyle = value;
    isDirty = true;
    // This is Qt's immediate repaint of the widget, not Repaint, which fills picBuffer.
    repaint();
}

QWidget* TarveshSplitter::myParent() const {
    // Every Qt control that holds the bar is its parent widget, window and container alike; its
    // position is in that widget's coordinates.
    return parentWidget();
}

// --- pointer ---

void TarveshSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    mTracking = onMouseDown(p.x(), p.y());
}

void TarveshSplitter::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A drag needs both a press the bar claimed and the left button still down; any other move
    // just updates the cursor.
    if (mTracking && (event->buttons() & Qt::LeftButton))
        onMouseDrag(p.x(), p.y());
    else
        onMouseMove(p.x(), p.y());
}

void TarveshSplitter::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a claimed press is passed on, so onMouseUp runs only after an onMouseDown.
    if (event->button() != Qt::LeftButton || !mTracking) {
        event->ignore();
        return;
    }
    mTracking = false;
    const QPoint p = event->position().toPoint();
    onMouseUp(p.x(), p.y());
}

void TarveshSplitter::leaveEvent(QEvent*) {
    onMouseExit();
}

bool TarveshSplitter::onMouseDown(int x, int y) {
    isMouseDown = true;
    update();
    prevX = x;
    prevY = y;
    return true;
}

void TarveshSplitter::onMouseDrag(int x, int y) {
    // The press point is deliberately not advanced after a step: positions are relative to the
    // bar, which moves along with the pointer. Pressed at x 3 and dragged to 10, the bar moves 7
    // and the pointer is at 3 again. When a limit holds the bar back, the difference remains, so
    // the bar stays put until the pointer has come back to the grip point.
    const int dx = x - prevX;
    const int dy = y - prevY;
    if (dx == 0 && dy == 0)
        return;
    if (width() < height())
        SplitV(dx);
    else
        SplitH(dy);
    if (QWidget* parent = parentWidget())
        parent->repaint();
    emit Moving();
    // Set even when limitedStep allowed no movement, so dragging against a limit still ends in
    // Moved.
    HasMoved = true;
}

void TarveshSplitter::onMouseMove(int, int) {
    // A horizontal bar moves up and down, any other left and right.
    const Qt::CursorShape shape = height() < width() ? Qt::SplitVCursor : Qt::SplitHCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void TarveshSplitter::onMouseUp(int, int) {
    prevX = 0;
    prevY = 0;
    isMouseDown = false;
    update();
    if (HasMoved) {
        // Cleared before the signal, so a slot that causes further pointer handling does not find
        // the finished drag still marked.
        HasMoved = false;
        emit Moved();
    }
}

void TarveshSplitter::onMouseExit() {
    setCursor(Qt::ArrowCursor);
    emit MouseExit();
}

// --- moving ---

int TarveshSplitter::limitedStep(int nearEdge, int length, int room, int delta) const {
    // Without a parent both limits are 0: the bar stays at 0.
    if (!myParent())
        return -nearEdge;
    // The limits apply to the resulting position, not just to the step, so a bar left outside
    // them, for instance after the parent shrank, is pulled back at the next drag step.
    const int lower = mMinimumLeft;
    const int upper = room - mMinimumRight;
    // The lower limit holds the near edge, the upper one the far edge; the upper is applied last,
    // so it decides when the parent is too small for both.
    if (nearEdge + delta < lower)
        delta = lower - nearEdge;
    if (nearEdge + length + delta > upper)
        delta = upper - length - nearEdge;
    // With a room of 400, minimums of 100 and 120 and a bar 8 long at 200, a delta of 150 is cut
    // to 72: the far edge stops at 280. In a room of 150 the upper limit wins, and the near edge
    // ends at 22, below its minimum of 100.
    return delta;
}

void TarveshSplitter::SplitH(int delta) {
    // A missing parent's room of 0 is never used, since limitedStep returns early in that case.
    const int room = myParent() ? myParent()->height() : 0;
    move(x(), y() + limitedStep(y(), height(), room, delta));
}

void TarveshSplitter::SplitV(int delta) {
    const int room = myParent() ? myParent()->width() : 0;
    move(x() + limitedStep(x(), width(), room, delta), y());
}

// --- painting ---

void TarveshSplitter::handlePaint(QPainter& g, const QVector<QRect>&) {
    const double scale = devicePixelRatioF();
    // Truncated exactly as in newPicture, or the size comparisons below would fail. A width of 7
    // at scale 1.5 gives 10 pixels, which drawImage stretches over the 7 logical ones.
    const int w = int(width() * scale);
    const int h = int(height() * scale);
    if (picBuffer.isNull() || picBuffer.width() != w || picBuffer.height() != h || isDirty) {
        QImage buffer = newPicture();
        // A bar of no size has nothing to draw; the next paint tries again.
        if (buffer.isNull() || buffer.width() != w || buffer.height() != h)
            return;
        // Repaint paints into picBuffer as it stands, so the buffer must have its new size first.
        picBuffer = buffer;
        Repaint();
    }
    g.drawImage(QRectF(0, 0, width(), height()), picBuffer, QRectF(0, 0, w, h));
}

QImage TarveshSplitter::newPicture() const {
    const double scale = devicePixelRatioF();
    const int w = int(width() * scale);
    const int h = int(height() * scale);
    // handlePaint gives up on this null image before calling Repaint, which is why the drawing
    // methods can use their pictures without a test.
    if (w <= 0 || h <= 0)
        return {};
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

void TarveshSplitter::Repaint() {
    QImage picture;
    switch (mStyle) {
    case Plain:
        picture = DrawPlain();
        break;
    case OSX:
        picture = DrawOSX();
        break;
    case BlueOffice:
        picture = DrawBlueOffice();
        break;
    case Linux:
        picture = DrawLinux();
        break;
    default:
        break;
    }
    // The buffer takes the picture's transparency as well as its colours.
    picBuffer.fill(Qt::transparent);
    // A style outside the enum leaves the picture null and the buffer fully transparent.
    if (picture.isNull())
        return;
    QPainter painter(&picBuffer);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
}

void TarveshSplitter::DrawGradient(QPainter& g, QSize size, const QColor& colour1, const QColor& colour2,
                                   bool vertical) {
    const double e = vertical ? size.height() : size.width();
    if (e <= 0)
        return;
    for (int n = int(e); n >= 0; --n) {
        // t is the share of colour1: position 0 is pure colour2, and pure colour1 falls at e, one
        // past the last pixel. Over 8 pixels, reds of 200 and 230 give 215 at n = 4 and 203 at n =
        // 7, the last visible line.
        const double t = n / e;
        const double u = (e - n) / e;
        const QColor colour(int(colour2.red() * u + colour1.red() * t),
                            int(colour2.green() * u + colour1.green() * t),
                            int(colour2.blue() * u + colour1.blue() * t));
        if (vertical)
            line(g, colour, 0, n, size.width(), n);
        else
            line(g, colour, n, 0, n, size.height());
    }
}

void TarveshSplitter::drawGrip(QImage& picture, const QImage& grip) {
    // One pixel right of the centre; no such shift down.
    const double x = picture.width() / 2.0 - grip.width() / 2.0 + 1;
    // A 10 by 10 grip on an 8 by 200 picture lands at x 0, y 95, and its last two columns are cut
    // off.
    const double y = picture.height() / 2.0 - grip.height() / 2.0;
    QPainter painter(&picture);
    prepare(painter);
    painter.drawImage(QPointF(x, y), grip);
}

namespace {

// A grip picture: transparent except for the marks drawn on it.
QImage newGrip(int width, int height) {
    // A side truncated to 0 would give a null image, which QPainter cannot draw on.
    QImage grip(qMax(width, 1), qMax(height, 1), QImage::Format_ARGB32_Premultiplied);
    grip.fill(Qt::transparent);
    return grip;
}

// The six grip lines of the Plain and OSX styles, at 1, 4, 7 and 2, 5, 8 times the scale.
QImage sixLineGrip(double s, bool vertical, const QColor& first, const QColor& second) {
    const int size = int(10 * s);
    QImage grip = newGrip(size, size);
    QPainter painter(&grip);
    prepare(painter);
    for (int pass = 0; pass < 2; ++pass) {
        for (int k : {1, 4, 7}) {
            // The second pass lies one scaled pixel after the first, making three two-colour
            // pairs. At scale 2 the first colour is at 2, 8 and 14, the second at 4, 10 and 16, in
            // a grip of 20.
            const double at = (k + pass) * s;
            if (vertical)
                line(painter, pass == 0 ? first : second, at, 0, at, grip.height());
            else
                line(painter, pass == 0 ? first : second, 0, at, grip.width(), at);
        }
    }
    return grip;
}

} // namespace

QImage TarveshSplitter::DrawPlain() const {
    QImage picture = newPicture();
    picture.fill(rgb(0xE6E6E6));
    const double s = devicePixelRatioF();
    const bool vertical = isVertical();
    const QColor dark = TarveshColors::SystemAware::BevelDark().toQColor();
    const QColor light = TarveshColors::SystemAware::BevelLight().toQColor();
    drawGrip(picture, sixLineGrip(s, vertical, dark, light));

    // Its sides along the bar fall just outside the picture: only the ends show.
    QPainter painter(&picture);
    prepare(painter);
    // An outline reaches one pixel beyond the width given to drawRect. For a vertical bar 8 wide,
    // the sides fall on columns -1 and 8, outside columns 0 to 7.
    painter.setPen(QPen(dark, 1));
    painter.setBrush(Qt::NoBrush);
    const int w = picture.width();
    const int h = picture.height();
    if (vertical)
        painter.drawRect(-1, 0, w + 2 - 1, h - 1);
    else
        painter.drawRect(0, -1, w - 1, h + 2 - 1);
    return picture;
}

namespace {

// Called after drawGrip, so the edge lines stay whole where a wide grip reaches them. The light
// line sits one logical pixel in from the near edge: column 1 at scale 1, column 2 at scale 2.
void drawRaisedEdges(QImage& picture, double s, bool vertical) {
    QPainter painter(&picture);
    prepare(painter);
    const int w = picture.width();
    const int h = picture.height();
    if (vertical) {
        line(painter, rgb(0x727579), 0, 0, 0, h);
        line(painter, rgb(0x727579), w, 0, w, h);
        line(painter, rgb(0xEBEBEB), s, 0, s, h);
    } else {
        line(painter, rgb(0x727579), 0, 0, w, 0);
        line(painter, rgb(0x727579), 0, h, w, h);
        line(painter, rgb(0xEBEBEB), 0, s, w, s);
    }
}

} // namespace

// DrawGradient's flag names the direction in which the colours change, the opposite of the bar's
// own direction, hence the negation.
QImage TarveshSplitter::gradientPicture(quint32 colour1, quint32 colour2) const {
    QImage picture = newPicture();
    picture.fill(rgb(0xE6E6E6));
    QPainter painter(&picture);
    prepare(painter);
    // Across the bar, the second (lighter) colour at the left or top.
    DrawGradient(painter, picture.size(), rgb(colour1), rgb(colour2), !isVertical());
    return picture;
}

QImage TarveshSplitter::DrawOSX() const {
    QImage picture = gradientPicture(0x8F9191, 0xCACCCC);
    const double s = devicePixelRatioF();
    const bool vertical = isVertical();
    drawGrip(picture, sixLineGrip(s, vertical, Qt::black, Qt::white));
    drawRaisedEdges(picture, s, vertical);
    return picture;
}

QImage TarveshSplitter::DrawBlueOffice() const {
    // The pressed state is read while the picture is built, so the first pair shows only in a
    // picture made between onMouseDown and onMouseUp.
    QImage picture = isMouseDown ? gradientPicture(0xFFC277, 0xFFF3CA) : gradientPicture(0xC8D8ED, 0xE6EFF9);
    const double s = devicePixelRatioF();
    const bool vertical = isVertical();

    // Two black squares 2s apart, each with a white strip along its far side.
    QImage grip = vertical ? newGrip(int(3 * s), int(9 * s)) : newGrip(int(9 * s), int(3 * s));
    {
        QPainter painter(&grip);
        prepare(painter);
        if (vertical) {
            // The rectangles are wider than the grip, whose edge cuts them. At scale 1 the grip is
            // 3 by 9: black fills rows 0 to 2 and 5 to 7, then white covers column 2 in rows 1 to
            // 2 and 6 to 7. White must come second to show.
            painter.fillRect(QRectF(0, 0, 4 * s, 3 * s), Qt::black);
            painter.fillRect(QRectF(0, 5 * s, 4 * s, 3 * s), Qt::black);
            painter.fillRect(QRectF(2 * s, s, 2 * s, 2 * s), Qt::white);
            painter.fillRect(QRectF(2 * s, 6 * s, 2 * s, 2 * s), Qt::white);
        } else {
            painter.fillRect(QRectF(0, 0, 3 * s, 4 * s), Qt::black);
            painter.fillRect(QRectF(5 * s, 0, 3 * s, 4 * s), Qt::black);
            painter.fillRect(QRectF(s, 2 * s, 2 * s, 2 * s), Qt::white);
            painter.fillRect(QRectF(6 * s, 2 * s, 2 * s, 2 * s), Qt::white);
        }
    }
    drawGrip(picture, grip);
    drawRaisedEdges(picture, s, vertical);
    return picture;
}

QImage TarveshSplitter::DrawLinux() const {
    // Transparent but for the three grip lines.
    QImage picture = newPicture();
    picture.fill(Qt::transparent);
    const double s = devicePixelRatioF();
    const bool vertical = isVertical();
    const QColor dark = TarveshColors::SystemAware::BevelDark().toQColor();
    QImage grip = vertical ? newGrip(int(5 * s), int(14 * s)) : newGrip(int(14 * s), int(5 * s));
    {
        QPainter painter(&grip);
        prepare(painter);
        // At scale 2 the lines lie at 0, 4 and 8 in a grip 10 across, each still one device pixel
        // thick.
        for (int k : {0, 2, 4}) {
            if (vertical)
                line(painter, dark, k * s, 0, k * s, grip.height());
            else
                line(painter, dark, 0, k * s, grip.width(), k * s);
        }
    }
    drawGrip(picture, grip);
    return picture;
}
