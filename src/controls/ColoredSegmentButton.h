#pragma once

#include "controls/ColoredSegmentButtonItem.h"
#include "suite/base/TarveshUIControl.h"
#include "suite/colours/ColorGroup.h"

#include <optional>
#include <vector>

// A row of equal-width segments with rounded outer corners. Selected segments are filled more
// opaquely, a held one between the two, and the segment with the focus mark is underlaid with
// the accent colour while the control has the focus. A click on an enabled segment, or Return or
// Space on the focused enabled segment, raises Pressed; the control never selects by itself.
// Hovering a segment shows its HelpText as tooltip while the setting "tooltips" is true.
// The keyboard never lands on or activates a disabled segment.
class ColoredSegmentButton : public TarveshUIControl {
    Q_OBJECT

public:
    explicit ColoredSegmentButton(QWidget* parent = nullptr);
    ~ColoredSegmentButton() override;

    // Appends item and repaints; raises NilObjectException for nullptr.
    virtual void Add(const ColoredSegmentButtonItemPtr& item);
    // The first segment whose last painted area holds point (edges included), else nullptr.
    virtual ColoredSegmentButtonItemPtr itemFromPoint(const QPointF& point) const;
    // The last index, -1 when empty.
    virtual int LastIndex() const { return int(items.size()) - 1; }
    // Raises OutOfBoundsException outside 0 to LastIndex.
    virtual ColoredSegmentButtonItemPtr SegmentAt(int index) const;
    const std::vector<ColoredSegmentButtonItemPtr>& Items() const { return items; }

    // Replaces the near-white fill; no repaint of its own.
    std::optional<ColorGroup> BackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(const std::optional<ColorGroup>& color) { mBackgroundColor = color; }

    // The segment with the keyboard focus mark, -1 before the first focus or press.
    int FocusedItem() const { return focusedItem; }

signals:
    void Pressed(int index, ColoredSegmentButtonItemPtr item);

protected:
    void onPaint(QPainter& g) override;
    bool onPointerDown(const QPointF& point) override;
    bool onPointerDrag(const QPointF& point) override;
    void onPointerDoublePress(const QPointF& point) override;
    void onPointerLongPress(const QPointF& point) override;
    void onPointerPress(const QPointF& point) override;
    bool onPointerUp(const QPointF& point) override;

    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int indexOf(const ColoredSegmentButtonItemPtr& item) const;
    // The nearest enabled segment from start going by step, or -1.
    int enabledFrom(int start, int step) const;

    std::vector<ColoredSegmentButtonItemPtr> items;
    int focusedItem = -1;
    bool hasKeyFocus = false;
    std::optional<ColorGroup> mBackgroundColor;
};
