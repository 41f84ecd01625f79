/*
 * Paints a caption bar with optional borders and a grip, and lets the user drag the grip to change
 * the bar's width. Painting stores the grip's rectangle, which the mouse handlers test through
 * onGrip. A press on it starts a drag, each horizontal move goes through SplitV and raises Moving,
 * and the release raises Moved once if there was any movement.
 */
#include "controls/SectionHeader.h"

#include "controls/ThemeColors.h"
#include "suite/base/ShadowPainter.h"
#include "suite/colours/TarveshColors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <limits>

SectionHeader::SectionHeader(QWidget* parent) : QWidget(parent) {
    // The split cursor over the grip depends on moves that arrive with no button held.
    setMouseTracking(true);
}

SectionHeader::~SectionHeader() = default;

void SectionHeader::setHasBottomBorder(bool value) {
    mHasBottomBorder = value;
    update();
}

void SectionHeader::setHasRightBorder(bool value) {
    mHasRightBorder = value;
    update();
}

void SectionHeader::setHasSplitter(bool value) {
    mHasSplitter = value;
    update();
}

void SectionHeader::setText(const QString& text) {
    mText = text;
    update();
}

void SectionHeader::paintEvent(QPaintEvent*) {
    QPainter g(this);
    const int W = width();
    const int H = height();

    Color drawingColor = TarveshColors::Desaturate(ThemeColors::Theme, 15);
    g.fillRect(QRect(0, 0, W, H), drawingColor.toQColor());

    if (mHasSplitter) {
        // Drawn at the screen's pixel density: at a ratio of 2 and H = 40 the image has 8 by 80
        // pixels but still measures 4 by 40.
        QImage grip(QSize(4, H) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        grip.setDevicePixelRatio(devicePixelRatioF());
        grip.fill(Qt::transparent);
        {
            QPainter pg(&grip);
            ShadowPainter::Draw(pg, QPointF(0, 0), 1, Qt::black, [H](QPainter& p) {
                // White, mostly transparent (alpha 200 of 255 is transparency).
                p.setPen(TarveshColors::SetAlphaChannel(Color(0x00FFFFFFu), 200).toQColor());
                p.drawLine(QLineF(1, H / 4.0, 1, H - H / 4.0));
                p.drawLine(QLineF(3, H / 4.0, 3, H - H / 4.0));
            });
        }
        g.drawImage(QPointF(W - 4 - 5, 0), grip);
        // The same place as the image: with W = 200 the grip runs from 191 to 195, 5 short of the
        // right edge.
        splitterBounds = QRectF(W - 9, 0, 4, H);
    }

    // The border shadow stays in force for the caption too.
    const bool borders = mHasRightBorder || mHasBottomBorder;
    const Color lineColor = TarveshColors::Saturate(drawingColor, 20);
    const QString caption = mText;
    const bool hasRight = mHasRightBorder;
    const bool hasBottom = mHasBottomBorder;
    const auto content = [&](QPainter& p) {
        const int penSize = 1;
        if (borders) {
            p.setPen(QPen(lineColor.toQColor(), penSize));
            if (hasRight)
                p.drawLine(QLineF(W - penSize - 1, 0, W - penSize - 1, H));
            if (hasBottom)
                p.drawLine(QLineF(0, H - penSize, W, H - penSize));
        }
        if (!caption.isEmpty()) {
            QFont font = p.font();
            font.setBold(true);
            p.setFont(font);
            const QFontMetricsF metrics(font);
            // 10 units stay free on both sides: at W = 200 a caption 250 wide is cut to 180 with
            // an ellipsis.
            const double maxWidth = qMin(double(W - 20), metrics.horizontalAdvance(caption));
            const double baseline = metrics.ascent() + (H - metrics.height()) / 2;
            p.setPen(ThemeColors::Text.toQColor());
            p.drawText(QPointF(10, baseline), metrics.elidedText(caption, Qt::ElideRight, maxWidth));
        }
    };
    if (borders)
        ShadowPainter::Draw(g, QPointF(-2, -2), 20, Qt::black, content);
    else
        content(g);
}

// splitterBounds is empty before the first paint with a splitter and keeps its last value when the
// splitter is switched off, so both are tested.
bool SectionHeader::onGrip(const QPointF& point) const {
    // Edges count as inside.
    return mHasSplitter && splitterBounds && point.x() >= splitterBounds->left() &&
           point.x() <= splitterBounds->right() && point.y() >= splitterBounds->top() &&
           point.y() <= splitterBounds->bottom();
}

void SectionHeader::mousePressEvent(QMouseEvent* event) {
    update();
    prevX = int(event->position().x());
    if (onGrip(event->position()))
        isDragging = true;
    event->accept();
}

void SectionHeader::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        setCursor(onGrip(event->position()) ? Qt::SplitHCursor : Qt::ArrowCursor);
        event->accept();
        return;
    }
    const int x = int(event->position().x());
    event->accept();
    if (!isDragging || x == prevX)
        return;
    SplitV(x - prevX);
    if (QWidget* parent = parentWidget())
        parent->repaint();
    emit Moving();
    HasMoved = true;
    // Each step measures from the last position, as the left edge stays put while the width
    // changes; 200 to 204 and then 207 gives 4 and 3.
    prevX = x;
}

void SectionHeader::mouseReleaseEvent(QMouseEvent* event) {
    prevX = 0;
    isDragging = false;
    update();
    event->accept();
    // Cleared before Moved is raised; a click that moved nothing raises no signal.
    if (HasMoved) {
        HasMoved = false;
        emit Moved();
    }
}

void SectionHeader::leaveEvent(QEvent*) {
    setCursor(Qt::ArrowCursor);
    emit MouseExit();
}

void SectionHeader::SplitV(int delta) {
    // The parent, window or panel, bounds the width; a header without one is bounded below only.
    const int lower = mSplitLeftMinimum;
    const QWidget* parent = parentWidget();
    // In a parent 400 wide with 120 kept for the right side, a header of 250 can grow by 30 at
    // most.
    const int upper = parent ? parent->width() - mSplitRightMinimum : std::numeric_limits<int>::max();
    // At width 150 and a minimum of 100, a delta of -80 becomes -50.
    if (width() + delta < lower)
        delta = lower - width();
    // The upper limit wins when the two contradict each other.
    if (width() + delta > upper)
        delta = upper - width();
    resize(width() + delta, height());
}
