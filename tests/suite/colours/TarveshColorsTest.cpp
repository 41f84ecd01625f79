/*
 * Checks the packed colour type, its HSV conversion, the pair of light and dark colours, the
 * colour arithmetic and the system-aware colours. The arithmetic tests are tables of input and
 * expected output that need no system. The fixture-based tests set values on a fake appearance and
 * then ask for colours; since the mode is looked up at each request, changing the fake between two
 * checks is enough to change the answer.
 */
#include "suite/colours/TarveshColors.h"
#include "FakeAppearanceSupport.h"
#include "suite/colours/Color.h"
#include "suite/colours/ColorGroup.h"

#include <gtest/gtest.h>

namespace {
using namespace TarveshColors;

// Gives failure messages a readable colour as a standard string, which streams into them directly.
std::string text(Color color) {
    return color.ToString().toStdString();
}

using TarveshColorsTest = FakeAppearanceTest;
using ColorGroupTest = FakeAppearanceTest;
} // namespace

TEST(ColorTest, PackedValueChannelsAndQtConversion) {
    const Color color = Color::RGB(0x73, 0xA8, 0x39, 180);
    EXPECT_EQ(color.ToInteger(), 0xB473A839u);
    EXPECT_EQ(color, Color(0xB473A839u));
    // The integer holds alpha in its top byte (180 is B4), but the text puts it last. With alpha 0
    // the text has no alpha digits, as the next check shows.
    EXPECT_EQ(text(color), "&c73A839B4");
    EXPECT_EQ(text(Color(0x033C73)), "&c033C73");
    // Qt counts opacity: transparency 0 is alpha 255 and 255 is alpha 0.
    EXPECT_EQ(Color(0x033C73).toQColor(), QColor(3, 60, 115, 255));
    EXPECT_EQ(Color::RGB(1, 2, 3, 255).toQColor().alpha(), 0);
    // 255 - 180 = 75. Converting back subtracts again, so the round trip loses nothing.
    EXPECT_EQ(color.toQColor().alpha(), 75);
    EXPECT_EQ(Color::fromQColor(color.toQColor()), color);
    // Channels outside 0 to 255 are clamped rather than spilling into their neighbours.
    EXPECT_EQ(Color::RGB(300, -5, 128, 999), Color(0xFFFF0080u));
}

TEST(ColorTest, HsvConstructorClampsWrapsAndRejectsNothing) {
    struct Case {
        double h, s, v;
        quint32 expected;
    };
    // Hue is counted in turns and wraps: 1.25 and -0.75 both mean 0.25, a quarter turn, whose red
    // channel of 127.5 rounds up to 0x80. Saturation and value are clamped instead, so 1.5 acts as
    // 1 and -0.2 as 0. NaN counts as 0, giving red for the hue and white for the saturation.
    const Case cases[] = {
        {0.0, 1.0, 1.0, 0xFF0000},          {1.0 / 3, 1.0, 1.0, 0x00FF00},      {2.0 / 3, 1.0, 1.0, 0x0000FF},
        {1.25, 1.0, 1.0, 0x80FF00},         {-0.75, 1.0, 1.0, 0x80FF00},        {0.5, 1.5, 0.5, 0x008080},
        {0.5, -0.2, 0.5, 0x808080},         {0.0, 0.0, 1.7, 0xFFFFFF},          {0.0, 1.0, -0.3, 0x000000},
        {std::nan(""), 1.0, 1.0, 0xFF0000}, {0.0, std::nan(""), 1.0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        const Color color = Color::HSV(c.h, c.s, c.v, 7);
        // The 7 passed as alpha must come through unchanged in the top byte.
        EXPECT_EQ(color, Color(c.expected | 0x07000000u))
            << c.h << " " << c.s << " " << c.v << " gave " << text(color);
    }
}

TEST(ColorTest, HsvRoundTripGivesEveryColourBack) {
    // An amount of 0 must give the colour back: the HSV view and the constructor are exact inverses
    // on 8-bit channels.
    for (int r = 0; r < 256; r += 5) {
        // The steps of 5, 3 and 7 keep the run short at 52 * 86 * 37 = 165464 colours. The
        // assertion stops at the first colour that doesn't survive, so a failure prints one line
        // and not thousands.
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 7) {
                const Color color = Color::RGB(r, g, b, 42);
                ASSERT_EQ(Color::HSV(color.Hue(), color.Saturation(), color.Value(), color.Alpha()), color)
                    << text(color);
            }
        }
    }
}

TEST_F(ColorGroupTest, GivesTheColourOfTheCurrentAppearance) {
    const ColorGroup pair(Color(0xF8F9FA), Color(0x222222));
    const ColorGroup single = Color(0x033C73);
    fake().DarkMode = false;
    EXPECT_EQ(pair.Value(), Color(0xF8F9FA));
    EXPECT_EQ(Color(single), Color(0x033C73));
    fake().DarkMode = true;
    EXPECT_EQ(pair.Value(), Color(0x222222));
    EXPECT_EQ(single.Value(), Color(0x033C73));
    // An explicit argument overrides the current mode, which is still dark here.
    EXPECT_EQ(pair.Value(false), Color(0xF8F9FA));
}

TEST(TarveshColorsArithmetic, BrightnessDarkTestAndReadableComplement) {
    struct Case {
        quint32 color;
        double brightness;
        bool dark;
        quint32 complement;
    };
    // Brightness is 0.299 red + 0.587 green + 0.114 blue. For 0x033C73 that is 0.897 + 35.22 +
    // 13.11 = 49.227. The grey rows fix the limit: 127 is dark and 128 is not.
    const Case cases[] = {
        {0x033C73, 49.227, true, 0xFFFFFF},
        {0xF8F9FA, 248.815, false, 0x000000},
        {0x808080, 128.0, false, 0x000000},
        {0x7F7F7F, 127.0, true, 0xFFFFFF},
        // Alpha plays no part, and the complement is always opaque.
        {0xFF000000, 0.0, true, 0xFFFFFF},
        {0x80FFFFFF, 255.0, false, 0x000000},
        {0x00FF00, 149.685, false, 0x000000},
        {0x0000FF, 29.07, true, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(Color(c.color)));
        EXPECT_DOUBLE_EQ(GetBrightness(Color(c.color)), c.brightness);
        EXPECT_EQ(IsDark(Color(c.color)), c.dark);
        EXPECT_EQ(ComplementReadable(Color(c.color)), Color(c.complement));
    }
}

TEST(TarveshColorsArithmetic, HsvOperationsIncludingAmountsThatLeaveTheRange) {
    // The trailing underscores matter: a local Lighten would hide the function of that name, which
    // the switch below calls.
    enum Op { Lighten_, Darken_, Saturate_, Desaturate_ };
    struct Case {
        Op op;
        quint32 in;
        // Percentage points added to or taken from value or saturation, not a factor. Lightening
        // 0x033C73 by 20 raises its largest channel from 115 by 51 (20 percent of 255) to 166, or
        // 0xA6, and the others follow so that hue and saturation stay.
        double amount;
        quint32 out;
    };
    // Expected values come from the standard HSV model (rounded to the nearest channel value),
    // with saturation and value clamped to 0 to 1.
    const Case cases[] = {
        {Lighten_, 0x033C73, 20, 0x0457A6},  // the text field's background
        {Lighten_, 0x343A40, 20, 0x5D6873},  // the find bar's clear button
        {Lighten_, 0x0D6EFD, 50, 0x0D6FFF},  // value would reach 1.49
        {Lighten_, 0xF8F9FA, 20, 0xFDFEFF},  // value would reach 1.18
        {Lighten_, 0x033C73, -10, 0x022F5A}, // a negative amount darkens
        {Lighten_, 0x808080, 10, 0x9A9A9A},
        {Lighten_, 0x033C73, 0, 0x033C73},
        {Darken_, 0x033C73, 10, 0x022F5A},
        {Darken_, 0x033C73, 5, 0x033566},
        {Darken_, 0xF8F9FA, 20, 0xC5C6C7}, // the magnifier
        {Darken_, 0xF8F9FA, 50, 0x7A7A7B}, // disabled segment text
        {Darken_, 0xF8F9FA, 90, 0x141415},
        {Darken_, 0x73A839, 90, 0x000000},   // value would fall to -0.24
        {Saturate_, 0x033C73, 10, 0x003B73}, // the title bar: saturation would reach 1.074
        {Saturate_, 0x033C73, 20, 0x003B73},
        {Saturate_, 0x806040, 20, 0x805326},
        {Saturate_, 0x808080, 50, 0x804040},    // a grey has hue 0, so it turns red
        {Desaturate_, 0x033C73, 15, 0x144473},  // sidebar and section header
        {Desaturate_, 0x033C73, 45, 0x375573},  // the main window's icons
        {Desaturate_, 0x033C73, 150, 0x737373}, // saturation would fall to -0.53
        {Desaturate_, 0xC71C22, 30, 0xC7585C},
        {Desaturate_, 0x033C73, -10, 0x003B73}, // a negative amount saturates
    };
    for (const Case& c : cases) {
        // Each row runs opaque and with alpha 180. The table colours have an empty top byte, so
        // the alpha can simply be or-ed into input and expectation.
        for (int alpha : {0, 180}) {
            const Color in = Color(c.in | (quint32(alpha) << 24));
            Color out;
            switch (c.op) {
            case Lighten_:
                out = Lighten(in, c.amount);
                break;
            case Darken_:
                out = Darken(in, c.amount);
                break;
            case Saturate_:
                out = Saturate(in, c.amount);
                break;
            case Desaturate_:
                out = Desaturate(in, c.amount);
                break;
            }
            EXPECT_EQ(out, Color(c.out | (quint32(alpha) << 24)))
                << "operation " << c.op << " of " << text(in) << " by " << c.amount << " gave " << text(out);
        }
    }
    EXPECT_EQ(Darken(Color(0x033C73), -10), Lighten(Color(0x033C73), 10));
}

TEST(TarveshColorsArithmetic, SetAlphaChannelReplacesOnlyTheAlpha) {
    struct Case {
        quint32 in;
        int alpha;
        quint32 out;
    };
    // Alpha outside 0 to 255 is clamped: 300 gives FF and -1 gives 00, with the colour digits
    // untouched.
    const Case cases[] = {
        {0x73A839, 180, 0xB473A839},  {0xF8F9FA, 230, 0xE6F8F9FA},   {0xC71C22, 180, 0xB4C71C22},
        {0xB473A839, 0, 0x0073A839},  {0x00123456, 255, 0xFF123456}, {0x64123456, 300, 0xFF123456},
        {0x64123456, -1, 0x00123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetAlphaChannel(Color(c.in), c.alpha), Color(c.out)) << text(Color(c.in)) << " " << c.alpha;
}

TEST_F(TarveshColorsTest, SystemAwareForwardsToTheWindowsColours) {
    fake().SysColors = {{13, FakeAppearance::WindowsColor(0x11, 0x22, 0x33)},
                        {18, FakeAppearance::WindowsColor(0x44, 0x55, 0x66)},
                        {17, FakeAppearance::WindowsColor(0x77, 0x88, 0x99)},
                        {21, FakeAppearance::WindowsColor(1, 2, 3)},
                        {22, FakeAppearance::WindowsColor(4, 5, 6)}};
    fake().DarkMode = false;
    EXPECT_EQ(SystemAware::Accent(), Color(0x112233)); // no version: the highlight colour
    EXPECT_EQ(SystemAware::TextControl(), Color(0x445566));
    EXPECT_EQ(SystemAware::TextControlDisabled(), Color(0x778899));
    EXPECT_EQ(SystemAware::BevelDark(), Color(0x010203));
    EXPECT_EQ(SystemAware::BevelLight(), Color(0x040506));
    EXPECT_EQ(SystemAware::BackgroundControlDisabled(), Color(0xF4F4F4));
    fake().DarkMode = true;
    EXPECT_EQ(SystemAware::BackgroundControlDisabled(), Color(0x0B0B0B));
    // In dark mode this is a fixed grey; the system colour 17 set above is used only in light
    // mode.
    EXPECT_EQ(SystemAware::TextControlDisabled(), Color(0x878685));
    EXPECT_TRUE(SystemAware::IsDarkMode(false));
    EXPECT_TRUE(SystemAware::IsDarkMode(true));
    fake().DarkMode = false;
    EXPECT_FALSE(SystemAware::IsDarkMode(true));
    EXPECT_FALSE(MacOS::IsReducedMotion());

    // With the immersive colours, the disabled background is the immersive one of the mode.
    fake().SetAvailable(QStringLiteral("GetImmersiveUserColorSetPreference"), QStringLiteral("uxtheme.dll"));
    fake().ImmersiveColorSet = 3;
    // A name leads to a type, and set and type together lead to the colour: set 3 with type 10 is
    // the dark entry, with type 11 the light one.
    fake().ImmersiveColorTypes = {{QStringLiteral("ImmersiveControlDarkButtonBackgroundDisabled"), 10},
                                  {QStringLiteral("ImmersiveControlLightButtonBackgroundDisabled"), 11}};
    fake().ImmersiveColors = {{{3, 10}, FakeAppearance::WindowsColor(9, 9, 9, 255)},
                              {{3, 11}, FakeAppearance::WindowsColor(0xEE, 0xEE, 0xEE, 255)}};
    EXPECT_EQ(SystemAware::BackgroundControlDisabled(), Color(0xEEEEEE));
    fake().DarkMode = true;
    EXPECT_EQ(SystemAware::BackgroundControlDisabled(), Color(0x090909));
}
