#pragma once

#include "platform/Appearance.h"
#include "suite/colours/Color.h"

#include <functional>

// The Windows half of TarveshColors: system colours, the accent colour, the dark-mode reading,
// the Windows version, and an appearance listener that calls registered callbacks when the user
// switches between light and dark mode. It reaches the system only through Appearance, so on
// Linux the Windows-only functions report themselves missing and the fallbacks below answer.
// UI thread only: the version, the listener's state and its callbacks are shared module state.
namespace TarveshColors::Windows {

struct OSVersionInfo {
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};

using AppearanceChanged = std::function<void()>;

// Queries the version once it has succeeded; a failed query (0.0.0) is repeated at the next use.
void Init();
OSVersionInfo apiGetVersion();
// The version found by the first successful query, 0.0.0 before.
OSVersionInfo OSVersion();
// Windows 10 build 17666 or later.
bool apiDarkModeSupport();
// "AppsUseLightTheme" negated; false without dark-mode support and on any problem reading it.
bool apiGetDarkMode();
// False: the framework's answer. True: false without dark-mode support, the listener's state while
// its window exists, else the registry reading.
bool IsDarkMode(bool flag);
// The system colour of a GetSysColor index, opaque.
Color apiGetColor(int index);
// The user's accent colour, else BackgroundHighlight.
Color Accent();

Color BackgroundHighlight();
Color BackgroundMenuFlat();
Color BackgroundWindow();
Color BevelDarkButton();
Color BevelLightButton();
Color BevelDark();
Color BevelLight();
Color TextControl();
Color TextWindow();
Color TextDisabled();
Color BorderControlFlat();
Color TextHighlight();

// The Windows colour value red + 256 green + 65536 blue; alpha is dropped.
quint32 ColorToInt(Color color);

// Registers a callback that runs now and at every later switch of the dark-mode setting. Does
// nothing without dark-mode support; an empty callback only records the current mode.
void AppearanceListenerAdd(const AppearanceChanged& callback);
void apiSubclassWindow();
// The hidden window's procedure: reacts to setting (26 with "ImmersiveColorSet"), theme (794) and
// composition (798) changes, answers the colour requests 310 and 312, and passes everything else
// to the procedure it replaced.
qintptr WindowProcWide(Appearance::WindowHandle window, const Appearance::WindowMessage& message);
void invokeDelegates();
// The dark-mode state the listener last saw, and its hidden window (0 while there is none).
bool ListenerIsDarkMode();
Appearance::WindowHandle ListenerWindow();

// Forgets the version, the listener and its callbacks. For a change of the appearance service,
// which tests make between cases.
void Reset();

} // namespace TarveshColors::Windows

// The immersive colours of Windows, read by name through the colour-set functions.
namespace TarveshColors::Windows::Immersive {

bool Supported();
// Opaque black when the immersive colours are missing; else the named colour, whose alpha is
// 255 minus the alpha Windows gives.
Color api_ColorForName(const QString& name);
int api_GetImmersiveUserColorSetPreference();
int api_GetImmersiveColorTypeFromName(const QString& name);
quint32 api_GetImmersiveColorFromColorSetEx(int colorSet, int colorType);

Color ApplicationTextDarkTheme();
Color ApplicationTextLightTheme();
Color ControlContextMenuBackgroundRest();
Color ControlDarkButtonBackgroundDisabled();
Color ControlDarkButtonBackgroundHover();
Color ControlDarkButtonBorderRest();
Color ControlDarkButtonTextDisabled();
Color ControlLightButtonBackgroundDisabled();
Color ControlLightButtonBackgroundHover();
Color ControlLightButtonBorderRest();
Color ControlLightButtonTextDisabled();
Color DarkChromeBlackMedium();
Color DarkChromeMedium();
Color LightChromeMediumLow();

} // namespace TarveshColors::Windows::Immersive
