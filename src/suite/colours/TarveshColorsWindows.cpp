/*
 * Reads the system's colours and dark-mode setting through Appearance and runs registered
 * callbacks when that setting changes. Colour functions prefer an immersive colour where supported
 * and otherwise fall back to a fixed dark value or a system index, with the framework's dark-mode
 * answer choosing the variant. One shared ModuleState holds the version, the callbacks, the hidden
 * window and its brush, and Init must fill the version before a decision rests on it.
 * AppearanceListenerAdd creates the window and installs WindowProcWide, which reads the setting
 * again on change messages and reports a switch through invokeDelegates.
 */
#include "suite/colours/TarveshColorsWindows.h"

#include <vector>

namespace TarveshColors::Windows {

namespace {
constexpr quint32 SettingChange = 26;
constexpr quint32 ThemeChanged = 794;
constexpr quint32 CompositionChanged = 798;
constexpr quint32 DialogColor = 310;
constexpr quint32 StaticColor = 312;

// Zero marks what is not there yet: version.Major before a successful query, procWindow before the
// listener starts, brush before the first colour request.
struct ModuleState {
    OSVersionInfo version;
    bool isDarkMode = false;
    Appearance::WindowHandle procWindow = 0;
    Appearance::WindowProcedure prevProc;
    std::vector<AppearanceChanged> themeDelegates;
    // The brush handed out for the colour requests: kept while its colour stays, freed when the
    // background changes, so repeated requests do not leak one brush each.
    Appearance::Handle brush = 0;
    quint32 brushColor = 0;
};

ModuleState& state() {
    // Built at first use, so it does not depend on the initialisation order of other files'
    // statics.
    static ModuleState s;
    return s;
}

Appearance& system() {
    return Appearance::Instance();
}

Color fromWindowsColor(quint32 value) {
    // Windows keeps red in the lowest byte, the reverse of Color: 0xCC7329 becomes red 0x29, green
    // 0x73, blue 0xCC. The top byte is ignored and the result is opaque.
    return Color::RGB(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool dark() {
    return IsDarkMode(false);
}
} // namespace

void Init() {
    if (state().version.Major != 0)
        return;
    state().version = apiGetVersion();
}

OSVersionInfo apiGetVersion() {
    std::optional<Appearance::VersionInfo> result;
    if (system().IsFunctionAvailable(QStringLiteral("GetVersionExW"), QStringLiteral("Kernel32"))) {
        // The second request is made only when the first comes back empty.
        result = system().GetVersionEx(true, 284);
        if (!result)
            result = system().GetVersionEx(true, 276);
    } else {
        result = system().GetVersionEx(false, 156);
        if (!result)
            result = system().GetVersionEx(false, 148);
    }
    // Major stays 0 here, which Init takes as not yet known, so the next use queries again.
    if (!result)
        return {};
    return OSVersionInfo{result->Major, result->Minor, result->Build};
}

OSVersionInfo OSVersion() {
    return state().version;
}

bool apiDarkModeSupport() {
    Init();
    // A failed query leaves 0.0.0, which counts as no support. On version 10, build 17665 is still
    // refused and 17666 accepted.
    return state().version.Major >= 10 && state().version.Build >= 17666;
}

bool apiGetDarkMode() {
    Init();
    if (!apiDarkModeSupport())
        return false;
    try {
        const std::optional<bool> light = system().AppsUseLightTheme();
        // A missing setting reads as light mode, not as an error.
        return light.has_value() && !*light;
    } catch (...) {
        // Whatever stops the reading reads as light mode.
        return false;
    }
}

bool IsDarkMode(bool flag) {
    Init();
    if (!flag)
        return Color::IsDarkMode();
    if (!apiDarkModeSupport())
        return false;
    // While the window exists, the state only moves when a change message is handled, so callers
    // see the same mode the callbacks were told about.
    if (state().procWindow != 0)
        return state().isDarkMode;
    return apiGetDarkMode();
}

Color apiGetColor(int index) {
    Init();
    return fromWindowsColor(system().GetSysColor(index));
}

Color Accent() {
    Init();
    const int major = state().version.Major;
    if (major > 6 && system().IsFunctionAvailable(QStringLiteral("GetUserColorPreference"),
                                                  QStringLiteral("UxTheme.dll"))) {
        // The mask drops the top byte; red is lowest here, as in the system colours.
        return fromWindowsColor(system().GetUserColorPreference(false) & 0xFFFFFF);
    }
    if (major > 6 && system().IsFunctionAvailable(QStringLiteral("DwmGetColorizationColor"),
                                                  QStringLiteral("Dwmapi.dll"))) {
        const quint32 c = system().DwmGetColorizationColor();
        // This source has blue in the lowest byte and red in the third, so fromWindowsColor would
        // swap the two.
        return Color::RGB(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
    }
    return BackgroundHighlight();
}

Color BackgroundHighlight() {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::ControlDarkButtonBackgroundHover()
                      : Immersive::ControlLightButtonBackgroundHover();
    // The literal is in Color's own order, 0xRRGGBB with alpha 0, while apiGetColor converts from
    // the Windows order.
    return dark() ? Color(0x2973CC) : apiGetColor(13);
}

Color BackgroundMenuFlat() {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::DarkChromeBlackMedium() : Immersive::ControlContextMenuBackgroundRest();
    return dark() ? Color(0x222222) : apiGetColor(30);
}

Color BackgroundWindow() {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::DarkChromeMedium() : Immersive::LightChromeMediumLow();
    return dark() ? Color(0x000000) : apiGetColor(5);
}

namespace {
// The four bevels share the immersive border colour and differ only in their system index.
Color bevel(int index) {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::ControlDarkButtonBorderRest() : Immersive::ControlLightButtonBorderRest();
    return apiGetColor(index);
}
} // namespace

Color BevelDarkButton() {
    return bevel(16);
}

Color BevelLightButton() {
    return bevel(20);
}

Color BevelDark() {
    return bevel(21);
}

Color BevelLight() {
    return bevel(22);
}

Color TextControl() {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::ApplicationTextDarkTheme() : Immersive::ApplicationTextLightTheme();
    return apiGetColor(18);
}

Color TextWindow() {
    return TextControl();
}

Color TextDisabled() {
    Init();
    if (Immersive::Supported())
        return dark() ? Immersive::ControlDarkButtonTextDisabled()
                      : Immersive::ControlLightButtonTextDisabled();
    return dark() ? Color(0x878685) : apiGetColor(17);
}

Color BorderControlFlat() {
    Init();
    // Dark mode gives white even where immersive colours are supported; only the light case goes
    // through the bevel.
    return dark() ? Color(0xFFFFFF) : BevelDark();
}

Color TextHighlight() {
    Init();
    return dark() ? Color(0xFFFFFF) : apiGetColor(14);
}

quint32 ColorToInt(Color color) {
    // The inverse of fromWindowsColor: 0x2973CC gives 41 + 256 * 115 + 65536 * 204 = 0xCC7329.
    return quint32(color.Red()) + 256u * quint32(color.Green()) + 65536u * quint32(color.Blue());
}

void AppearanceListenerAdd(const AppearanceChanged& callback) {
    if (!apiDarkModeSupport())
        return;
    // Recorded before the callback runs, so that ListenerIsDarkMode already answers inside it.
    state().isDarkMode = IsDarkMode(false);
    if (!callback)
        return;
    state().themeDelegates.push_back(callback);
    callback();
    // Tested after the callback: if that registered another one, the window already exists and
    // must not be created twice.
    if (state().procWindow == 0) {
        state().procWindow = system().CreateHiddenWindow();
        apiSubclassWindow();
    }
}

void apiSubclassWindow() {
    // Meant to run once per window. A second call would record WindowProcWide as its own
    // predecessor, and unhandled messages would call it without end.
    state().prevProc = system().SetWindowProcedure(state().procWindow, &WindowProcWide);
}

qintptr WindowProcWide(Appearance::WindowHandle window, const Appearance::WindowMessage& message) {
    // Text may be absent, so it is tested before it is read. Setting changes with another text go
    // on to the previous procedure.
    const bool colorSetChanged =
        message.Number == SettingChange && message.Text &&
        message.Text->compare(QLatin1String("ImmersiveColorSet"), Qt::CaseInsensitive) == 0;
    if (colorSetChanged || message.Number == ThemeChanged || message.Number == CompositionChanged) {
        // The state held before the change: the new one reaches the window at the next message.
        const bool held = state().isDarkMode;
        system().SetPreferredAppMode(held);
        system().AllowDarkModeForWindow(window, true);
        system().SetWindowDarkModeAttribute(window, held);
        system().RefreshImmersiveColorPolicyState();
        // Asks the setting directly: IsDarkMode(true) would return the stored state while the
        // window exists, and no change would ever be noticed.
        const bool now = apiGetDarkMode();
        if (now != state().isDarkMode) {
            // Stored before the callbacks run, so they read the new mode. Further messages about
            // the same switch then find no difference and call nobody.
            state().isDarkMode = now;
            invokeDelegates();
        }
        return 1;
    }
    if (message.Number == DialogColor || message.Number == StaticColor) {
        const quint32 background = ColorToInt(BackgroundWindow());
        system().SetBkColor(message.First, background);
        system().SetTextColor(message.First, ColorToInt(TextControl()));
        auto& s = state();
        // The test for 0 is needed besides the colour: a black background is 0, the same as the
        // initial brushColor, and would otherwise return no brush.
        if (s.brush == 0 || s.brushColor != background) {
            if (s.brush != 0)
                system().DeleteBrush(s.brush);
            s.brush = system().CreateSolidBrush(background);
            s.brushColor = background;
        }
        // The brush remains owned by the state, which reuses it for later requests.
        return qintptr(s.brush);
    }
    const Appearance::WindowProcedure previous = state().prevProc;
    return previous ? previous(window, message) : 0;
}

void invokeDelegates() {
    // A copy: a callback may register another, which is then called at its registration.
    const std::vector<AppearanceChanged> delegates = state().themeDelegates;
    for (const auto& callback : delegates) {
        // Calling an empty std::function would throw.
        if (callback)
            callback();
    }
}

bool ListenerIsDarkMode() {
    return state().isDarkMode;
}

Appearance::WindowHandle ListenerWindow() {
    return state().procWindow;
}

void Reset() {
    // With Major and procWindow back at 0, the next use queries the version again and the next
    // registration creates a new window.
    state() = ModuleState{};
}

} // namespace TarveshColors::Windows

namespace TarveshColors::Windows::Immersive {

namespace {
Appearance& system() {
    return Appearance::Instance();
}

Color named(const char* name) {
    if (!Supported())
        return Color();
    // Completes the system's name: DarkChromeMedium is looked up as ImmersiveDarkChromeMedium.
    return api_ColorForName(QStringLiteral("Immersive") + QLatin1String(name));
}
} // namespace

bool Supported() {
    // Asked afresh at each call and not stored, so the answer follows a replaced appearance
    // service without a reset.
    return system().IsFunctionAvailable(QStringLiteral("GetImmersiveUserColorSetPreference"),
                                        QStringLiteral("uxtheme.dll"));
}

Color api_ColorForName(const QString& name) {
    if (!Supported())
        return Color();
    const int colorSet = api_GetImmersiveUserColorSetPreference();
    const int colorType = api_GetImmersiveColorTypeFromName(name);
    const quint32 c = api_GetImmersiveColorFromColorSetEx(colorSet, colorType);
    // Red is in the lowest byte and the top byte is opacity: 0xFFD47800 becomes red 0x00, green
    // 0x78, blue 0xD4 with alpha 0, opaque.
    return Color::RGB(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255 - int(c >> 24));
}

int api_GetImmersiveUserColorSetPreference() {
    return system().GetImmersiveUserColorSetPreference(false, false);
}

int api_GetImmersiveColorTypeFromName(const QString& name) {
    return system().GetImmersiveColorTypeFromName(name);
}

quint32 api_GetImmersiveColorFromColorSetEx(int colorSet, int colorType) {
    return system().GetImmersiveColorFromColorSetEx(colorSet, colorType, false, 0);
}

// The text passed here and in the functions below is part of the system's lookup key, so renaming
// a function must leave its text alone.
Color ApplicationTextDarkTheme() {
    return named("ApplicationTextDarkTheme");
}
Color ApplicationTextLightTheme() {
    return named("ApplicationTextLightTheme");
}
Color ControlContextMenuBackgroundRest() {
    return named("ControlContextMenuBackgroundRest");
}
Color ControlDarkButtonBackgroundDisabled() {
    return named("ControlDarkButtonBackgroundDisabled");
}
Color ControlDarkButtonBackgroundHover() {
    return named("ControlDarkButtonBackgroundHover");
}
Color ControlDarkButtonBorderRest() {
    return named("ControlDarkButtonBorderRest");
}
Color ControlDarkButtonTextDisabled() {
    return named("ControlDarkButtonTextDisabled");
}
Color ControlLightButtonBackgroundDisabled() {
    return named("ControlLightButtonBackgroundDisabled");
}
Color ControlLightButtonBackgroundHover() {
    return named("ControlLightButtonBackgroundHover");
}
Color ControlLightButtonBorderRest() {
    return named("ControlLightButtonBorderRest");
}
Color ControlLightButtonTextDisabled() {
    return named("ControlLightButtonTextDisabled");
}
Color DarkChromeBlackMedium() {
    return named("DarkChromeBlackMedium");
}
Color DarkChromeMedium() {
    return named("DarkChromeMedium");
}
Color LightChromeMediumLow() {
    return named("LightChromeMediumLow");
}

} // namespace TarveshColors::Windows::Immersive
