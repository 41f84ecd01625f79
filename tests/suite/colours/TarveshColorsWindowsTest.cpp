/*
 * Runs the Windows colour module against a fake system that answers from tables and records each
 * call as text. Tests set up versions, functions, registry answers and colours, call the module,
 * then compare both the colours and the recorded calls. The module keeps a found version and its
 * listener state between calls, so tests that change the version call Reset first. The last two
 * tests use the Qt-based appearance, which reads the application palette and reports the Windows
 * functions as missing.
 */
#include "suite/colours/TarveshColorsWindows.h"
#include "FakeAppearanceSupport.h"
#include "platform/QtAppearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
namespace W = TarveshColors::Windows;
namespace I = TarveshColors::Windows::Immersive;
using Message = Appearance::WindowMessage;

// Whether this one function is available decides between the immersive colours and the fallbacks,
// so tests switch between them through this name alone.
const QString ImmersiveFunction = QStringLiteral("GetImmersiveUserColorSetPreference");

// Fills the fake with colours computed from an index or type, so that an expected colour can be
// worked out again and a mix-up between two entries shows up as a wrong channel.
class TarveshColorsWindowsTest : public FakeAppearanceTest {
protected:
    void enableImmersive() { fake().SetAvailable(ImmersiveFunction, QStringLiteral("uxtheme.dll")); }
    // Gives every immersive colour name its own type and a colour whose red channel is the type.
    void nameImmersiveColors(const QStringList& names) {
        fake().ImmersiveColorSet = 5;
        // Types start at 1, so a name that was not registered, for which the lookup below gives 0,
        // can't match a registered colour.
        int type = 1;
        for (const QString& name : names) {
            fake().ImmersiveColorTypes[name] = type;
            fake().ImmersiveColors[{5, type}] = FakeAppearance::WindowsColor(type, 0x20, 0x30, 255);
            ++type;
        }
    }
    // Repeats the colour given to the name by nameImmersiveColors. The system's alpha 255 there
    // means opaque, which is alpha 0 in a Color, so none is passed here.
    Color immersive(const QString& name) {
        return Color::RGB(fake().ImmersiveColorTypes.value(name), 0x20, 0x30);
    }
    // The colour fillSysColors stores for the index: 13 gives (13, 113, 213). Up to index 30 the
    // channels stay within 255.
    static Color sys(int index) { return Color::RGB(index, index + 100, index + 200); }
    void fillSysColors() {
        for (int i = 0; i <= 30; ++i)
            fake().SysColors[i] = FakeAppearance::WindowsColor(i, i + 100, i + 200);
    }
};
} // namespace

TEST_F(TarveshColorsWindowsTest, VersionQueryTakesEachRecordLayoutInTurn) {
    // Wide function present: the extended record, then the basic one.
    fake().SetAvailable(QStringLiteral("GetVersionExW"), QStringLiteral("kernel32.dll"));
    // Only the 276-byte record gets an answer, so the attempt with 284 must fail first.
    fake().VersionAnswers[276] = {10, 0, 19045};
    W::Init();
    EXPECT_EQ(fake().Calls, QStringList({"GetVersionExW 284", "GetVersionExW 276"}));
    EXPECT_EQ(W::OSVersion().Major, 10);
    EXPECT_EQ(W::OSVersion().Build, 19045);
    // A successful query is never repeated.
    W::Init();
    // Other functions of the module must use the kept version as well, so the count stays at the
    // two queries of the first Init.
    W::apiGetColor(5);
    EXPECT_EQ(fake().Calls.filter(QStringLiteral("GetVersion")).size(), 2);

    // Wide function missing: the narrow one with its two record sizes.
    W::Reset();
    fake().Calls.clear();
    fake().SetAvailable(QStringLiteral("GetVersionExW"), QStringLiteral("Kernel32"), false);
    fake().VersionAnswers = {{156, {6, 3, 9600}}};
    // The first size already succeeds here, so the second, 148, is not tried.
    EXPECT_EQ(W::apiGetVersion().Minor, 3);
    EXPECT_EQ(fake().Calls, QStringList({"GetVersionExA 156"}));
}

TEST_F(TarveshColorsWindowsTest, FailedVersionQueryIsRepeatedAndMeansNoDarkModeSupport) {
    W::Init();
    EXPECT_EQ(fake().Calls, QStringList({"GetVersionExA 156", "GetVersionExA 148"}));
    EXPECT_EQ(W::OSVersion().Major, 0);
    EXPECT_FALSE(W::apiDarkModeSupport());
    // Init made two failed attempts, one for each record size, and the check for dark mode support
    // makes two more because no version was kept.
    EXPECT_EQ(fake().Calls.filter(QStringLiteral("GetVersion")).size(), 4);
    // Once the system answers, the version is kept.
    fake().VersionAnswers[148] = {10, 0, 17666};
    // The query runs again here without a Reset: 156 still fails and 148 now answers.
    EXPECT_TRUE(W::apiDarkModeSupport());
    EXPECT_EQ(W::OSVersion().Build, 17666);
}

TEST_F(TarveshColorsWindowsTest, DarkModeSupportStartsAtWindows10Build17666) {
    struct Case {
        int major, minor, build;
        bool supported;
    };
    // The rows on both sides of the limit differ by one build. Version 6.3 with build 20000 shows
    // that a high build alone is not enough, and major 0 stands for a system that gives no
    // version.
    const Case cases[] = {{10, 0, 17665, false}, {10, 0, 17666, true}, {10, 0, 22631, true},
                          {6, 3, 20000, false},  {11, 0, 17666, true}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        // Without this, the version found for the previous row would be used again.
        W::Reset();
        fake().VersionAnswers.clear();
        if (c.major != 0)
            fake().SetVersion(c.major, c.minor, c.build);
        EXPECT_EQ(W::apiDarkModeSupport(), c.supported) << c.major << "." << c.minor << "." << c.build;
    }
}

TEST_F(TarveshColorsWindowsTest, RegistryReadingOfDarkMode) {
    struct Case {
        bool supported;
        std::optional<bool> lightTheme;
        bool fails;
        bool dark;
    };
    const Case cases[] = {
        {true, false, false, true},         // "AppsUseLightTheme" 0
        {true, true, false, false},         // 1
        {true, std::nullopt, false, false}, // missing key or value
        {true, false, true, false},         // the read fails: light, and nothing escapes
        {false, false, false, false},       // old Windows: the registry is not consulted
    };
    for (const Case& c : cases) {
        W::Reset();
        fake().Calls.clear();
        fake().VersionAnswers.clear();
        // 17000 lies below the first supported build, 17666, so the registry must stay untouched
        // in that row.
        fake().SetVersion(10, 0, c.supported ? 19045 : 17000);
        fake().LightTheme = c.lightTheme;
        fake().RegistryFails = c.fails;
        fake().DarkMode = !c.dark; // the framework's answer must not leak into the registry reading
        EXPECT_EQ(W::apiGetDarkMode(), c.dark);
        // No listener window exists in this test, so the argument true leads to the registry
        // reading.
        EXPECT_EQ(W::IsDarkMode(true), c.dark);
        EXPECT_EQ(fake().Calls.contains(QStringLiteral("AppsUseLightTheme")), c.supported);
        // False always gives the framework's answer.
        EXPECT_EQ(W::IsDarkMode(false), !c.dark);
    }
}

TEST_F(TarveshColorsWindowsTest, SystemColourByIndexAndColourValues) {
    // Windows packs colours as 0x00BBGGRR, the reverse of Color. Reading 13 must therefore swap
    // the outer bytes, giving 0x2973CC.
    fake().SysColors[13] = 0x00CC7329; // blue CC, green 73, red 29
    EXPECT_EQ(W::apiGetColor(13), Color(0x2973CC));
    // The fake has no entry for 99, and the result is black.
    EXPECT_EQ(W::apiGetColor(99), Color(0x000000));
    EXPECT_EQ(fake().Calls.filter(QStringLiteral("GetSysColor")),
              QStringList({"GetSysColor 13", "GetSysColor 99"}));
    EXPECT_EQ(W::ColorToInt(Color(0x2973CC)), 0xCC7329u);
    // Alpha has no place in the Windows value and is dropped.
    EXPECT_EQ(W::ColorToInt(Color(0xFF2973CCu)), 0xCC7329u);
    EXPECT_EQ(W::ColorToInt(Color(0xFFFFFF)), 0xFFFFFFu);
}

TEST_F(TarveshColorsWindowsTest, AccentTakesThePreferenceThenColorizationThenHighlight) {
    fillSysColors();
    // The two sources pack their bytes differently: the preference has red lowest, the
    // colorization value has blue lowest. Exchanging the two conversions would swap red and blue,
    // which the distinct channels here reveal.
    fake().UserColorPreference = 0xAA332211; // red 11, green 22, blue 33
    fake().ColorizationColor = 0xC4445566;   // blue 66, green 55, red 44
    const QString pref = QStringLiteral("GetUserColorPreference");
    const QString dwm = QStringLiteral("DwmGetColorizationColor");
    struct Case {
        int major;
        bool hasPreference, hasColorization;
        Color expected;
    };
    // Below major version 10 both sources are passed over even when their functions exist, and so
    // they are when the version is unknown.
    const Case cases[] = {
        {10, true, true, Color(0x112233)}, {10, false, true, Color(0x445566)}, {10, false, false, sys(13)},
        {6, true, true, sys(13)},          {0, true, true, sys(13)},
    };
    for (const Case& c : cases) {
        W::Reset();
        fake().VersionAnswers.clear();
        if (c.major)
            fake().SetVersion(c.major, 0, 19045);
        fake().SetAvailable(pref, QStringLiteral("UxTheme.dll"), c.hasPreference);
        fake().SetAvailable(dwm, QStringLiteral("Dwmapi.dll"), c.hasColorization);
        EXPECT_EQ(W::Accent(), c.expected) << c.major << c.hasPreference << c.hasColorization;
    }
    // In dark mode without immersive colours the highlight fallback is the fixed blue.
    fake().DarkMode = true;
    // The last row left the version unknown, so the accent still comes from the fallback although
    // both functions are available.
    EXPECT_EQ(W::Accent(), Color(0x2973CC));
}

TEST_F(TarveshColorsWindowsTest, SystemColoursInEveryColumn) {
    fillSysColors();
    const QStringList names = {"ImmersiveControlDarkButtonBackgroundHover",
                               "ImmersiveControlLightButtonBackgroundHover",
                               "ImmersiveDarkChromeBlackMedium",
                               "ImmersiveControlContextMenuBackgroundRest",
                               "ImmersiveDarkChromeMedium",
                               "ImmersiveLightChromeMediumLow",
                               "ImmersiveControlDarkButtonBorderRest",
                               "ImmersiveControlLightButtonBorderRest",
                               "ImmersiveApplicationTextDarkTheme",
                               "ImmersiveApplicationTextLightTheme",
                               "ImmersiveControlDarkButtonTextDisabled",
                               "ImmersiveControlLightButtonTextDisabled"};
    nameImmersiveColors(names);
    // One function with its four possible results: immersive or fallback, each in dark and light
    // mode. Some fallbacks are a fixed colour in dark mode, others are the same system colour in
    // both.
    struct Row {
        const char* name;
        Color (*function)();
        const char* immersiveDark;
        const char* immersiveLight;
        Color fallbackDark;
        Color fallbackLight;
    };
    const Row rows[] = {
        {"BackgroundHighlight", &W::BackgroundHighlight, "ImmersiveControlDarkButtonBackgroundHover",
         "ImmersiveControlLightButtonBackgroundHover", Color(0x2973CC), sys(13)},
        {"BackgroundMenuFlat", &W::BackgroundMenuFlat, "ImmersiveDarkChromeBlackMedium",
         "ImmersiveControlContextMenuBackgroundRest", Color(0x222222), sys(30)},
        {"BackgroundWindow", &W::BackgroundWindow, "ImmersiveDarkChromeMedium",
         "ImmersiveLightChromeMediumLow", Color(0x000000), sys(5)},
        {"BevelDarkButton", &W::BevelDarkButton, "ImmersiveControlDarkButtonBorderRest",
         "ImmersiveControlLightButtonBorderRest", sys(16), sys(16)},
        {"BevelLightButton", &W::BevelLightButton, "ImmersiveControlDarkButtonBorderRest",
         "ImmersiveControlLightButtonBorderRest", sys(20), sys(20)},
        {"BevelDark", &W::BevelDark, "ImmersiveControlDarkButtonBorderRest",
         "ImmersiveControlLightButtonBorderRest", sys(21), sys(21)},
        {"BevelLight", &W::BevelLight, "ImmersiveControlDarkButtonBorderRest",
         "ImmersiveControlLightButtonBorderRest", sys(22), sys(22)},
        {"TextControl", &W::TextControl, "ImmersiveApplicationTextDarkTheme",
         "ImmersiveApplicationTextLightTheme", sys(18), sys(18)},
        {"TextWindow", &W::TextWindow, "ImmersiveApplicationTextDarkTheme",
         "ImmersiveApplicationTextLightTheme", sys(18), sys(18)},
        {"TextDisabled", &W::TextDisabled, "ImmersiveControlDarkButtonTextDisabled",
         "ImmersiveControlLightButtonTextDisabled", Color(0x878685), sys(17)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake().SetAvailable(ImmersiveFunction, QStringLiteral("uxtheme.dll"), true);
        fake().DarkMode = true;
        EXPECT_EQ(row.function(), immersive(row.immersiveDark));
        fake().DarkMode = false;
        EXPECT_EQ(row.function(), immersive(row.immersiveLight));
        // Availability changes here without a Reset, so it must be asked for at each request and
        // not remembered.
        fake().SetAvailable(ImmersiveFunction, QStringLiteral("uxtheme.dll"), false);
        fake().DarkMode = true;
        EXPECT_EQ(row.function(), row.fallbackDark);
        fake().DarkMode = false;
        EXPECT_EQ(row.function(), row.fallbackLight);
    }

    // These two look only at the mode.
    for (bool available : {true, false}) {
        fake().SetAvailable(ImmersiveFunction, QStringLiteral("uxtheme.dll"), available);
        fake().DarkMode = true;
        EXPECT_EQ(W::BorderControlFlat(), Color(0xFFFFFF));
        EXPECT_EQ(W::TextHighlight(), Color(0xFFFFFF));
        fake().DarkMode = false;
        // Compared with BevelDark and not with a fixed value, because in light mode that colour is
        // itself immersive or system colour 21, depending on availability.
        EXPECT_EQ(W::BorderControlFlat(), W::BevelDark());
        EXPECT_EQ(W::TextHighlight(), sys(14));
    }
}

TEST_F(TarveshColorsWindowsTest, ImmersiveColoursByName) {
    // Missing function: opaque black, and the ordinals are never called.
    EXPECT_FALSE(I::Supported());
    EXPECT_EQ(I::api_ColorForName(QStringLiteral("ImmersiveDarkChromeMedium")), Color(0x000000));
    EXPECT_EQ(I::DarkChromeMedium(), Color(0x000000));
    EXPECT_TRUE(fake().Calls.filter(QStringLiteral("Immersive")).isEmpty());

    enableImmersive();
    fake().ImmersiveColorSet = 7;
    fake().ImmersiveColorTypes = {{"ImmersiveDarkChromeMedium", 40}, {"ImmersiveLightChromeMediumLow", 41}};
    fake().ImmersiveColors = {{{7, 40}, FakeAppearance::WindowsColor(0x11, 0x22, 0x33, 255)},
                              {{7, 41}, FakeAppearance::WindowsColor(0x44, 0x55, 0x66, 0)}};
    fake().Calls.clear();
    EXPECT_EQ(I::DarkChromeMedium(), Color(0x112233)); // alpha 255 from the system is opaque
    // The order is set, type, colour: the colour request needs the 7 from the first call and the
    // 40 from the second.
    EXPECT_EQ(fake().Calls, QStringList({"GetImmersiveUserColorSetPreference 0 0",
                                         "GetImmersiveColorTypeFromName ImmersiveDarkChromeMedium",
                                         "GetImmersiveColorFromColorSetEx 7 40 0 0"}));
    // The alpha scales run in opposite directions, so the system's 0 becomes 255 in the top byte.
    EXPECT_EQ(I::LightChromeMediumLow(), Color(0xFF445566u)); // alpha 0 is fully transparent

    // Every named colour asks for "Immersive" + its own name.
    const std::pair<Color (*)(), const char*> named[] = {
        {&I::ApplicationTextDarkTheme, "ImmersiveApplicationTextDarkTheme"},
        {&I::ApplicationTextLightTheme, "ImmersiveApplicationTextLightTheme"},
        {&I::ControlContextMenuBackgroundRest, "ImmersiveControlContextMenuBackgroundRest"},
        {&I::ControlDarkButtonBackgroundDisabled, "ImmersiveControlDarkButtonBackgroundDisabled"},
        {&I::ControlDarkButtonBackgroundHover, "ImmersiveControlDarkButtonBackgroundHover"},
        {&I::ControlDarkButtonBorderRest, "ImmersiveControlDarkButtonBorderRest"},
        {&I::ControlDarkButtonTextDisabled, "ImmersiveControlDarkButtonTextDisabled"},
        {&I::ControlLightButtonBackgroundDisabled, "ImmersiveControlLightButtonBackgroundDisabled"},
        {&I::ControlLightButtonBackgroundHover, "ImmersiveControlLightButtonBackgroundHover"},
        {&I::ControlLightButtonBorderRest, "ImmersiveControlLightButtonBorderRest"},
        {&I::ControlLightButtonTextDisabled, "ImmersiveControlLightButtonTextDisabled"},
        {&I::DarkChromeBlackMedium, "ImmersiveDarkChromeBlackMedium"},
        {&I::DarkChromeMedium, "ImmersiveDarkChromeMedium"},
        {&I::LightChromeMediumLow, "ImmersiveLightChromeMediumLow"},
    };
    for (const auto& [function, name] : named) {
        fake().Calls.clear();
        // The returned colour is ignored; most of these names have no entry in the fake, and only
        // the name asked for counts.
        function();
        EXPECT_TRUE(fake().Calls.contains(QStringLiteral("GetImmersiveColorTypeFromName ") + name)) << name;
    }
}

TEST_F(TarveshColorsWindowsTest, ListenerDoesNothingWithoutDarkModeSupport) {
    // One build below the limit. Although the fake is dark, the callback isn't called, the mode
    // isn't recorded and no window is made.
    fake().SetVersion(10, 0, 17665);
    fake().DarkMode = true;
    int calls = 0;
    W::AppearanceListenerAdd([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(W::ListenerIsDarkMode());
    EXPECT_EQ(fake().WindowCount(), 0);
}

TEST_F(TarveshColorsWindowsTest, ListenerWithoutCallbackOnlyRecordsTheMode) {
    fake().SetVersion(10, 0, 19045);
    fake().DarkMode = true;
    W::AppearanceListenerAdd({});
    EXPECT_TRUE(W::ListenerIsDarkMode());
    // A window of 0 means none: without a callback there is nobody to tell about later changes.
    EXPECT_EQ(W::ListenerWindow(), 0u);
    EXPECT_EQ(fake().WindowCount(), 0);
}

TEST_F(TarveshColorsWindowsTest, ListenerCallsBackAtOnceAndAtEachSwitch) {
    fake().SetVersion(10, 0, 19045);
    fake().LightTheme = true;
    QStringList events;
    W::AppearanceListenerAdd([&] { events << "first"; });
    W::AppearanceListenerAdd([&] { events << "second"; });
    // Each registration calls its own callback once. Adding the second must not call the first
    // again, or "first" would appear twice.
    EXPECT_EQ(events, QStringList({"first", "second"}));
    EXPECT_EQ(fake().WindowCount(), 1); // the second registration reuses the window
    const auto window = W::ListenerWindow();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(W::IsDarkMode(true));

    // The user switches to dark mode: the window first applies the state it held, then reads the
    // new one and calls back in order of registration.
    fake().LightTheme = false;
    fake().Calls.clear();
    events.clear();
    // The result 1 marks the message as handled. Message 26 counts only with this text; with
    // another text or none it is passed on.
    EXPECT_EQ(fake().Send(window, Message{26, 0, 0, QStringLiteral("immersivecolorset")}), 1);
    // The zeros in the mode and attribute calls are the old light state. The registry is read
    // last, so the new dark state reaches the window only with the next message.
    EXPECT_EQ(fake().Calls, QStringList({"SetPreferredAppMode 0", "AllowDarkModeForWindow 1 1",
                                         "SetWindowDarkModeAttribute 1 0", "RefreshImmersiveColorPolicyState",
                                         "AppsUseLightTheme"}));
    EXPECT_EQ(events, QStringList({"first", "second"}));
    EXPECT_TRUE(W::IsDarkMode(true));   // from the listener's state while its window exists
    EXPECT_FALSE(W::IsDarkMode(false)); // still the framework's answer

    // No change: no callbacks, but the held (dark) state reaches the window.
    fake().Calls.clear();
    events.clear();
    // Message 794 needs no text to be treated as a possible change.
    EXPECT_EQ(fake().Send(window, Message{794, 0, 0, std::nullopt}), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(fake().Calls.first(), QStringLiteral("SetPreferredAppMode 1"));

    fake().LightTheme = true;
    // Back to light through a third message number, 798: both callbacks run again and the held
    // state follows.
    EXPECT_EQ(fake().Send(window, Message{798, 0, 0, std::nullopt}), 1);
    EXPECT_EQ(events, QStringList({"first", "second"}));
    EXPECT_FALSE(W::IsDarkMode(true));
}

TEST_F(TarveshColorsWindowsTest, OtherMessagesGoToThePreviousProcedure) {
    fake().SetVersion(10, 0, 19045);
    int calls = 0;
    W::AppearanceListenerAdd([&] { ++calls; });
    const auto window = W::ListenerWindow();
    fake().LightTheme = false; // a change that must not be noticed through these messages
    fake().Calls.clear();
    // The window's own handler must hand the message over and return the previous procedure's
    // result unchanged.
    EXPECT_EQ(fake().Send(window, Message{26, 0, 0, QStringLiteral("Policy")}),
              fake().DefaultProcedureResult);
    EXPECT_EQ(fake().Send(window, Message{26, 0, 0, std::nullopt}), fake().DefaultProcedureResult);
    EXPECT_EQ(fake().Send(window, Message{15, 0, 0, std::nullopt}), fake().DefaultProcedureResult);
    EXPECT_EQ(fake().Calls,
              QStringList({"DefaultProcedure 1 26", "DefaultProcedure 1 26", "DefaultProcedure 1 15"}));
    // The single call is the one made at registration; the pending change to dark stays unnoticed.
    EXPECT_EQ(calls, 1);
}

TEST_F(TarveshColorsWindowsTest, ColourRequestsGetTheWindowColoursAndOneBrush) {
    fake().SetVersion(10, 0, 19045);
    fillSysColors();
    W::AppearanceListenerAdd([] {});
    const auto window = W::ListenerWindow();
    fake().Calls.clear();
    // The answer to a colour request is the brush, and the colours are set on the handle passed
    // in, 77. The background is system colour 5, (5, 105, 205), written as 0xcd6905 in Windows
    // order; the text is colour 18, (18, 118, 218), written as 0xda7612.
    const qintptr brush = fake().Send(window, Message{310, 77, 0, std::nullopt});
    // Drops the lookups of system colours, whose number and order don't matter here.
    fake().Calls = fake().Calls.filter(QRegularExpression(QStringLiteral("^(?!GetSysColor)")));
    EXPECT_EQ(fake().Calls, QStringList({"SetBkColor 77 0xcd6905", "SetTextColor 77 0xda7612",
                                         QStringLiteral("CreateSolidBrush 0xcd6905 = %1").arg(brush)}));
    // The same background reuses the brush; a new one frees the old.
    EXPECT_EQ(fake().Send(window, Message{312, 78, 0, std::nullopt}), brush);
    fake().DarkMode = true; // BackgroundWindow becomes black
    const qintptr darkBrush = fake().Send(window, Message{312, 78, 0, std::nullopt});
    EXPECT_NE(darkBrush, brush);
    // Exactly one brush is alive, so the old one was freed when the new one was made. Without
    // that, each colour change would leave a brush behind.
    EXPECT_EQ(fake().LiveBrushes(), QSet<Appearance::Handle>({Appearance::Handle(darkBrush)}));
}

TEST(QtAppearanceTest, AnswersFromThePaletteAndReportsWindowsFunctionsMissing) {
    QtAppearance appearance;
    // The palette belongs to the whole application, so it is kept here and put back before the
    // test ends.
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Highlight, QColor(0x29, 0x73, 0xCC));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(appearance.IsDarkMode());
    EXPECT_EQ(appearance.AppsUseLightTheme(), std::optional<bool>(false));
    // The highlight 0x2973CC comes back in Windows byte order, so the module can convert it as it
    // does a real system colour.
    EXPECT_EQ(appearance.GetSysColor(13), 0xCC7329u);
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(appearance.IsDarkMode());
    QGuiApplication::setPalette(saved);

    for (const char* function : {"GetVersionExW", "GetUserColorPreference", "DwmGetColorizationColor",
                                 "GetImmersiveUserColorSetPreference"})
        EXPECT_FALSE(appearance.IsFunctionAvailable(QLatin1String(function), QStringLiteral("uxtheme.dll")));
    // An empty result, not a version of zeros, reports that the query failed.
    EXPECT_FALSE(appearance.GetVersionEx(true, 284).has_value());
    EXPECT_FALSE(appearance.GetVersionEx(false, 148).has_value());
}

TEST(QtAppearanceTest, ColourModuleFallsBackOnLinux) {
    Appearance::SetInstance(std::make_unique<QtAppearance>());
    // Forgets the version and listener state that earlier tests may have left behind, so that the
    // module starts afresh on the new instance.
    W::Reset();
    const QPalette saved = QGuiApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    light.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0x90));
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(W::apiDarkModeSupport());
    EXPECT_EQ(W::Accent(), Color(0x306090)); // no accent source: the palette's highlight
    // Without the immersive functions, a direct request for a named colour gives opaque black.
    EXPECT_EQ(I::ControlDarkButtonBorderRest(), Color(0x000000));
    QGuiApplication::setPalette(saved);
    // Both the module's state and the instance outlive the test, so they are cleared for whichever
    // test runs next.
    W::Reset();
    Appearance::SetInstance(nullptr);
}
