#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// The system's appearance services as the colour module expects them of Windows: function
// availability, the version query, system colours by index, the accent and immersive colours,
// the "AppsUseLightTheme" value, and a hidden window whose procedure receives appearance messages.
// Colour values here are Windows colour values (red in bits 0 to 7, green 8 to 15, blue 16 to 23)
// unless a method says otherwise. Everything runs on the UI thread.
class Appearance {
public:
    struct VersionInfo {
        int Major = 0;
        int Minor = 0;
        int Build = 0;
    };

    using WindowHandle = quintptr;
    using Handle = quintptr;

    // A message delivered to a window procedure. For a setting change (26) whose second parameter
    // points to a text, Text holds that text; it is empty when the parameter points to none.
    struct WindowMessage {
        quint32 Number = 0;
        quintptr First = 0;
        quintptr Second = 0;
        std::optional<QString> Text;
    };
    using WindowProcedure = std::function<qintptr(WindowHandle, const WindowMessage&)>;

    virtual ~Appearance() = default;

    // The framework's own dark-mode answer.
    virtual bool IsDarkMode() = 0;
    // Whether the library exports the function by that name. Library names ignore letter case and
    // an ending ".dll".
    virtual bool IsFunctionAvailable(const QString& function, const QString& library) = 0;

    // The version call, wide or narrow character, with a record of recordSize bytes; nothing when
    // the call returns 0.
    virtual std::optional<VersionInfo> GetVersionEx(bool wide, int recordSize) = 0;
    virtual quint32 GetSysColor(int index) = 0;
    // The first 32-bit value of the colour-preference record: red, green, blue in bytes 0, 1, 2.
    virtual quint32 GetUserColorPreference(bool forceReload) = 0;
    // The colorization colour: blue, green, red in bytes 0, 1, 2.
    virtual quint32 DwmGetColorizationColor() = 0;
    virtual int GetImmersiveUserColorSetPreference(bool forceCheckRegistry, bool skipCheckOnFail) = 0;
    virtual int GetImmersiveColorTypeFromName(const QString& name) = 0;
    // Red, green, blue, alpha in bytes 0 to 3; alpha 255 is opaque.
    virtual quint32 GetImmersiveColorFromColorSetEx(int colorSet, int colorType, bool ignoreHighContrast,
                                                    int highContrastCacheMode) = 0;
    // The registry value "AppsUseLightTheme" read as a Boolean; nothing when its key or the value
    // is missing. May throw when reading fails.
    virtual std::optional<bool> AppsUseLightTheme() = 0;

    // A plain, invisible window that receives appearance messages.
    virtual WindowHandle CreateHiddenWindow() = 0;
    // Replaces the window's procedure; gives the one it replaced.
    virtual WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) = 0;
    // The dark-mode calls that reach no result back: the application's preferred mode, the
    // window's permission to go dark, the window's dark-mode attribute, and the refresh of the
    // colour policy.
    virtual void SetPreferredAppMode(bool dark) = 0;
    virtual void AllowDarkModeForWindow(WindowHandle window, bool allow) = 0;
    virtual void SetWindowDarkModeAttribute(WindowHandle window, bool dark) = 0;
    virtual void RefreshImmersiveColorPolicyState() = 0;
    // Device-context colours and brushes for the colour messages of dialogs and static controls.
    virtual void SetBkColor(Handle deviceContext, quint32 color) = 0;
    virtual void SetTextColor(Handle deviceContext, quint32 color) = 0;
    virtual Handle CreateSolidBrush(quint32 color) = 0;
    virtual void DeleteBrush(Handle brush) = 0;

    static Appearance& Instance();
    // Replaces the service (tests install a fake); nullptr restores the system's.
    static void SetInstance(std::unique_ptr<Appearance> appearance);
};
