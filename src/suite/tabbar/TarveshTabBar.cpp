/*
 * Runs a tab bar: it keeps the list of tabs, paints them as one strip, scrolls that strip, and
 * turns mouse, wheel, key and drag input into selection, closing and reordering. onPaint also does
 * the layout, filling in the tabs' bounds, totalWidth, drawingArea and the indicator rectangles,
 * and scrolling and hit tests work with what the last paint left. Strip coordinates become widget
 * coordinates by adding mscrollOffset, which setScrollOffset holds at zero or below, and the
 * drawing area's left edge. Signal handlers can veto a selection change made by the user, a close
 * or a reorder through the value they return.
 */
#include "suite/tabbar/TarveshTabBar.h"

#include "platform/PlainText.h"
#include "platform/RuntimeException.h"
#include "suite/base/ShadowPainter.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Edges included. An empty rectangle stands for an indicator that is not shown and holds nothing.
bool contains(const QRectF& rect, const QPointF& point) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    return rect.left() <= point.x() && point.x() <= rect.right() && rect.top() <= point.y() &&
           point.y() <= rect.bottom();
}

double horizontalCenter(const QRectF& rect) {
    return rect.left() + rect.width() / 2;
}

} // namespace

TarveshTabBar::TarveshTabBar(QWidget* parent) : TarveshUIControl(parent) {
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent passes on
    // only those with none held, so hovering would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

TarveshTabBar::~TarveshTabBar() = default;

// --- properties ---

bool TarveshTabBar::AcceptFocus() const {
    return focusPolicy() != Qt::NoFocus;
}

void TarveshTabBar::setAcceptFocus(bool value) {
    setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

// Sends no enter or exit signal; updateMouseState and onMouseExit do that around it.
void TarveshTabBar::setHoverItem(const TarveshTabBarItemPtr& value) {
    mhoverItem = value;
    Refresh(false);
}

void TarveshTabBar::setOverflowType(OverflowTypes value) {
    mOverflowType = value;
    Refresh(false);
}

int TarveshTabBar::SelectedIndex() const {
    // Looked up anew on each call, so it follows insertions and reordering. It is also -1 when the
    // selected tab is not in the list.
    return mSelectedItem ? IndexOf(mSelectedItem) : -1;
}

void TarveshTabBar::setSelectedIndex(int value) {
    // The first index asked for is remembered, so that onOpening can apply it once the tabs exist.
    // ItemAt gives null for an index without a tab, and the selection is then cleared.
    if (initialSelectedIndex == -1)
        initialSelectedIndex = value;
    setSelectedItem(ItemAt(value));
}

void TarveshTabBar::setSelectedItem(const TarveshTabBarItemPtr& value) {
    // Compared before the field is overwritten. The signal goes out last, so that handlers find
    // the new selection in place.
    const bool changed = value != mSelectedItem;
    mSelectedItem = value;
    mSelectedIndex = value ? IndexOf(value) : -1;
    // Done even when the selection stays the same, so selecting a half-hidden tab again brings it
    // into view.
    if (value)
        ScrollTo(value);
    Refresh(false);
    if (changed)
        emit SelectionChanged();
}

TarveshTabBarStylePtr TarveshTabBar::Style() const {
    // The style belongs to the renderer, so there is none until a renderer is set or onOpening
    // makes one.
    return mRenderer ? mRenderer->Style : nullptr;
}

void TarveshTabBar::setStyle(const TarveshTabBarStylePtr& value) {
    if (mRenderer)
        mRenderer->Style = value;
    Refresh(false);
}

// --- collection ---

void TarveshTabBar::Add(const TarveshTabBarItemPtr& item) {
    if (item) {
        items.push_back(item);
        item->mParent = this;
    }
    Refresh(false);
}

void TarveshTabBar::AddAt(int index, const TarveshTabBarItemPtr& item) {
    // Out-of-range places are pulled in: below 0 means the front, and with 3 tabs an index of 3 or
    // more means appending.
    if (index < 0)
        index = 0;
    if (index > LastIndex()) {
        Add(item);
        return;
    }
    if (item) {
        items.insert(items.begin() + index, item);
        item->mParent = this;
    }
    Refresh(false);
}

int TarveshTabBar::IndexOf(const TarveshTabBarItemPtr& item) const {
    const auto found = std::find(items.begin(), items.end(), item);
    // Tabs are compared by pointer; for a tab listed twice this is its first place.
    return found == items.end() ? -1 : int(found - items.begin());
}

TarveshTabBarItemPtr TarveshTabBar::ItemAt(int index) const {
    if (index < 0 || index > LastIndex())
        return nullptr;
    return items[size_t(index)];
}

void TarveshTabBar::Remove(const TarveshTabBarItemPtr& item) {
    // Null and tabs that are not in this bar are ignored.
    const int index = item ? IndexOf(item) : -1;
    if (index < 0)
        return;
    item->mParent = nullptr;
    items.erase(items.begin() + index);
    if (item == mhoverItem)
        mhoverItem = nullptr;
    // By way of setSelectedItem, so that listeners hear that the selection is gone.
    if (item == mSelectedItem)
        setSelectedItem(nullptr);
    Refresh(false);
}

void TarveshTabBar::RemoveAt(int index) {
    if (index < 0 || index > LastIndex())
        return;
    // This copy keeps the tab alive after it leaves the list, for the comparisons below.
    const TarveshTabBarItemPtr item = items[size_t(index)];
    item->mParent = nullptr;
    items.erase(items.begin() + index);
    if (item == mhoverItem)
        mhoverItem = nullptr;
    if (item == mSelectedItem)
        mSelectedItem = nullptr;
    Refresh(false);
}

void TarveshTabBar::RemoveAll() {
    // From the back, so that the indices still to come stay valid.
    for (int i = LastIndex(); i >= 0; --i)
        RemoveAt(i);
    mhoverItem = nullptr;
    setSelectedItem(nullptr);
}

// --- scrolling ---

void TarveshTabBar::setScrollOffset(int value) {
    // The limits depend on the width of the drawing area, which only a paint settles.
    if (!drawingArea)
        return;
    // With an area of 300 and tabs totalling 500 the limit is -200, so -250 becomes -200. When all
    // tabs fit, the limit is positive and value is raised to it; the test for values above 0 must
    // therefore come second, to bring it back to 0.
    const double limit = drawingArea->width() - totalWidth;
    if (limit > value)
        value = int(limit);
    if (value > 0)
        value = 0;
    mscrollOffset = value;
    Refresh(false);
}

void TarveshTabBar::ScrollTo(const TarveshTabBarItemPtr& target) {
    // A copy: the argument may be the parked field that is cleared below.
    const TarveshTabBarItemPtr item = target;
    if (!item)
        return;
    // Without a placed strip there is no visible window yet: the next paint that places one
    // carries the scroll out, as for a tab not laid out.
    if (!item->bounds || !drawingArea) {
        scrollToWhenBounded = item;
        return;
    }
    scrollToWhenBounded = nullptr;
    const QRectF bounds = *item->bounds;
    // The visible window in strip coordinates: offset -100 and an area of 300 show 100 to 400. A
    // tab ending at 450 then gives offset 300 - 450 = -150, which puts its right edge at the edge
    // of the area.
    const double left = -mscrollOffset;
    const double right = left + drawingArea->width();
    if (bounds.right() > right)
        setScrollOffset(int(drawingArea->width() - bounds.right()));
    else if (bounds.left() < left)
        setScrollOffset(int(-bounds.left()));
}

// --- iteration ---

bool TarveshTabBar::MoveNext() {
    // An index of -1 means no iteration is running. Falling back to it at the end lets the next
    // loop start afresh, while a loop left early goes on from where it stopped.
    ++iterationIndex;
    if (iterationIndex > LastIndex()) {
        iterationIndex = -1;
        return false;
    }
    return true;
}

TarveshTabBarItemPtr TarveshTabBar::Value() const {
    if (iterationIndex == -1)
        throw OutOfBoundsException(QStringLiteral("The tab bar is not iterating."));
    return ItemAt(iterationIndex);
}

// --- opening ---

void TarveshTabBar::onOpening() {
    // A renderer set before opening is kept.
    if (!mRenderer)
        mRenderer = std::make_shared<TarveshTabBarRenderer>();
    if (!mInitialValue.isEmpty()) {
        QString text = mInitialValue;
        // One tab per line, and an empty line makes a tab too. The two-character line end has to
        // be replaced first; otherwise each would count as two breaks and add an empty tab.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : text.split(QLatin1Char('\n')))
            Add(std::make_shared<TarveshTabBarItem>(line.trimmed(), QImage()));
    }
    // A bar that opens inside a window that is already active takes input at once.
    isActivated = isActiveWindow();
    // Handlers may add tabs or select one here; the remembered index is applied only if nothing is
    // selected afterwards.
    emit Opening();
    if (SelectedIndex() == -1)
        setSelectedIndex(initialSelectedIndex);
}

bool TarveshTabBar::verifyChange(const TarveshTabBarItemPtr& item) {
    // A handler that returns true cancels the change. With no handler connected the result is
    // false and the change goes ahead.
    return !emit CancelSelectionChange(item);
}

void TarveshTabBar::Refresh(bool immediately) {
    // repaint paints before it returns; update only queues a paint, and several such requests are
    // merged into one.
    if (immediately)
        repaint();
    else
        update();
}

void TarveshTabBar::onResized() {
    Refresh(false);
}

// --- painting ---

void TarveshTabBar::onPaint(QPainter& g) {
    // Kept for the comparison at the end, which detects a drawing area that has moved. The layout
    // is rebuilt from nothing, so an early return leaves drawingArea empty, and setScrollOffset
    // and ScrollTo then hold back.
    const std::optional<QRectF> previousArea = drawingArea;
    totalWidth = 0;
    boundsScrollLeft = QRectF(0, 0, 0, 0);
    boundsScrollRight = QRectF(0, 0, 0, 0);
    drawingArea.reset();

    if (const TarveshTabBarStylePtr style = Style(); style && style->IsSystemAdaptive)
        style->loadSystemValues();
    // The renderer may be replaced by what it calls; this pass keeps the one it started with.
    const std::shared_ptr<TarveshTabBarRenderer> renderer = mRenderer;
    if (!renderer)
        return;
    // Saving and restoring keeps the renderer's changes to the painter from affecting what is
    // drawn next.
    g.save();
    renderer->PaintBackground(this, g);
    g.restore();
    if (items.empty())
        return;

    const int last = LastIndex();
    // The length is tested again at each step and the tab is held by a copy, so the loop stays
    // within the list even if a call to the renderer shortens it.
    for (int i = 0; i <= last && i <= LastIndex(); ++i) {
        const TarveshTabBarItemPtr item = items[size_t(i)];
        if (const TarveshTabBarStylePtr own = item->Style(); own && own->IsSystemAdaptive)
            own->loadSystemValues();
        item->image = renderer->PaintItem(this, item);
        // A tab without a picture gets no place, and the next one takes its position.
        if (item->image.isNull()) {
            item->bounds.reset();
            continue;
        }
        // The renderer is offered the right end of the previous tab and may answer with another
        // position. totalWidth follows the tab's actual right edge, so gaps and overlaps are
        // counted.
        const QPointF offsets = renderer->CalculateTabOffsets(QPointF(totalWidth, 0), this, item, i);
        item->bounds = QRectF(offsets, item->image.deviceIndependentSize());
        totalWidth = item->bounds->right();
    }

    const QImage strip = drawItems();
    if (strip.isNull())
        return;

    const QSizeF size = TarveshTabBarRenderer::GraphicsSize(g);
    const double W = size.width();
    const double H = size.height();
    QImage left;
    QImage right;
    if (strip.deviceIndependentSize().width() > W) {
        // With W = 300, tabs totalling 500 and offset -50, both are needed, since the strip ends
        // at 450. At offset -200 it ends at 300 and only the left one remains.
        const bool leftNeeded = mscrollOffset < 0;
        const bool rightNeeded = mscrollOffset + totalWidth > W;
        // Stores the picture and reports whether there is one. Standing after && below, it runs
        // only for an indicator that is needed.
        const auto paintLeft = [&] {
            left = renderer->PaintOverflowLeft(this, hoverOverflowLeft, downOverflowLeft);
            return !left.isNull();
        };
        const auto paintRight = [&] {
            right = renderer->PaintOverflowRight(this, hoverOverflowRight, downOverflowRight);
            return !right.isNull();
        };
        const auto sizeOf = [](const QImage& picture) { return picture.deviceIndependentSize(); };
        // In the arrow layouts an indicator the renderer gives no picture for takes no room, like
        // one that is not needed.
        switch (mOverflowType) {
        // The indicators lie over the tabs here, so the drawing area keeps the full width.
        case Fade:
            if (leftNeeded && paintLeft())
                boundsScrollLeft = QRectF(QPointF(0, 0), sizeOf(left));
            if (rightNeeded && paintRight())
                boundsScrollRight = QRectF(QPointF(W - sizeOf(right).width(), 0), sizeOf(right));
            drawingArea = QRectF(0, 0, W, H);
            break;
        case ArrowsRight: {
            // Filled from the right edge inwards. With W = 300 and two arrows 20 wide, the right
            // one starts at 280, the left one at 260, and the tabs get 0 to 260.
            double x = W;
            if (rightNeeded && paintRight()) {
                x -= sizeOf(right).width();
                boundsScrollRight = QRectF(QPointF(x, 0), sizeOf(right));
            }
            if (leftNeeded && paintLeft()) {
                x -= sizeOf(left).width();
                boundsScrollLeft = QRectF(QPointF(x, 0), sizeOf(left));
            } else {
                // An empty rectangle at x still marks where the tabs must end, since the area
                // below is measured from it.
                boundsScrollLeft = QRectF(x, 0, 0, 0);
            }
            drawingArea = QRectF(0, 0, boundsScrollLeft->left(), H);
            break;
        }
        case ArrowsLeft: {
            // Both arrows stand on the left: with arrows 20 wide the left one starts at 0, the
            // right one at 20, and the tabs begin at 40.
            double x = 0;
            if (leftNeeded && paintLeft()) {
                boundsScrollLeft = QRectF(QPointF(0, 0), sizeOf(left));
                x = sizeOf(left).width();
            }
            if (rightNeeded && paintRight())
                boundsScrollRight = QRectF(QPointF(x, 0), sizeOf(right));
            else
                boundsScrollRight = QRectF(x, 0, 0, 0);
            drawingArea = QRectF(boundsScrollRight->right(), 0, W - boundsScrollRight->right(), H);
            break;
        }
        case ArrowsSplit:
            if (leftNeeded && paintLeft())
                boundsScrollLeft = QRectF(QPointF(0, 0), sizeOf(left));
            if (rightNeeded && paintRight())
                boundsScrollRight = QRectF(QPointF(W - sizeOf(right).width(), 0), sizeOf(right));
            else
                boundsScrollRight = QRectF(W, 0, 0, 0);
            // One arrow at each end: with W = 300 and arrows 20 wide, the tabs get 260, starting
            // at 20.
            drawingArea = QRectF(boundsScrollLeft->right(), 0,
                                 W - boundsScrollLeft->width() - boundsScrollRight->width(), H);
            break;
        // Any other value leaves drawingArea empty: no tabs are drawn, but the border still is.
        default:
            break;
        }
    } else {
        drawingArea = QRectF(0, 0, W, H);
    }

    if (drawingArea) {
        const QRectF area = *drawingArea;
        const double scale = ScaleFactor();
        // The source rectangle counts the strip's device pixels, hence the scale: at scale 2 an
        // offset of -50 starts reading at pixel 100.
        g.drawImage(area, strip,
                    QRectF(-mscrollOffset * scale, 0, area.width() * scale, area.height() * scale));

        // While dragStart is set, updateMouseState does not let the hover follow the pointer to
        // other tabs, so the hovered tab is the one being dragged.
        if (dragStart && mhoverItem) {
            const TarveshTabBarItemPtr dragged = mhoverItem;
            const QImage drop = renderer->PaintDropIndicator(this);
            const QPointF offsets =
                renderer->CalculateTabOffsets(QPointF(0, 0), this, dragged, IndexOf(dragged));
            if (!dragged->image.isNull()) {
                g.save();
                g.setOpacity(0.75);
                g.drawImage(QPointF(dragPosition, offsets.y()), dragged->image);
                g.restore();
            }
            // Handlers are asked only when the target has changed since the last paint; repaints
            // over the same target reuse the answer.
            bool disallowed = lastDragDisallowResult;
            if (dragOverItem != lastDragOverItem)
                disallowed = emit DisallowReorder(dragged, dragOverItem);
            lastDragOverItem = dragOverItem;
            lastDragDisallowResult = disallowed;
            if (!disallowed && !drop.isNull() && !items.empty()) {
                const double dropWidth = drop.deviceIndependentSize().width();
                const TarveshTabBarItemPtr first = items.front();
                const TarveshTabBarItemPtr lastItem = items.back();
                std::optional<QPointF> point;
                // The marker goes on the left edge of the target tab. Without a target it goes
                // before the first tab if the preview lies left of it, and otherwise after the
                // last one.
                if (dragOverItem) {
                    // A target that has no place in the strip gets no marker.
                    if (dragOverItem->bounds)
                        point = QPointF(area.left() + dragOverItem->bounds->left() - dropWidth / 2, 0);
                } else if (first->bounds && first->bounds->left() > dragPosition) {
                    point = QPointF(area.left() + first->bounds->left() - dropWidth / 2, 0);
                } else if (lastItem->bounds) {
                    point = QPointF(area.left() + lastItem->bounds->right(), 0);
                }
                if (point) {
                    // The renderer gets the point without the scroll offset and may move it or
                    // return nothing, which hides the marker. The scroll is added to its answer.
                    if (const auto at = renderer->CalculateDropIndicatorOffsets(*point, this))
                        g.drawImage(QPointF(at->x() + mscrollOffset, at->y()), drop);
                }
            }
        }

        // Drawn after the strip so that faded edges cover the tabs.
        if (!left.isNull() && boundsScrollLeft)
            g.drawImage(*boundsScrollLeft, left);
        if (!right.isNull() && boundsScrollRight)
            g.drawImage(*boundsScrollRight, right);
        // Without rectangles, updateMouseState finds no indicator, and the pointer reaches the
        // tabs beneath the fade.
        if (mOverflowType == Fade) {
            boundsScrollLeft.reset();
            boundsScrollRight.reset();
        }
    }

    if (!isEnabled()) {
        g.save();
        renderer->PaintDisabledLayer(this, g);
        g.restore();
    }
    g.save();
    renderer->PaintBorder(this, g);
    g.restore();

    if (!drawingArea)
        return;
    // A changed centre means a resize or an arrow that came or went, so the scroll offset may no
    // longer fit. It is corrected after this paint, and the guarded pointer covers a bar destroyed
    // in the meantime. A parked ScrollTo waits for a paint in which the area stays put.
    if (previousArea && horizontalCenter(*drawingArea) != horizontalCenter(*previousArea)) {
        const QPointer<TarveshTabBar> self(this);
        clock()->CallLater(10, [self] {
            if (self)
                self->delayedRefresh();
        });
    } else if (scrollToWhenBounded) {
        ScrollTo(scrollToWhenBounded);
    }
}

void TarveshTabBar::drawTab(QPainter& strip, const TarveshTabBarItem& item,
                            const std::optional<TarveshTabBarRenderer::ShadowBrush>& shadow) {
    // Callers must have checked that the tab has bounds.
    const QRectF bounds = *item.bounds;
    if (!shadow) {
        strip.drawImage(bounds.topLeft(), item.image);
        return;
    }
    // The shadow is made on a picture just large enough for the tab and its blur, not the strip.
    const double pad =
        std::ceil(shadow->Blur + std::max(std::abs(shadow->OffsetX), std::abs(shadow->OffsetY))) + 1;
    const double scale = item.image.devicePixelRatio();
    const QSizeF size = item.image.deviceIndependentSize();
    // A blur of 4 with offsets 1 and 2 gives pad = 4 + 2 + 1 = 7, so a tab of 50 by 20 gets a
    // layer of 64 by 34, or 128 by 68 pixels at scale 2.
    QImage layer(QSize(int(std::ceil((size.width() + 2 * pad) * scale)),
                       int(std::ceil((size.height() + 2 * pad) * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        ShadowPainter::Draw(p, QPointF(shadow->OffsetX, shadow->OffsetY), shadow->Blur,
                            shadow->ShadowColor.toQColor(),
                            [&](QPainter& q) { q.drawImage(QPointF(pad, pad), item.image); });
    }
    // Stepping back by pad puts the tab itself exactly on its bounds, with the shadow spilling
    // over around it.
    strip.drawImage(bounds.topLeft() - QPointF(pad, pad), layer);
}

QImage TarveshTabBar::drawItems() {
    // A QImage without size cannot be painted on; the null picture tells onPaint to stop.
    if (totalWidth <= 0 || height() <= 0)
        return QImage();
    QImage strip = TarveshTabBarRenderer::NewPicture(this, int(totalWidth), height());
    QPainter sg(&strip);
    sg.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const std::optional<TarveshTabBarRenderer::ShadowBrush> shadow = mRenderer->ItemShadowBrush();

    // An item listed twice shares one set of rectangles; it is moved into the strip once.
    QSet<const TarveshTabBarItem*> moved;
    for (const TarveshTabBarItemPtr& item : items) {
        if (item->image.isNull() || !item->bounds)
            continue;
        if (item->HasCloseButton() && item->closeBounds && !moved.contains(item.get())) {
            // The button's rectangle is taken as relative to its tab: a left edge of 40 in a tab
            // at 120 becomes 160, the strip coordinate that hoverCloseButton tests.
            item->closeBounds->moveLeft(item->closeBounds->left() + item->bounds->left());
            moved.insert(item.get());
        }
        // These two are held back and drawn after the loop, so that their neighbours cannot cover
        // them.
        if (item != mhoverItem && item != mSelectedItem)
            drawTab(sg, *item, shadow);
    }
    // The selected tab and then the hovered one lie on top; a tab outside the list is shown nowhere.
    for (const TarveshTabBarItemPtr& top : {mSelectedItem, mhoverItem}) {
        if (holds(top) && !top->image.isNull() && top->bounds)
            drawTab(sg, *top, shadow);
    }
    return strip;
}

void TarveshTabBar::delayedRefresh() {
    // Setting the offset to its own value runs it through the limits again, now with the new area
    // and total width.
    setScrollOffset(mscrollOffset);
    Refresh(true);
}

// --- input: platform events ---

bool TarveshTabBar::event(QEvent* event) {
    // Qt hands the window's activation down to every visible child.
    if (event->type() == QEvent::WindowActivate)
        onActivated();
    else if (event->type() == QEvent::WindowDeactivate)
        onDeactivated();
    return TarveshUIControl::event(event);
}

void TarveshTabBar::contextMenuEvent(QContextMenuEvent* event) {
    // An accepted event is not passed on to the parent widget.
    event->accept();
}

void TarveshTabBar::enterEvent(QEnterEvent*) {
    onMouseEnter();
}

void TarveshTabBar::leaveEvent(QEvent*) {
    onMouseExit();
}

void TarveshTabBar::keyPressEvent(QKeyEvent* event) {
    if (onKeyDown(KeyCode(event)))
        event->accept();
    else
        event->ignore();
}

void TarveshTabBar::keyReleaseEvent(QKeyEvent* event) {
    onKeyUp(KeyCode(event));
    event->accept();
}

void TarveshTabBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves with a button held are drags, which reach the bar as gestures.
    if (event->buttons() == Qt::NoButton)
        onMouseMove(event->position());
    TarveshUIControl::mouseMoveEvent(event);
}

void TarveshTabBar::wheelEvent(QWheelEvent* event) {
    // 120 eighths of a degree make one wheel unit; finer devices add up to whole units.
    mWheelRemainder += event->angleDelta();
    // Division cuts towards zero, so both directions work alike: three turns of 50 add up to 150,
    // which is one unit with 30 left over, and -150 gives -1 with -30 left.
    const int unitsX = mWheelRemainder.x() / 120;
    const int unitsY = mWheelRemainder.y() / 120;
    mWheelRemainder -= QPoint(unitsX * 120, unitsY * 120);
    // Too little for a whole unit yet; the turn is kept in the remainder, so it counts as used.
    if (unitsX == 0 && unitsY == 0) {
        event->accept();
        return;
    }
    const QPoint p = event->position().toPoint();
    // Turning the wheel towards the user is a positive step: later tabs come into view.
    if (onMouseWheel(p.x(), p.y(), -unitsX, -unitsY))
        event->accept();
    else
        event->ignore();
}

void TarveshTabBar::onActivated() {
    isActivated = true;
}

void TarveshTabBar::onDeactivated() {
    isActivated = false;
}

bool TarveshTabBar::onKeyDown(int code) {
    // Claims the four codes that onKeyUp acts on; the selection itself moves when the key is
    // released.
    return mAllowKeyboardNavigation && code >= 28 && code <= 31;
}

void TarveshTabBar::onKeyUp(int code) {
    if (code < 28 || code > 31 || !mAllowKeyboardNavigation)
        return;
    // Codes 28 and 30 step back, 29 and 31 forward. The step stops at either end instead of
    // wrapping round, and from -1, nothing selected, a forward step reaches the first tab.
    const int index = mSelectedIndex + ((code == 28 || code == 30) ? -1 : 1);
    if (index < 0 || index > LastIndex())
        return;
    const TarveshTabBarItemPtr item = items[size_t(index)];
    if (verifyChange(item))
        setSelectedItem(item);
    // Also done after a veto, which brings the tab that stays selected into view.
    ScrollTo(mSelectedItem);
}

void TarveshTabBar::onMouseEnter() {
    isMouseIn = true;
    emit MouseEnter();
}

void TarveshTabBar::onMouseExit() {
    isMouseIn = false;
    // Sent before the hover is cleared, while the field still names the tab being left.
    if (mhoverItem)
        emit ItemMouseExit(mhoverItem);
    setHoverItem(nullptr);
    hoverOverflowLeft = false;
    hoverOverflowRight = false;
    // Leaving the bar abandons a drag that is under way.
    resetDrag();
    emit MouseExit();
}

void TarveshTabBar::onMouseMove(const QPointF& point) {
    if (isEnabled() && isActivated)
        updateMouseState(point);
}

bool TarveshTabBar::onMouseWheel(int x, int y, int, int deltaY) {
    if (!mAllowMouseWheelScrolling)
        return true;
    // A positive step lowers the offset: one step from -20 gives -30, and setScrollOffset keeps
    // the result within its limits.
    setScrollOffset(mscrollOffset - 10 * deltaY);
    // The tabs have moved under a pointer that stands still, so the hover is worked out again.
    updateMouseState(QPointF(x, y));
    Refresh(false);
    return false;
}

// --- input: hover and hit tests ---

void TarveshTabBar::updateMouseState(const QPointF& point) {
    if (!isEnabled())
        return;
    const TarveshTabBarItemPtr previous = mhoverItem;
    // During a drag the hover stays on the dragged tab, which onPaint and onPointerUp rely on.
    if (!dragStart)
        setHoverItem(itemFromPoint(point));
    hoverOverflowLeft = false;
    hoverOverflowRight = false;
    // An indicator takes precedence over a tab at the same point, so pressing it cannot select or
    // close that tab.
    if (boundsScrollLeft && contains(*boundsScrollLeft, point)) {
        hoverOverflowLeft = true;
        mhoverItem = nullptr;
        Refresh(false);
    } else if (boundsScrollRight && contains(*boundsScrollRight, point)) {
        hoverOverflowRight = true;
        mhoverItem = nullptr;
        Refresh(false);
    }
    // The exit signal for the old tab comes before the enter signal for the new one, and neither
    // is sent while the hover stays the same.
    if (mhoverItem != previous) {
        if (previous)
            emit ItemMouseExit(previous);
        if (const TarveshTabBarItemPtr entered = mhoverItem) {
            emit ItemMouseEnter(entered);
            setToolTip(PlainText::ToolTip(entered->Tooltip));
        }
    }
    if (!mhoverItem)
        setToolTip(QString());
}

TarveshTabBarItemPtr TarveshTabBar::itemFromPoint(const std::optional<QPointF>& point) const {
    if (!point)
        return nullptr;
    // From widget to strip coordinates: with offset -100 and a drawing area starting at 20, x = 50
    // becomes 130. The height is fixed at the middle, so only the horizontal position decides.
    const QPointF probe(point->x() - mscrollOffset - drawingLeft(), height() / 2.0);
    // From the back, so that where two tabs overlap, the later one in the list is found.
    for (int i = LastIndex(); i >= 0; --i) {
        const TarveshTabBarItemPtr& item = items[size_t(i)];
        if (item->bounds && contains(*item->bounds, probe))
            return item;
    }
    return nullptr;
}

// Gives the tab in front of which a dragged tab would land; null stands for the end of the list.
TarveshTabBarItemPtr TarveshTabBar::itemFromDragPoint(const std::optional<QPointF>& point) const {
    if (!point)
        return nullptr;
    const double x = point->x() - mscrollOffset - drawingLeft();
    if (x < 0)
        return items.empty() ? nullptr : items.front();
    const QPointF probe(x, height() / 2.0);
    for (int i = LastIndex(); i >= 0; --i) {
        const TarveshTabBarItemPtr& item = items[size_t(i)];
        if (!item->bounds || !contains(*item->bounds, probe))
            continue;
        // For a tab from 100 to 200, x = 140 means in front of it and x = 160 in front of the next
        // one, or the end if it is the last.
        if (x <= item->bounds->center().x())
            return item;
        return i == LastIndex() ? nullptr : items[size_t(i + 1)];
    }
    return nullptr;
}

bool TarveshTabBar::hoverCloseButton(const TarveshTabBarItemPtr& item, const QPointF& point) const {
    // Unlike itemFromPoint this tests the real height, since the button may fill only part of the
    // tab's.
    return item->closeBounds &&
           contains(*item->closeBounds, QPointF(point.x() - mscrollOffset - drawingLeft(), point.y()));
}

// --- input: gestures ---

bool TarveshTabBar::onPointerDown(const QPointF&) {
    if (!isEnabled() || !isActivated)
        return true;
    if (AcceptFocus())
        setFocus(Qt::MouseFocusReason);
    if (IsContextualClick())
        return true;
    // The hover flags from the last updateMouseState decide which indicator is pressed; the
    // scrolling itself follows in onPointerUp.
    if (hoverOverflowLeft) {
        downOverflowLeft = true;
        Refresh(false);
    } else if (hoverOverflowRight) {
        downOverflowRight = true;
        Refresh(false);
    }
    return false;
}

// dragPosition is the left edge of the preview in widget coordinates. A drag from x = 50 to 80, of
// a tab at 100 in the strip with the area at 20 and offset -30, gives 30 + 100 + 20 - 30 = 120.
bool TarveshTabBar::onPointerDrag(const QPointF& point) {
    if (!mAllowDragReordering)
        return false;
    // The first drag event fixes the starting point, and a set dragStart also marks a drag as
    // running.
    if (!dragStart)
        dragStart = point;
    dragOverItem = itemFromDragPoint(point);
    // A dragged tab that has no place in the strip has no preview to move.
    if (mhoverItem && mhoverItem->bounds)
        dragPosition =
            (point.x() - dragStart->x()) + mhoverItem->bounds->left() + drawingLeft() + mscrollOffset;
    Refresh(false);
    return false;
}

// One release does one thing, tried in this order: scroll by a pressed indicator, finish a drag,
// close a tab by its button, or select the hovered tab.
bool TarveshTabBar::onPointerUp(const QPointF& point) {
    if (!isEnabled() || !isActivated)
        return false;
    if (downOverflowLeft) {
        downOverflowLeft = false;
        // Each press scrolls by a tenth of the bar's width: at width 400 an offset of -60 becomes
        // -20.
        setScrollOffset(int(mscrollOffset + width() / 10.0));
    } else if (downOverflowRight) {
        downOverflowRight = false;
        setScrollOffset(int(mscrollOffset - width() / 10.0));
    } else if (dragStart && mhoverItem) {
        const TarveshTabBarItemPtr dragged = mhoverItem;
        const TarveshTabBarItemPtr target = itemFromDragPoint(point);
        if (target != dragged && !emit DisallowReorder(dragged, target)) {
            // The handler may have changed the list: the tab moves only if it is still there.
            if (const int from = IndexOf(dragged); from >= 0) {
                items.erase(items.begin() + from);
                // Looked up only after the removal, which shifts the later tabs down. Moving A in
                // front of D in A B C D leaves B C D with D at 2, and the result is B C A D. A
                // missing target means the end.
                const int at = target ? IndexOf(target) : -1;
                if (at >= 0) {
                    items.insert(items.begin() + at, dragged);
                    emit ItemReordered(dragged, at);
                } else {
                    items.push_back(dragged);
                    emit ItemReordered(dragged, LastIndex());
                }
            }
        }
    } else if (const TarveshTabBarItemPtr item = mhoverItem;
               item && item->HasCloseButton() && item->closeBounds && hoverCloseButton(item, point)) {
        if (!emit ItemCancelClose(item)) {
            // The selection passes to the next tab, or to the previous one if the last is closed.
            // This comes before Remove, which would otherwise clear the selection; for a lone tab
            // it does.
            if (item == mSelectedItem) {
                const int index = IndexOf(item);
                const int last = LastIndex();
                if (index >= 0 && index < last)
                    setSelectedItem(items[size_t(index + 1)]);
                else if (index >= 1)
                    setSelectedItem(items[size_t(index - 1)]);
            }
            Remove(item);
            updateMouseState(point);
        }
    } else if (mhoverItem && mSelectedItem && mhoverItem != mSelectedItem) {
        const TarveshTabBarItemPtr candidate = mhoverItem;
        if (verifyChange(candidate))
            setSelectedItem(candidate);
        return true;
    } else if (mhoverItem) {
        // Reached when the hovered tab is already selected or nothing is selected; verifyChange is
        // not asked.
        setSelectedItem(mhoverItem);
    }
    // Must come before updateMouseState, which does not look for a new hovered tab while dragStart
    // is set.
    resetDrag();
    updateMouseState(point);
    Refresh(false);
    return false;
}

void TarveshTabBar::onPointerPress(const QPointF&) {}

void TarveshTabBar::onPointerDoublePress(const QPointF&) {}

void TarveshTabBar::onPointerLongPress(const QPointF&) {}

void TarveshTabBar::resetDrag() {
    dragStart.reset();
    dragPosition = -1.0;
    dragOverItem = nullptr;
    lastDragOverItem = nullptr;
    // Starting from true keeps the drop marker hidden until DisallowReorder has been asked about a
    // target.
    lastDragDisallowResult = true;
}
