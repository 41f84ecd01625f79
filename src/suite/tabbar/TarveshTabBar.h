#pragma once

#include "suite/base/TarveshUIControl.h"
#include "suite/tabbar/TarveshTabBarItem.h"
#include "suite/tabbar/TarveshTabBarRenderer.h"
#include "suite/tabbar/TarveshTabBarStyle.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

// The suite's custom-drawn tab strip: a row of tabs, at most one selected, with optional close
// buttons, reordering by dragging, scrolling by wheel, arrow keys and overflow indicators, and
// item hover events. Its renderer draws every piece with the colours of its style.
//
// Tabs are laid out side by side in one strip; strip x lies at control x
// drawingArea.Left + scrollOffset + x, the scroll offset being 0 or negative. Every paint lays the
// strip out afresh; hit tests, hovering, dragging and scrolling work on the geometry of the last
// paint. Collection, selection, scroll and input operations only request a repaint.
//
// A Boolean event without a handler counts as False. Timing (the delayed re-clamp after a change
// of the drawing area) comes from the control's clock.
class TarveshTabBar : public TarveshUIControl {
    Q_OBJECT

public:
    enum OverflowTypes : int {
        // Dark fades over both ends of the tabs; not clickable.
        Fade = 0,
        // Both arrow buttons at the right end.
        ArrowsRight = 1,
        // Both arrow buttons at the left end.
        ArrowsLeft = 2,
        // One arrow button at each end.
        ArrowsSplit = 3
    };

    explicit TarveshTabBar(QWidget* parent = nullptr);
    ~TarveshTabBar() override;

    bool AcceptFocus() const;
    void setAcceptFocus(bool value);
    bool AllowDragReordering() const { return mAllowDragReordering; }
    void setAllowDragReordering(bool value) { mAllowDragReordering = value; }
    bool AllowKeyboardNavigation() const { return mAllowKeyboardNavigation; }
    void setAllowKeyboardNavigation(bool value) { mAllowKeyboardNavigation = value; }
    bool AllowMouseWheelScrolling() const { return mAllowMouseWheelScrolling; }
    void setAllowMouseWheelScrolling(bool value) { mAllowMouseWheelScrolling = value; }
    // The tab under the pointer; during a drag, the dragged tab. The setter raises no item event.
    TarveshTabBarItemPtr HoverItem() const { return mhoverItem; }
    void setHoverItem(const TarveshTabBarItemPtr& value);
    // Tab captions, one a line; read once, when the control opens.
    QString InitialValue() const { return mInitialValue; }
    void setInitialValue(const QString& value) { mInitialValue = value; }
    // Any value is stored; one outside the four shows no indicator and, while the tabs overflow,
    // no tabs.
    OverflowTypes OverflowType() const { return mOverflowType; }
    void setOverflowType(OverflowTypes value);
    // The painter; opening makes a default one when none was given.
    std::shared_ptr<TarveshTabBarRenderer> Renderer() const { return mRenderer; }
    void setRenderer(const std::shared_ptr<TarveshTabBarRenderer>& value) { mRenderer = value; }
    // The selected tab's position; -1 when nothing is selected or the selected tab is not in the
    // bar. An index out of range clears the selection.
    int SelectedIndex() const;
    void setSelectedIndex(int value);
    // Never asks CancelSelectionChange. Scrolls the tab into view and raises SelectionChanged when
    // the item changed; an item not in the bar is stored and shown nowhere.
    TarveshTabBarItemPtr SelectedItem() const { return mSelectedItem; }
    void setSelectedItem(const TarveshTabBarItemPtr& value);
    // The renderer's style; nothing without a renderer, and a style given then is dropped.
    TarveshTabBarStylePtr Style() const;
    void setStyle(const TarveshTabBarStylePtr& value);

    // A null item is ignored (a repaint is still requested); the same item may be added twice.
    virtual void Add(const TarveshTabBarItemPtr& item);
    // A negative index counts as 0; one past the end appends.
    virtual void AddAt(int index, const TarveshTabBarItemPtr& item);
    // The first position of the item; -1 when absent.
    virtual int IndexOf(const TarveshTabBarItemPtr& item) const;
    // Nothing outside 0 to LastIndex.
    virtual TarveshTabBarItemPtr ItemAt(int index) const;
    // The tab at a control point (its whole column counts), the right-hand one where two overlap.
    virtual TarveshTabBarItemPtr itemFromPoint(const std::optional<QPointF>& point) const;
    virtual int LastIndex() const { return int(items.size()) - 1; }
    // Removes the first occurrence; removing the selected tab raises SelectionChanged.
    virtual void Remove(const TarveshTabBarItemPtr& item);
    // Removes every tab; the selection is cleared without SelectionChanged.
    virtual void RemoveAll();
    // Out of range does nothing; removing the selected tab clears the selection silently.
    virtual void RemoveAt(int index);
    // Scrolls the tab into the visible window. A tab not laid out yet is scrolled to after the
    // next paint; nothing happens for no item.
    virtual void ScrollTo(const TarveshTabBarItemPtr& item);

    // The control iterates over its own tabs, with one position per control.
    TarveshTabBar* Iterator() { return this; }
    bool MoveNext();
    // Raises OutOfBoundsException while no iteration is under way.
    TarveshTabBarItemPtr Value() const;

    // Requests a repaint: later, or at once when immediately.
    virtual void Refresh(bool immediately = true);
    double ScaleFactor() const { return devicePixelRatioF(); }

signals:
    // True keeps the selection (arrow keys, and a click on another tab while one is selected).
    bool CancelSelectionChange(TarveshTabBarItemPtr item);
    // True refuses a drop before target (nothing for the end): no marker and no move.
    bool DisallowReorder(TarveshTabBarItemPtr dragged, TarveshTabBarItemPtr target);
    // True keeps the tab whose close button was clicked.
    bool ItemCancelClose(TarveshTabBarItemPtr item);
    void ItemMouseEnter(TarveshTabBarItemPtr item);
    void ItemMouseExit(TarveshTabBarItemPtr item);
    void ItemReordered(TarveshTabBarItemPtr item, int index);
    void MouseEnter();
    void MouseExit();
    void SelectionChanged();

protected:
    void onOpening() override;
    void onPaint(QPainter& g) override;
    void onResized() override;
    bool onPointerDown(const QPointF& point) override;
    bool onPointerDrag(const QPointF& point) override;
    bool onPointerUp(const QPointF& point) override;
    // A click acts through the press and the release only.
    void onPointerPress(const QPointF& point) override;
    void onPointerDoublePress(const QPointF& point) override;
    void onPointerLongPress(const QPointF& point) override;

    // The platform's events as the bar handles them.
    virtual void onActivated();
    virtual void onDeactivated();
    virtual bool onKeyDown(int code);
    virtual void onKeyUp(int code);
    virtual void onMouseEnter();
    virtual void onMouseExit();
    virtual void onMouseMove(const QPointF& point);
    // Wheel units: a positive deltaY scrolls towards the later tabs. True: handled.
    virtual bool onMouseWheel(int x, int y, int deltaX, int deltaY);

    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    int scrollOffset() const { return mscrollOffset; }
    // Clamps to the scrollable range of the last paint and requests a repaint; ignored while no
    // strip is placed.
    void setScrollOffset(int value);
    bool verifyChange(const TarveshTabBarItemPtr& item);
    // The tab before which a dragged tab would land; nothing for the end.
    TarveshTabBarItemPtr itemFromDragPoint(const std::optional<QPointF>& point) const;
    bool hoverCloseButton(const TarveshTabBarItemPtr& item, const QPointF& point) const;
    void updateMouseState(const QPointF& point);
    void resetDrag();
    QImage drawItems();
    void delayedRefresh();

    // Left of the drawing area, 0 while there is none.
    double drawingLeft() const { return drawingArea ? drawingArea->left() : 0.0; }
    // Whether the tab is in the bar's list.
    bool holds(const TarveshTabBarItemPtr& item) const { return item && IndexOf(item) >= 0; }

    bool mAllowKeyboardNavigation = true;
    bool mAllowMouseWheelScrolling = true;
    std::optional<QRectF> boundsScrollLeft;
    std::optional<QRectF> boundsScrollRight;
    bool downOverflowLeft = false;
    bool downOverflowRight = false;
    TarveshTabBarItemPtr dragOverItem;
    double dragPosition = -1.0;
    std::optional<QPointF> dragStart;
    std::optional<QRectF> drawingArea;
    bool hoverOverflowLeft = false;
    bool hoverOverflowRight = false;
    int initialSelectedIndex = -1;
    QString mInitialValue;
    bool isActivated = false;
    bool isMouseIn = false;
    std::vector<TarveshTabBarItemPtr> items;
    int iterationIndex = -1;
    bool lastDragDisallowResult = true;
    TarveshTabBarItemPtr lastDragOverItem;
    bool mAllowDragReordering = false;
    TarveshTabBarItemPtr mhoverItem;
    OverflowTypes mOverflowType = Fade;
    int mscrollOffset = 0;
    int mSelectedIndex = 0;
    TarveshTabBarItemPtr mSelectedItem;
    std::shared_ptr<TarveshTabBarRenderer> mRenderer;
    TarveshTabBarItemPtr scrollToWhenBounded;
    double totalWidth = 0.0;

private:
    // Draws one tab picture into the strip with the shadow, if any.
    static void drawTab(QPainter& strip, const TarveshTabBarItem& item,
                        const std::optional<TarveshTabBarRenderer::ShadowBrush>& shadow);
    // Wheel angle not yet turned into whole units.
    QPoint mWheelRemainder;
};
