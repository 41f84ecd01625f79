#pragma once

#include "platform/Appearance.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <stdexcept>

// An appearance whose every answer a test sets, recording the calls it receives (in Calls), so
// that each Windows branch of the colour module can be reached on any system.
class FakeAppearance : public Appearance {
public:
    // The framework's dark-mode answer.
    bool DarkMode = false;
    // Version answers by record size (284, 276 wide; 156, 148 narrow); a missing size fails.
    QMap<int, VersionInfo> VersionAnswers;
    // GetSysColor answers by index; a missing index gives 0.
    QMap<int, quint32> SysColors;
    quint32 UserColorPreference = 0;
    quint32 ColorizationColor = 0;
    int ImmersiveColorSet = 0;
    // Colour types by immersive colour name; a missing name gives 0.
    QMap<QString, int> ImmersiveColorTypes;
    // Immersive colours by (colour set, colour type); a missing pair gives 0.
    QMap<QPair<int, int>, quint32> ImmersiveColors;
    // "AppsUseLightTheme": nothing stands for a missing key or value.
    std::optional<bool> LightTheme;
    // Makes the registry read throw.
    bool RegistryFails = false;
    // The result of a window's original procedure.
    qintptr DefaultProcedureResult = 0x5EED;
    QStringList Calls;

    // Makes a function available (or not) in a library.
    void SetAvailable(const QString& function, const QString& library, bool available = true);
    // A Windows version answered by every version call.
    void SetVersion(int major, int minor, int build);
    // Windows colour value from channels.
    static quint32 WindowsColor(int red, int green, int blue, int alpha = 0) {
        return quint32(red) | (quint32(green) << 8) | (quint32(blue) << 16) | (quint32(alpha) << 24);
    }

    // Delivers a message to the window's current procedure and gives its result.
    qintptr Send(WindowHandle window, const WindowMessage& message);
    int WindowCount() const { return int(mProcedures.size()); }
    QSet<Handle> LiveBrushes() const { return mBrushes; }

    bool IsDarkMode() override { return DarkMode; }
    bool IsFunctionAvailable(const QString& function, const QString& library) override;
    std::optional<VersionInfo> GetVersionEx(bool wide, int recordSize) override;
    quint32 GetSysColor(int index) override;
    quint32 GetUserColorPreference(bool forceReload) override;
    quint32 DwmGetColorizationColor() override;
    int GetImmersiveUserColorSetPreference(bool forceCheckRegistry, bool skipCheckOnFail) override;
    int GetImmersiveColorTypeFromName(const QString& name) override;
    quint32 GetImmersiveColorFromColorSetEx(int colorSet, int colorType, bool ignoreHighContrast,
                                            int highContrastCacheMode) override;
    std::optional<bool> AppsUseLightTheme() override;
    WindowHandle CreateHiddenWindow() override;
    WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) override;
    void SetPreferredAppMode(bool dark) override;
    void AllowDarkModeForWindow(WindowHandle window, bool allow) override;
    void SetWindowDarkModeAttribute(WindowHandle window, bool dark) override;
    void RefreshImmersiveColorPolicyState() override;
    void SetBkColor(Handle deviceContext, quint32 color) override;
    void SetTextColor(Handle deviceContext, quint32 color) override;
    Handle CreateSolidBrush(quint32 color) override;
    void DeleteBrush(Handle brush) override;

private:
    static QString key(const QString& function, const QString& library);

    QSet<QString> mAvailable;
    QMap<WindowHandle, WindowProcedure> mProcedures;
    WindowHandle mNextWindow = 1;
    Handle mNextBrush = 100;
    QSet<Handle> mBrushes;
};
