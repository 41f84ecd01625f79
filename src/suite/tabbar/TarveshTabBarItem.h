#pragma once

#include "suite/tabbar/TarveshTabBarStyle.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class TarveshTabBar;

// One tab of a TarveshTabBar: caption, icon, close button, width rule, an optional style of its
// own for its body, a tooltip and a free value. A change made through a setter asks the bar that
// holds the tab to repaint (always, also when the value stays the same). The bar's paint writes
// the tab's picture and its rectangles.
class TarveshTabBarItem {
public:
    enum WidthTypes : int {
        // The width of the content as the renderer measures it.
        Automatic = 0,
        // Width points, at least 50.
        Fixed = 1,
        // Width percent of the bar's width, at least 50 points.
        Percentage = 2
    };

    TarveshTabBarItem() = default;
    explicit TarveshTabBarItem(const QImage& icon);
    TarveshTabBarItem(const QString& text, const QImage& icon);
    virtual ~TarveshTabBarItem();

    bool HasCloseButton() const { return mHasCloseButton; }
    void setHasCloseButton(bool value);
    // A null image is no icon.
    QImage Icon() const { return mIcon; }
    void setIcon(const QImage& value);
    // The style of this tab's body; nullptr means the bar's.
    TarveshTabBarStylePtr Style() const { return mStyle; }
    void setStyle(const TarveshTabBarStylePtr& value);
    QString Text() const { return mText; }
    void setText(const QString& value);
    int Width() const { return mWidth; }
    void setWidth(int value);
    // Any value is stored; one outside the three gives the automatic width.
    WidthTypes WidthType() const { return mWidthType; }
    void setWidthType(WidthTypes value);

    // Asks the bar holding the tab to repaint at its next opportunity; nothing while in no bar.
    virtual void refresh();

    // The tab's rectangle in strip coordinates from the last paint; none when it made no picture.
    std::optional<QRectF> bounds;
    // The close button's rectangle: in the tab's coordinates while the renderer paints the tab,
    // then in strip coordinates.
    std::optional<QRectF> closeBounds;
    // The tab's picture from the last paint.
    QImage image;
    // The bar whose list holds the tab; never keeps it alive.
    QPointer<TarveshTabBar> mParent;
    // The caller's own value.
    QVariant Tag;
    // The bar's tooltip while the pointer is over this tab, shown as the text it is.
    QString Tooltip;

private:
    bool mHasCloseButton = false;
    QImage mIcon;
    TarveshTabBarStylePtr mStyle;
    QString mText;
    int mWidth = 0;
    WidthTypes mWidthType = Automatic;
};

using TarveshTabBarItemPtr = std::shared_ptr<TarveshTabBarItem>;
