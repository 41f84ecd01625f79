/*
 * Checks where a tab bar style gets its colours: none in a plain style, the system's in a system
 * style, the shared ones in a clone. The set-up gives the fake appearance recognisable system
 * colours, so a wrong value shows which index it came from. Two ways of refilling are told apart:
 * a message sent to the listener window where switches are reported, and a paint of the bar where
 * they are not. The switch test turns on dark-mode support before it creates its style, because
 * without that support there is no listener window.
 */
#include "TabBarTestSupport.h"

#include "suite/colours/TarveshColors.h"
#include "suite/colours/TarveshColorsWindows.h"

namespace {

using Member = TarveshTabBarColor TarveshTabBarStyle::*;

// Pointers to members let one loop visit the colours of any style. A colour that is missing here
// is skipped by those loops without any failure, so a new colour member needs a line of its own.
const Member ColourMembers[] = {
    &TarveshTabBarStyle::BackgroundColor,
    &TarveshTabBarStyle::BorderColor,
    &TarveshTabBarStyle::DropIndicatorColor,
    &TarveshTabBarStyle::ItemBackgroundColor,
    &TarveshTabBarStyle::ItemBackgroundColorHover,
    &TarveshTabBarStyle::ItemBackgroundColorSelected,
    &TarveshTabBarStyle::ItemBorderColor,
    &TarveshTabBarStyle::ItemBorderColorHover,
    &TarveshTabBarStyle::ItemBorderColorSelected,
    &TarveshTabBarStyle::ItemCloseButtonBackgroundColor,
    &TarveshTabBarStyle::ItemCloseButtonBackgroundColorHover,
    &TarveshTabBarStyle::ItemCloseButtonBackgroundColorSelected,
    &TarveshTabBarStyle::ItemCloseButtonForegroundColor,
    &TarveshTabBarStyle::ItemCloseButtonForegroundColorHover,
    &TarveshTabBarStyle::ItemCloseButtonForegroundColorSelected,
    &TarveshTabBarStyle::ItemForegroundColor,
    &TarveshTabBarStyle::ItemForegroundColorHover,
    &TarveshTabBarStyle::ItemForegroundColorSelected,
    &TarveshTabBarStyle::OverflowBackgroundColor,
    &TarveshTabBarStyle::OverflowBackgroundColorHover,
    &TarveshTabBarStyle::OverflowBackgroundColorPressed,
    &TarveshTabBarStyle::OverflowBorderColor,
    &TarveshTabBarStyle::OverflowBorderColorHover,
    &TarveshTabBarStyle::OverflowBorderColorPressed,
    &TarveshTabBarStyle::OverflowForegroundColor,
    &TarveshTabBarStyle::OverflowForegroundColorHover,
    &TarveshTabBarStyle::OverflowForegroundColorPressed,
};

// System colours by index (light appearance, no immersive colours): each a distinct value.
class TabBarStyleTest : public TabBarTest {
protected:
    // The index becomes the red part while green and blue stay fixed, so index 13 reads back as
    // RGB(13, 0x40, 0x80).
    void SetUp() override {
        TabBarTest::SetUp();
        for (int index : {5, 13, 14, 16, 18, 20, 21, 30})
            fake().SysColors[index] = FakeAppearance::WindowsColor(index, 0x40, 0x80);
    }
    // Has to use the same green and blue as SetUp, or the comparisons with system colours fail.
    static Color sys(int index) { return Color::RGB(index, 0x40, 0x80); }
    // A system that tells light from dark and reports switches.
    void withDarkModeSupport() {
        // Starts out light, so that the first switchTo(true) is a real change.
        fake().SetVersion(10, 0, 19045);
        fake().LightTheme = true;
    }
    // Both flags change before the message goes out, so whatever handles it already reads the new
    // state.
    void switchTo(bool dark) {
        fake().DarkMode = dark;
        fake().LightTheme = !dark;
        const auto window = TarveshColors::Windows::ListenerWindow();
        // Zero means that nothing listens. The ASSERT leaves only this helper; the calling test
        // runs on to its own checks.
        ASSERT_NE(window, 0u);
        fake().Send(window, Appearance::WindowMessage{26, 0, 0, QStringLiteral("ImmersiveColorSet")});
    }
};

} // namespace

// A null colour means that the style has no opinion. The overflow sizes start at -1, which no real
// width or radius can be, whereas BorderRadius starts at a usable 0.
TEST_F(TabBarStyleTest, PlainStyleLeavesEveryColourToThePainters) {
    const TarveshTabBarStyle style;
    for (const Member member : ColourMembers)
        EXPECT_EQ(style.*member, nullptr);
    EXPECT_EQ(style.BorderWidth, 1.0);
    EXPECT_EQ(style.BorderRadius, 0);
    EXPECT_EQ(style.OverflowBorderRadius, -1);
    EXPECT_EQ(style.OverflowBorderWidth, -1);
    EXPECT_EQ(style.TextFont, QStringLiteral("System"));
    EXPECT_EQ(style.TextSize, 0);
    EXPECT_FALSE(style.IsSystemAdaptive || style.TextBold || style.TextItalic || style.TextUnderline);
    // The renderer starts with such a style.
    const TarveshTabBarRenderer renderer;
    // Fatal on failure, because the next line looks inside the style.
    ASSERT_NE(renderer.Style, nullptr);
    EXPECT_EQ(renderer.Style->BackgroundColor, nullptr);
    EXPECT_EQ(renderer.IconSize, 16);
}

TEST_F(TabBarStyleTest, SystemStyleTakesTheSystemColours) {
    const TarveshTabBarStylePtr style = TarveshTabBarStyle::ForSystem();
    EXPECT_TRUE(style->IsSystemAdaptive);
    EXPECT_EQ(style->BorderWidth, 0.0);
    EXPECT_EQ(style->BorderRadius, 0);
    // Stops at the first null colour, since the table below dereferences its members without
    // checking again.
    for (const Member member : ColourMembers)
        ASSERT_NE((*style).*member, nullptr);
    const struct {
        Member member;
        Color expected;
    } cases[] = {
        {&TarveshTabBarStyle::DropIndicatorColor, sys(13)}, // the accent falls back to the highlight
        {&TarveshTabBarStyle::BackgroundColor, sys(30)},
        {&TarveshTabBarStyle::BorderColor, sys(21)},
        {&TarveshTabBarStyle::ItemBackgroundColor, sys(5)},
        {&TarveshTabBarStyle::ItemBackgroundColorHover, sys(13)},
        {&TarveshTabBarStyle::ItemBorderColorHover, sys(16)},
        {&TarveshTabBarStyle::ItemBorderColorSelected, sys(20)},
        {&TarveshTabBarStyle::ItemCloseButtonBackgroundColor, Color::RGB(0, 0, 0, 255)},
        {&TarveshTabBarStyle::ItemCloseButtonBackgroundColorSelected, Color::RGB(0, 0, 0, 255)},
        {&TarveshTabBarStyle::ItemCloseButtonBackgroundColorHover, sys(13)},
        {&TarveshTabBarStyle::ItemForegroundColor, sys(18)},
        {&TarveshTabBarStyle::ItemForegroundColorSelected, sys(14)},
        {&TarveshTabBarStyle::OverflowForegroundColorPressed, sys(14)},
    };
    // The rows have no names, so a failure prints the expected colour to identify its row.
    for (const auto& c : cases)
        EXPECT_EQ(((*style).*c.member)->Value(), c.expected) << c.expected.ToString().toStdString();
    // Compares the objects, not their values: two separate groups with equal colours would fail
    // here.
    EXPECT_EQ(style->OverflowBorderColorPressed, style->OverflowBorderColor); // the same group
}

// A clone takes over the same colour objects. Reloading it puts new objects into the clone and
// leaves the shared ones alone, so the original must not notice.
TEST_F(TabBarStyleTest, CloneSharesTheGroupsAndCopiesEveryValue) {
    const TarveshTabBarStylePtr system = TarveshTabBarStyle::ForSystem();
    const TarveshTabBarStylePtr clone = system->Clone();
    EXPECT_TRUE(clone->IsSystemAdaptive);
    for (const Member member : ColourMembers)
        EXPECT_EQ((*clone).*member, (*system).*member);
    const TarveshTabBarColor before = system->BackgroundColor;
    clone->loadSystemValues();
    EXPECT_EQ(system->BackgroundColor, before);
    // The fake has not changed between the two loads, so only the identity of the object can
    // differ here, not its colour.
    EXPECT_NE(clone->BackgroundColor, before);

    // The values differ from the defaults "System", -1 and false, so a Clone that merely built a
    // fresh style would be caught.
    TarveshTabBarStyle plain;
    plain.TextFont = QStringLiteral("Serif");
    plain.OverflowBorderRadius = 6;
    plain.TextBold = true;
    const TarveshTabBarStylePtr copy = plain.Clone();
    EXPECT_EQ(copy->TextFont, QStringLiteral("Serif"));
    EXPECT_EQ(copy->OverflowBorderRadius, 6);
    EXPECT_TRUE(copy->TextBold);
}

TEST_F(TabBarStyleTest, SystemStyleFollowsEachLightDarkSwitch) {
    withDarkModeSupport();
    const TarveshTabBarStylePtr style = TarveshTabBarStyle::ForSystem();
    EXPECT_EQ(style->BackgroundColor->Value(), sys(30));
    EXPECT_EQ(style->ItemForegroundColorHover->Value(), sys(14));
    // A width set by hand is a marker: the refill on the next switch overwrites it with 0, just as
    // it replaces the colours.
    style->BorderWidth = 3;

    switchTo(true);
    EXPECT_EQ(style->BackgroundColor->Value(), Color(0x222222));
    EXPECT_EQ(style->BorderColor->Value(), Color(0xFFFFFF));
    EXPECT_EQ(style->ItemForegroundColorHover->Value(), Color(0xFFFFFF));
    EXPECT_EQ(style->BorderWidth, 0.0);

    switchTo(false);
    EXPECT_EQ(style->BackgroundColor->Value(), sys(30));

    // A style nobody holds any more is let go; the switch still reaches the others.
    std::weak_ptr<TarveshTabBarStyle> gone;
    {
        // Only this pointer owns the style. If the code that passes switches on held an owning
        // reference, the weak pointer would not expire at the end of the block.
        const TarveshTabBarStylePtr temporary = TarveshTabBarStyle::ForSystem();
        gone = temporary;
    }
    EXPECT_TRUE(gone.expired());
    switchTo(true);
    EXPECT_EQ(style->BackgroundColor->Value(), Color(0x222222));
}

TEST_F(TabBarStyleTest, PaintRefillsAnAdaptiveStyleWhereNoSwitchIsReported) {
    // No dark-mode support: the listener keeps nothing, so only painting refills.
    const TarveshTabBarStylePtr style = TarveshTabBarStyle::ForSystem();
    EXPECT_EQ(TarveshColors::Windows::ListenerWindow(), 0u);
    open();
    bar->setStyle(style);
    addTabs({{"A", 100}});
    // Two markers for the refill: the width goes from 2 back to 0, while the text setting is not a
    // system value and survives.
    style->BorderWidth = 2;
    style->TextBold = true;
    fake().DarkMode = true;
    // The flag alone changes nothing; the style keeps its light colours until paint() runs.
    EXPECT_EQ(style->BackgroundColor->Value(), sys(30));
    paint();
    EXPECT_EQ(style->BorderWidth, 0.0);
    EXPECT_TRUE(style->TextBold);
    EXPECT_EQ(style->BackgroundColor->Value(), Color(0x222222));

    // A tab's own adaptive style is refilled too; a clone set to not adapt keeps its values.
    const TarveshTabBarStylePtr own = style->Clone();
    const TarveshTabBarStylePtr fixed = style->Clone();
    // Clone copied the adaptive flag as true, so it has to be cleared by hand. Both clones then
    // get width 5, and only the one that is refilled drops to 0.
    fixed->IsSystemAdaptive = false;
    own->BorderWidth = 5;
    fixed->BorderWidth = 5;
    bar->ItemAt(0)->setStyle(own);
    bar->Add(tab("B", 100));
    bar->ItemAt(1)->setStyle(fixed);
    paint();
    EXPECT_EQ(own->BorderWidth, 0.0);
    EXPECT_EQ(fixed->BorderWidth, 5.0);
}
