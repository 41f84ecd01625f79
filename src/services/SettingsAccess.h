#pragma once

#include <QString>

class SettingsProvider;

// Where windows find the settings store as the program's own SettingsProvider: the store
// start-up installs in SettingsLookup. Code that runs without the application object (tests on a
// plain QApplication) installs its own store here.
class SettingsAccess {
public:
    // The store in use, or nullptr when there is none (or it is no SettingsProvider).
    static SettingsProvider* Current();
    // Installs settings for everything that asks here or in SettingsLookup; nullptr removes it.
    static void SetOverride(SettingsProvider* settings);

    // Lookup on the current store; the default when there is none.
    static QString Lookup(const QString& key, const QString& defaultValue);
    // A settings text counts as true when it is "1" or "True", letter case ignored.
    static bool IsTrue(const QString& text);
};
