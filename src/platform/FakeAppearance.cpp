/*
 * Plays the part of Windows for the colour code: answers come from public fields that a test
 * fills, and the Windows calls it receives are written to Calls as text in the order they arrive.
 * Windows and brushes are plain numbers handed out by counters, with a map from each window to its
 * current procedure and a set of brushes not yet deleted. Send delivers a message through that
 * map, so a procedure installed by SetWindowProcedure can be driven without a real window.
 * IsDarkMode and IsFunctionAvailable answer without being recorded.
 */
#include "platform/FakeAppearance.h"

#include "platform/RuntimeException.h"

namespace {
// Pads to at least six digits, in the Windows order with blue first: WindowsColor(255, 128, 0)
// becomes "0x0080ff". A value with a non-zero top byte can take up to eight digits.
QString hex(quint32 value) {
    return QStringLiteral("0x%1").arg(value, 6, 16, QLatin1Char('0'));
}
} // namespace

// Library names match whatever their case and with or without ".dll", while the function name
// stays case-sensitive: "UxTheme.dll" and "uxtheme" both give "uxtheme!" and the function.
QString FakeAppearance::key(const QString& function, const QString& library) {
    QString lib = library.toLower();
    if (lib.endsWith(QLatin1String(".dll")))
        lib.chop(4);
    return lib + QLatin1Char('!') + function;
}

void FakeAppearance::SetAvailable(const QString& function, const QString& library, bool available) {
    if (available)
        mAvailable.insert(key(function, library));
    else
        mAvailable.remove(key(function, library));
}

void FakeAppearance::SetVersion(int major, int minor, int build) {
    // The four record sizes are filled alike; a test can remove one from VersionAnswers afterwards
    // to make just that call fail.
    for (int size : {284, 276, 156, 148})
        VersionAnswers[size] = VersionInfo{major, minor, build};
}

qintptr FakeAppearance::Send(WindowHandle window, const WindowMessage& message) {
    auto it = mProcedures.find(window);
    // A window that was never made, or whose procedure was set to an empty one, answers 0.
    if (it == mProcedures.end() || !it.value())
        return 0;
    // A copy: the procedure may replace itself.
    const WindowProcedure procedure = it.value();
    return procedure(window, message);
}

bool FakeAppearance::IsFunctionAvailable(const QString& function, const QString& library) {
    return mAvailable.contains(key(function, library));
}

std::optional<Appearance::VersionInfo> FakeAppearance::GetVersionEx(bool wide, int recordSize) {
    // The wide flag only picks the name that is recorded; the answer depends on the record size
    // alone.
    Calls << QStringLiteral("%1 %2").arg(wide ? "GetVersionExW" : "GetVersionExA").arg(recordSize);
    auto it = VersionAnswers.find(recordSize);
    if (it == VersionAnswers.end())
        return std::nullopt;
    return it.value();
}

quint32 FakeAppearance::GetSysColor(int index) {
    Calls << QStringLiteral("GetSysColor %1").arg(index);
    return SysColors.value(index, 0);
}

quint32 FakeAppearance::GetUserColorPreference(bool forceReload) {
    // Flags are recorded as 1 or 0, here and in the other calls.
    Calls << QStringLiteral("GetUserColorPreference %1").arg(forceReload);
    return UserColorPreference;
}

quint32 FakeAppearance::DwmGetColorizationColor() {
    Calls << QStringLiteral("DwmGetColorizationColor");
    return ColorizationColor;
}

int FakeAppearance::GetImmersiveUserColorSetPreference(bool forceCheckRegistry, bool skipCheckOnFail) {
    Calls << QStringLiteral("GetImmersiveUserColorSetPreference %1 %2")
                 .arg(forceCheckRegistry)
                 .arg(skipCheckOnFail);
    return ImmersiveColorSet;
}

int FakeAppearance::GetImmersiveColorTypeFromName(const QString& name) {
    Calls << QStringLiteral("GetImmersiveColorTypeFromName ") + name;
    return ImmersiveColorTypes.value(name, 0);
}

quint32 FakeAppearance::GetImmersiveColorFromColorSetEx(int colorSet, int colorType, bool ignoreHighContrast,
                                                        int highContrastCacheMode) {
    Calls << QStringLiteral("GetImmersiveColorFromColorSetEx %1 %2 %3 %4")
                 .arg(colorSet)
                 .arg(colorType)
                 .arg(ignoreHighContrast)
                 .arg(highContrastCacheMode);
    return ImmersiveColors.value(qMakePair(colorSet, colorType), 0);
}

std::optional<bool> FakeAppearance::AppsUseLightTheme() {
    Calls << QStringLiteral("AppsUseLightTheme");
    // The call is recorded before the throw, so a test can see that the read was tried.
    if (RegistryFails)
        throw IOException(QStringLiteral("The registry value cannot be read"));
    return LightTheme;
}

Appearance::WindowHandle FakeAppearance::CreateHiddenWindow() {
    const WindowHandle window = mNextWindow++;
    Calls << QStringLiteral("CreateHiddenWindow %1").arg(window);
    // The starting procedure captures this object, so a copy of it must not be called after the
    // fake is gone. It records the call, which shows whether a replacement passed the message on.
    mProcedures[window] = [this](WindowHandle w, const WindowMessage& message) -> qintptr {
        Calls << QStringLiteral("DefaultProcedure %1 %2").arg(w).arg(message.Number);
        return DefaultProcedureResult;
    };
    return window;
}

Appearance::WindowProcedure FakeAppearance::SetWindowProcedure(WindowHandle window,
                                                               WindowProcedure procedure) {
    Calls << QStringLiteral("SetWindowProcedure %1").arg(window);
    auto it = mProcedures.find(window);
    if (it == mProcedures.end())
        return {};
    // After the swap the map holds the new procedure and the parameter the old one, which the
    // caller gets back to pass messages on to. For an unknown window nothing is stored and an
    // empty procedure is returned.
    std::swap(it.value(), procedure);
    return procedure;
}

// This and the calls down to SetTextColor only record their arguments and change no answer.
void FakeAppearance::SetPreferredAppMode(bool dark) {
    Calls << QStringLiteral("SetPreferredAppMode %1").arg(dark);
}

void FakeAppearance::AllowDarkModeForWindow(WindowHandle window, bool allow) {
    Calls << QStringLiteral("AllowDarkModeForWindow %1 %2").arg(window).arg(allow);
}

void FakeAppearance::SetWindowDarkModeAttribute(WindowHandle window, bool dark) {
    Calls << QStringLiteral("SetWindowDarkModeAttribute %1 %2").arg(window).arg(dark);
}

void FakeAppearance::RefreshImmersiveColorPolicyState() {
    Calls << QStringLiteral("RefreshImmersiveColorPolicyState");
}

void FakeAppearance::SetBkColor(Handle deviceContext, quint32 color) {
    Calls << QStringLiteral("SetBkColor %1 %2").arg(deviceContext).arg(hex(color));
}

void FakeAppearance::SetTextColor(Handle deviceContext, quint32 color) {
    Calls << QStringLiteral("SetTextColor %1 %2").arg(deviceContext).arg(hex(color));
}

Appearance::Handle FakeAppearance::CreateSolidBrush(quint32 color) {
    const Handle brush = mNextBrush++;
    // The handle is recorded with the colour, so a later use can be matched to it: the first brush
    // reads "CreateSolidBrush 0x0080ff = 100" for that colour.
    Calls << QStringLiteral("CreateSolidBrush %1 = %2").arg(hex(color)).arg(brush);
    mBrushes.insert(brush);
    return brush;
}

void FakeAppearance::DeleteBrush(Handle brush) {
    Calls << QStringLiteral("DeleteBrush %1").arg(brush);
    // Deleting an unknown brush changes nothing in the set, so a second delete shows only in
    // Calls.
    mBrushes.remove(brush);
}
