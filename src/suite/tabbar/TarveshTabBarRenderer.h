#pragma once

#include "suite/colours/Color.h"
#include "suite/tabbar/TarveshTabBarItem.h"
#include "suite/tabbar/TarveshTabBarStyle.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TarveshTabBar;

// Draws every piece of a TarveshTabBar and places the pieces that move. It holds the bar's look
// (Style) and nothing of the bar's state: each operation gets the bar and returns a picture, a
// position or a brush, or draws on the context it is given. Every public operation is virtual and
// the bar always calls it through the object, so a subclass changes one piece by overriding one
// operation. A null picture from PaintItem or an overflow painter leaves that piece out.
class TarveshTabBarRenderer {
public:
    // A shadow cast by each tab inside the strip; the colour's alpha counts transparency.
    struct ShadowBrush {
        double OffsetX = 0;
        double OffsetY = 0;
        Color ShadowColor;
        double Blur = 0;
    };

    // One segment of an outline: a line, or a quadratic curve through one control point.
    struct ShapeSegment {
        bool Curve = false;
        QPointF From;
        QPointF To;
        QPointF Control;
    };
    using FigureShape = std::vector<ShapeSegment>;

    // Gives the renderer a plain style: every colour unset, so the painters use their own.
    TarveshTabBarRenderer();
    virtual ~TarveshTabBarRenderer();

    // Where the drop marker is drawn, from the place the bar worked out for the gap; none draws
    // no marker. The default moves it 5 points right.
    virtual std::optional<QPointF> CalculateDropIndicatorOffsets(const QPointF& offset, TarveshTabBar* bar);
    // Where the tab at index starts, from the right edge of the tab before (0 for the first). The
    // default overlaps every tab but the first 10 points with the one before.
    virtual QPointF CalculateTabOffsets(const QPointF& offset, TarveshTabBar* bar,
                                        const TarveshTabBarItemPtr& item, int index);
    // A close button IconSize by IconSize points in the state given; hover wins over selected.
    virtual QImage DrawCloseButton(TarveshTabBar* bar, bool hover, bool selected);
    // The shadow under each tab; none casts none.
    virtual std::optional<ShadowBrush> ItemShadowBrush();
    // The strip's background, border and disabled veil over the whole of g.
    virtual void PaintBackground(TarveshTabBar* bar, QPainter& g);
    virtual void PaintBorder(TarveshTabBar* bar, QPainter& g);
    virtual void PaintDisabledLayer(TarveshTabBar* bar, QPainter& g);
    // A dot on a vertical line, 6 points wide and the bar's height high.
    virtual QImage PaintDropIndicator(TarveshTabBar* bar);
    // The tab's whole picture; its size is the tab's size. Sets the item's closeBounds (in the
    // picture's coordinates) when it has a close button. Null for a missing bar or item.
    virtual QImage PaintItem(TarveshTabBar* bar, const TarveshTabBarItemPtr& item);
    // The indicator for the left or right end of an overflowing strip in the bar's overflow
    // layout: a fade strip or an arrow button (pressed wins over hover); null for an unknown layout.
    virtual QImage PaintOverflowLeft(TarveshTabBar* bar, bool hover, bool pressed);
    virtual QImage PaintOverflowRight(TarveshTabBar* bar, bool hover, bool pressed);

    // The outline of a tab picture width by height: slanted sides, rounded top corners, closed
    // 5 points below the picture so that no bottom edge shows. Not replaceable: a subclass that
    // wants another outline overrides PaintItem.
    static FigureShape getTabShape(double width, double height);
    // The figure as a painter path.
    static QPainterPath ToPath(const FigureShape& shape);
    // A transparent picture of whole points at the scale of the bar's window, whose text is laid
    // out at the bar's resolution. Raises NilObjectException without a bar.
    static QImage NewPicture(const TarveshTabBar* bar, double width, double height);
    // The size in points of what g draws on.
    static QSizeF GraphicsSize(const QPainter& g);

    // Side of a tab's icon and of its close button, in points.
    int IconSize = 16;
    // The look; the bar's Style property reads and writes this one.
    TarveshTabBarStylePtr Style;

private:
    const TarveshTabBarStyle& style() const;
    QImage paintOverflow(TarveshTabBar* bar, bool hover, bool pressed, bool left);
    QImage paintFade(TarveshTabBar* bar, bool left);
    QImage paintArrowButton(TarveshTabBar* bar, bool hover, bool pressed, bool left);
    void drawArrowLeft(TarveshTabBar* bar, QPainter& g);
    void drawArrowRight(TarveshTabBar* bar, QPainter& g);
    void drawArrow(TarveshTabBar* bar, QPainter& g, bool left);
};
