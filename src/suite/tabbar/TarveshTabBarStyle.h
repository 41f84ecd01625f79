#pragma once

#include "suite/colours/ColorGroup.h"

#include <QString>
#include <memory>

class TarveshTabBarStyle;
using TarveshTabBarStylePtr = std::shared_ptr<TarveshTabBarStyle>;
// A colour property of the style. Groups are never changed in place: a style is given a new group,
// so a clone and its original may share one safely.
using TarveshTabBarColor = std::shared_ptr<const ColorGroup>;

// The colours, borders and font with which the tab bar's renderer draws the strip, its tabs, their
// close buttons, the overflow arrows and the drop marker. It draws nothing and knows no control;
// assigning a property has no side effect. An unset colour (nullptr) selects the painter's own
// colour. A system-adaptive style is filled from the system theme before every paint of a bar
// that uses it.
class TarveshTabBarStyle {
public:
    TarveshTabBarStyle() = default;
    TarveshTabBarStyle(const TarveshTabBarStyle&) = default;
    TarveshTabBarStyle& operator=(const TarveshTabBarStyle&) = default;
    virtual ~TarveshTabBarStyle();

    // A new plain style holding the same values; the colour groups are shared, not copied.
    virtual TarveshTabBarStylePtr Clone() const;
    // Fills the borders and every colour from the system's current theme colours. The font and the
    // overflow radius and width are left alone.
    virtual void loadSystemValues();

    // A new system-adaptive style, filled now and again at every light/dark switch of the system
    // for as long as someone holds it.
    static TarveshTabBarStylePtr ForSystem();

    TarveshTabBarColor BackgroundColor;
    TarveshTabBarColor BorderColor;
    // Arc width and height of the strip's corners.
    int BorderRadius = 0;
    double BorderWidth = 1.0;
    TarveshTabBarColor DropIndicatorColor;
    bool IsSystemAdaptive = false;
    TarveshTabBarColor ItemBackgroundColor;
    TarveshTabBarColor ItemBackgroundColorHover;
    TarveshTabBarColor ItemBackgroundColorSelected;
    TarveshTabBarColor ItemBorderColor;
    TarveshTabBarColor ItemBorderColorHover;
    TarveshTabBarColor ItemBorderColorSelected;
    TarveshTabBarColor ItemCloseButtonBackgroundColor;
    TarveshTabBarColor ItemCloseButtonBackgroundColorHover;
    TarveshTabBarColor ItemCloseButtonBackgroundColorSelected;
    TarveshTabBarColor ItemCloseButtonForegroundColor;
    TarveshTabBarColor ItemCloseButtonForegroundColorHover;
    TarveshTabBarColor ItemCloseButtonForegroundColorSelected;
    TarveshTabBarColor ItemForegroundColor;
    TarveshTabBarColor ItemForegroundColorHover;
    TarveshTabBarColor ItemForegroundColorSelected;
    TarveshTabBarColor OverflowBackgroundColor;
    TarveshTabBarColor OverflowBackgroundColorHover;
    TarveshTabBarColor OverflowBackgroundColorPressed;
    TarveshTabBarColor OverflowBorderColor;
    TarveshTabBarColor OverflowBorderColorHover;
    TarveshTabBarColor OverflowBorderColorPressed;
    // Arc of an overflow button's outline; negative means 4.
    int OverflowBorderRadius = -1;
    // Pen of an overflow button's outline; negative means the bar's scale factor.
    int OverflowBorderWidth = -1;
    TarveshTabBarColor OverflowForegroundColor;
    TarveshTabBarColor OverflowForegroundColorHover;
    TarveshTabBarColor OverflowForegroundColorPressed;
    bool TextBold = false;
    // "System" is the interface font.
    QString TextFont = QStringLiteral("System");
    bool TextItalic = false;
    // 0 is the interface font's size.
    int TextSize = 0;
    bool TextUnderline = false;
};
