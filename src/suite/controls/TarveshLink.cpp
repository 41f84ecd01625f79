/*
 * Turns pointer events into two flags, isMouseOver and isMouseDown, and paints the link in a
 * colour chosen from them. A left press sets isMouseDown, and a release over the link clears it
 * and emits Pressed. The glow is a loop driven by the animator: each finished phase queues the
 * next from pulseComplete, and pulseProgress turns each step into pulseAmount, which handlePaint
 * uses as the blur. Switching the pulse off winds the loop down through mStopPending, so
 * startPulse may have to wait for the old run to finish.
 */
#include "suite/controls/TarveshLink.h"

#include "suite/base/ShadowPainter.h"
#include "suite/base/SuiteDrawing.h"
#include "suite/colours/TarveshColors.h"

#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace {
// pulseComplete tells the two phases apart by these names alone, so each needs its own.
const QString PulseIn = QStringLiteral("pulseIn");
const QString PulseOut = QStringLiteral("pulseOut");
constexpr double PulseLength = 750;
// The upper end of both phases: PulseIn runs 0 to 10 and PulseOut 10 to 0, so the glow has no jump
// where they meet.
constexpr double PulseMaximum = 10;
} // namespace

TarveshLink::TarveshLink(QWidget* parent) : TarveshSuite::BaseCanvas(parent) {
    // No background of its own: what lies behind shows through.
    setAutoFillBackground(false);
}

TarveshLink::~TarveshLink() = default;

// --- properties: each setter stores and asks for a deferred repaint ---

void TarveshLink::setAlignment(qint64 value) {
    mAlignment = value;
    update();
}

void TarveshLink::setBold(bool value) {
    mBold = value;
    update();
}

void TarveshLink::setFontName(const QString& value) {
    mFontName = value;
    update();
}

void TarveshLink::setFontSize(qint64 value) {
    mFontSize = value;
    update();
}

void TarveshLink::setIcon(const QImage& value) {
    mIcon = value;
    update();
}

void TarveshLink::setIconPosition(qint64 value) {
    mIconPosition = value;
    update();
}

void TarveshLink::setIconSize(qint64 value) {
    mIconSize = value;
    update();
}

void TarveshLink::setItalic(bool value) {
    mItalic = value;
    update();
}

void TarveshLink::setPadding(double value) {
    mPadding = value;
    update();
}

void TarveshLink::setText(const QString& value) {
    mText = value;
    update();
}

void TarveshLink::setTextColor(const std::optional<ColorGroup>& value) {
    mTextColor = value;
    update();
}

void TarveshLink::setTextColorDown(const std::optional<ColorGroup>& value) {
    mTextColorDown = value;
    update();
}

void TarveshLink::setTextColorHover(const std::optional<ColorGroup>& value) {
    mTextColorHover = value;
    update();
}

void TarveshLink::setType(Types value) {
    mType = value;
    update();
}

void TarveshLink::setUnderline(bool value) {
    mUnderline = value;
    update();
}

void TarveshLink::Press() {
    emit Pressed();
}

// --- pointer ---

bool TarveshLink::event(QEvent* event) {
    // Qt holds a double click back from a disabled widget; it still completes a press begun before.
    if (event->type() == QEvent::MouseButtonDblClick && !isEnabled()) {
        // Only the completing half runs here, not onMouseDown, so Pressed is emitted only if
        // isMouseDown was set while the link was still enabled.
        onDoublePressed();
        return true;
    }
    return TarveshSuite::BaseCanvas::event(event);
}

void TarveshLink::mousePressEvent(QMouseEvent* event) {
    // The button is tested first, so another button never reaches onMouseDown and cannot set
    // isMouseDown.
    if (event->button() == Qt::LeftButton && onMouseDown())
        event->accept();
    else
        event->ignore();
}

void TarveshLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    onMouseUp();
}

void TarveshLink::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt reports the second press of a quick pair as a double click: it is a press as well.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The order matters: onDoublePressed needs the flag onMouseDown sets. Pressed is thus emitted
    // on the second press itself, and the release that follows finds isMouseDown false and does
    // nothing. A quick pair of clicks over an enabled link emits Pressed twice, not three times.
    onMouseDown();
    onDoublePressed();
}

void TarveshLink::enterEvent(QEnterEvent*) {
    onMouseEnter();
}

void TarveshLink::leaveEvent(QEvent*) {
    onMouseExit();
}

void TarveshLink::dragLeaveEvent(QDragLeaveEvent*) {
    onDragExit();
}

void TarveshLink::contextMenuEvent(QContextMenuEvent* event) {
    // The link has no contextual menu.
    event->ignore();
}

// The result says whether the press was taken; mousePressEvent accepts or ignores the event by it.
bool TarveshLink::onMouseDown() {
    if (!isEnabled())
        return false;
    isMouseDown = true;
    update();
    return true;
}

void TarveshLink::onMouseUp() {
    // A release away from the link completes nothing and leaves it pressed.
    if (!isEnabled() || !isMouseDown || !isMouseOver)
        return;
    // Cleared before the signal, so a slot of Pressed sees the link already released.
    isMouseDown = false;
    update();
    emit Pressed();
}

// Unlike onMouseUp this does not ask for isEnabled, because event() calls it for a disabled link
// too.
void TarveshLink::onDoublePressed() {
    if (!isMouseDown || !isMouseOver)
        return;
    isMouseDown = false;
    update();
    emit Pressed();
}

void TarveshLink::onMouseEnter() {
    if (!isEnabled())
        return;
    setCursor(Qt::PointingHandCursor);
    isMouseOver = true;
    update();
    emit MouseEnter();
}

void TarveshLink::onMouseExit() {
    // A leave without a counted enter emits nothing, for instance one that follows onDragExit.
    if (!isEnabled() || !isMouseOver)
        return;
    setCursor(Qt::ArrowCursor);
    isMouseOver = false;
    update();
    emit MouseExit();
}

// Has no guard: hover ends and MouseExit is emitted whether or not the link is enabled or hovered.
void TarveshLink::onDragExit() {
    setCursor(Qt::ArrowCursor);
    isMouseOver = false;
    update();
    emit MouseExit();
}

// --- painting ---

QColor TarveshLink::drawingColor() const {
    Color d = TarveshColors::SystemAware::Accent();
    if (mTextColor)
        d = mTextColor->Value();
    // A press replaces the hover tint instead of adding to it. The disabled step below does add
    // up: a link disabled while pressed is darkened by 10 and then by 50.
    if (isMouseOver && !isMouseDown)
        d = TarveshColors::Lighten(d, 20);
    if (isMouseDown)
        d = TarveshColors::Darken(d, 10);
    if (!isEnabled())
        d = TarveshColors::Darken(d, 50);
    return d.toQColor();
}

void TarveshLink::handlePaint(QPainter& g, const QVector<QRect>&) {
    const QColor d = drawingColor();
    const QFont font = SuiteDrawing::Font(mFontName, double(float(mFontSize)), mBold, mItalic, mUnderline);
    const QFontMetricsF metrics(font, this);

    const double sw = width();
    const double sh = height();
    const double p = mPadding;
    const double s = double(mIconSize);
    const double lh = metrics.height();
    const double a = metrics.ascent();
    const double tw = metrics.horizontalAdvance(mText);
    double t = (sh - lh) / 2;
    // Text wider than the link is limited to the space between the paddings. With a width of 100
    // and padding 5, text of 120 gets 90, while text of 60 keeps 60 and starts at 20 when centred
    // or at 35 when aligned right.
    double aw = std::min(tw, sw - 2 * p);
    double x = 0;
    double iconLeft = 0;
    double iconTop = 0;

    const bool hasIcon = !mIcon.isNull();
    if (!hasIcon) {
        switch (mAlignment) {
        case 1:
            x = p;
            break;
        case 0:
        case 2:
            x = (sw - aw) / 2;
            break;
        case 3:
            x = sw - aw - p;
            break;
        default:
            x = 0;
            break;
        }
    } else {
        // At least as wide as the text, so the centred x of the Top layout never goes below 0.
        const double w1 = std::max({s, tw, sw});
        const double gap = mText.isEmpty() ? 0 : 2 * p;
        switch (mIconPosition) {
        case Left:
            iconLeft = p;
            iconTop = (sh - s) / 2;
            // One padding before the icon and one after it; the text also keeps one at its right.
            // With width 100, icon 16 and padding 5, the text starts at 26 and may take 69.
            x = s + 2 * p;
            aw = std::min(tw, sw - s - 3 * p);
            break;
        case Top:
            // Centred by the picture's own width; the block is centred as if gap taller.
            iconLeft = (w1 - mIcon.deviceIndependentSize().width()) / 2;
            iconTop = std::max((sh - (s + lh + p + gap)) / 2, p);
            x = (w1 - tw) / 2;
            aw = std::min(tw, w1);
            t = iconTop + s + p;
            break;
        case Right:
            iconLeft = sw - p - s;
            iconTop = (sh - s) / 2;
            // The text ends two paddings and the icon's width before the right edge: 100 - 10 - 16
            // - 60 puts text of 60 at x 14.
            x = sw - 2 * p - s - tw;
            aw = std::min(tw, sw - x);
            break;
        default:
            break;
        }
    }

    // The content is a callable because ShadowPainter is handed it as well. It sets hints, font
    // and pen on the painter it receives, which need not be g.
    const auto draw = [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (hasIcon)
            painter.drawImage(QRectF(iconLeft, iconTop, s, s), mIcon, QRectF(QPointF(0, 0), mIcon.size()));
        if (!mText.isEmpty()) {
            painter.setFont(font);
            painter.setPen(d);
            // The y is the line's top plus the ascent, raised by half of what lies below the
            // baseline. With t 23, ascent 11 and line height 14 it is 23 + 11 - 1.5 = 32.5.
            SuiteDrawing::DrawTextLine(painter, mText, x, t + a - (lh - a) / 2, aw);
        }
    };
    // The glow: a shadow of the link's own colour, offset 0, 0, blurred by the pulse.
    if (mIsPulsing && isEnabled())
        ShadowPainter::Draw(g, QPointF(0, 0), double(pulseAmount), d, draw);
    else
        draw(g);
}

// --- pulse ---

void TarveshLink::setAnimatorClock(TarveshAnimator::Clock clock) {
    mAnimatorClock = std::move(clock);
    if (animator)
        animator->setClock(mAnimatorClock);
}

void TarveshLink::setIsPulsing(bool value) {
    // Under reduced motion the call changes nothing, so IsPulsing stays false on a link that never
    // pulsed.
    if (TarveshColors::MacOS::IsReducedMotion())
        return;
    mIsPulsing = value;
    if (!value) {
        // An idle animator has nothing to stop; a stop asked of it would only linger and cut the
        // next pulse short.
        if (animator &&
            (animator->State() == TarveshAnimator::States::Playing || animator->OperationCount(false) > 0)) {
            animator->Stop();
            mStopPending = true;
        }
        pulseAmount = 0;
        return;
    }
    if (!animator) {
        // Made once and kept for later pulses, so the two signals below are connected a single
        // time; the link owns it as its parent.
        animator = new TarveshAnimator(this);
        if (mAnimatorClock)
            animator->setClock(mAnimatorClock);
        connect(animator, &TarveshAnimator::AnimationProgress, this,
                [this](TarveshAnimatorOperationPtr step, double percent, double current) {
                    pulseProgress(std::move(step), percent, current);
                });
        connect(animator, &TarveshAnimator::AnimationComplete, this,
                [this](TarveshAnimatorOperationPtr step) { pulseComplete(std::move(step)); });
    }
    // While a stop winds down, the pulse starts when it has (pulseComplete).
    if (!mStopPending)
        startPulse();
}

void TarveshLink::startPulse() {
    // Checked again here because the deferred call from pulseComplete may arrive after the pulse
    // was switched off. The count keeps a repeated switch-on from queuing a second loop beside the
    // first.
    if (!mIsPulsing || !animator || animator->OperationCount(false) > 0)
        return;
    pulseAmount = 0;
    queuePulse(PulseIn, 0, PulseMaximum);
}

// Needs an animator: startPulse checks for one, and pulseComplete is run by its signal.
void TarveshLink::queuePulse(const QString& name, double from, double to) {
    animator->AddAnimation(std::make_shared<TarveshAnimatorOperation>(name, from, to, PulseLength,
                                                                      TarveshAnimatorEasings::QuadIn));
    animator->Play();
}

void TarveshLink::pulseProgress(TarveshAnimatorOperationPtr, double, double value) {
    // The fraction is dropped, so 9.7 still gives 9 and the full 10 is reached only at the peak.
    pulseAmount = qint64(value);
    update();
}

void TarveshLink::pulseComplete(TarveshAnimatorOperationPtr step) {
    if (!step)
        return;
    const QString name = step->Name;
    if (name.compare(PulseIn, Qt::CaseInsensitive) == 0) {
        // Queued even while a stop is pending, since only the PulseOut branch clears mStopPending.
        queuePulse(PulseOut, PulseMaximum, 0);
    } else if (name.compare(PulseOut, Qt::CaseInsensitive) == 0) {
        if (mStopPending) {
            // This tick leaves the queue empty and so ends the stop; a pulse switched on meanwhile
            // starts right after it.
            mStopPending = false;
            if (mIsPulsing)
                QTimer::singleShot(0, this, [this] { startPulse(); });
        } else if (mIsPulsing) {
            // Closes the loop: in, out, in again, for as long as mIsPulsing holds.
            queuePulse(PulseIn, 0, PulseMaximum);
        }
    }
}
