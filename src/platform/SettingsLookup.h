#pragma once

#include <QString>

// The settings store as the lower floors see it: controls and suite classes read and write
// settings through this interface, and start-up installs the program's store here.
class SettingsLookup {
public:
    virtual ~SettingsLookup() = default;

    // The value of key as text, or defaultValue when the store has no such member.
    virtual QString Lookup(const QString& key, const QString& defaultValue) = 0;
    // Sets key to value and stores it.
    virtual void setValue(const QString& key, const QString& value) = 0;

    // The store installed at start-up (or by a test), or nullptr when there is none.
    static SettingsLookup* Current();
    static void Install(SettingsLookup* store);
    // Lookup on the installed store; defaultValue when there is none.
    static QString LookupOr(const QString& key, const QString& defaultValue);
};
