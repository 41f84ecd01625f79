#pragma once

#include <QString>

class SettingsProvider;

// Where controls and windows find the settings store: App's settings while the application object
// exists. Code that runs without one (tests on a plain QApplication) installs its own store here.
class SettingsAccess {
public:
    // The store in use, or nullptr when there is none.
    static SettingsProvider* Current();
    // Replaces App's store for everything that asks here; nullptr goes back to App's.
    static void SetOverride(SettingsProvider* settings);

    // Lookup on the current store; the default when there is none.
    static QString Lookup(const QString& key, const QString& defaultValue);
    // A settings text counts as true when it is "1" or "True", letter case ignored.
    static bool IsTrue(const QString& text);
};
