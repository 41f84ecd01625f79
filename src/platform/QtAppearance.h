#pragma once

#include "platform/Appearance.h"

#include <QObject>
#include <QPointer>
#include <map>

// The appearance on Linux, answered from the application palette: dark when the window colour's
// lightness is below 0.5. The Windows-only functions are reported as unavailable and the version
// query fails, so the colour module takes its own fallbacks; system colours by index come from the
// palette role nearest to each Windows index.
class QtAppearance : public Appearance {
public:
    QtAppearance();
    ~QtAppearance() override;

    bool IsDarkMode() override;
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
    void SetPreferredAppMode(bool) override {}
    void AllowDarkModeForWindow(WindowHandle, bool) override {}
    void SetWindowDarkModeAttribute(WindowHandle, bool) override {}
    void RefreshImmersiveColorPolicyState() override {}
    void SetBkColor(Handle, quint32) override {}
    void SetTextColor(Handle, quint32) override {}
    Handle CreateSolidBrush(quint32) override { return 0; }
    void DeleteBrush(Handle) override {}

private:
    // Turns each application palette change into a theme-change message (794) for the hidden
    // windows' procedures.
    class PaletteWatcher;

    std::map<WindowHandle, WindowProcedure> mProcedures;
    WindowHandle mNextWindow = 1;
    std::unique_ptr<PaletteWatcher> mWatcher;
};
