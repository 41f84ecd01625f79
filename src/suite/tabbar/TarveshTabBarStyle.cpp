/*
 * Fills a tab bar style from the system's theme colours and copies styles. ForSystem creates a
 * style, loads it once through loadSystemValues and registers a callback that loads it again on an
 * appearance change. Loading assigns new colour groups instead of editing the old ones, so a clone
 * made earlier keeps its colours.
 */
#include "suite/tabbar/TarveshTabBarStyle.h"

#include "suite/colours/TarveshColors.h"
#include "suite/colours/TarveshColorsWindows.h"

namespace {
TarveshTabBarColor group(Color color) {
    return std::make_shared<const ColorGroup>(color);
}
} // namespace

TarveshTabBarStyle::~TarveshTabBarStyle() = default;

TarveshTabBarStylePtr TarveshTabBarStyle::Clone() const {
    // Always a plain style: a subclass's own additions are not part of the copy.
    return std::make_shared<TarveshTabBarStyle>(static_cast<const TarveshTabBarStyle&>(*this));
}

void TarveshTabBarStyle::loadSystemValues() {
    namespace W = TarveshColors::Windows;
    // Alpha counts transparency, so the close button's square stays invisible except under hover.
    const Color transparent = Color::RGB(0, 0, 0, 255);
    // Border width and radius are reset by each load, so values a caller sets last until the next
    // one.
    BorderWidth = 0.0;
    BorderRadius = 0;
    DropIndicatorColor = group(TarveshColors::SystemAware::Accent());
    BackgroundColor = group(W::BackgroundMenuFlat());
    BorderColor = group(W::BorderControlFlat());
    ItemBackgroundColor = group(W::BackgroundWindow());
    ItemBackgroundColorHover = group(W::Accent());
    ItemBackgroundColorSelected = group(W::Accent());
    ItemBorderColor = group(W::BevelLightButton());
    ItemBorderColorHover = group(W::BevelDarkButton());
    ItemBorderColorSelected = group(W::BevelLightButton());
    ItemCloseButtonBackgroundColor = group(transparent);
    ItemCloseButtonBackgroundColorHover = group(W::BackgroundHighlight());
    ItemCloseButtonBackgroundColorSelected = group(transparent);
    ItemCloseButtonForegroundColor = group(W::TextControl());
    ItemCloseButtonForegroundColorHover = group(W::TextControl());
    ItemCloseButtonForegroundColorSelected = group(W::TextControl());
    ItemForegroundColor = group(W::TextControl());
    ItemForegroundColorHover = group(W::TextHighlight());
    ItemForegroundColorSelected = group(W::TextHighlight());
    OverflowBackgroundColor = group(W::BackgroundWindow());
    OverflowBackgroundColorHover = group(W::Accent());
    OverflowBackgroundColorPressed = group(W::Accent());
    OverflowBorderColor = group(W::BevelLightButton());
    OverflowBorderColorHover = group(W::BevelDarkButton());
    // Shares the group just given to OverflowBorderColor; placed before that assignment, it would
    // pick up the previous group.
    OverflowBorderColorPressed = OverflowBorderColor;
    OverflowForegroundColor = group(W::TextControl());
    OverflowForegroundColorHover = group(W::TextHighlight());
    OverflowForegroundColorPressed = group(W::TextHighlight());
}

TarveshTabBarStylePtr TarveshTabBarStyle::ForSystem() {
    auto style = std::make_shared<TarveshTabBarStyle>();
    // Clone copies this flag, but the clone is not registered with the listener below.
    style->IsSystemAdaptive = true;
    style->loadSystemValues();
    // The listener keeps its callbacks for the rest of the run; a weak link lets a style that
    // nobody uses any more go, and the callback then does nothing.
    std::weak_ptr<TarveshTabBarStyle> weak = style;
    TarveshColors::Windows::AppearanceListenerAdd([weak] {
        if (const auto held = weak.lock())
            held->loadSystemValues();
    });
    return style;
}
