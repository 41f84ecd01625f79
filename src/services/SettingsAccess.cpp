/*
 * Forwards to SettingsLookup and SettingsValues and keeps no state of its own, so it sees
 * whichever store is installed there.
 */
#include "services/SettingsAccess.h"

#include "services/SettingsProvider.h"
#include "platform/SettingsLookup.h"
#include "platform/SettingsValues.h"

SettingsProvider* SettingsAccess::Current() {
    // The cast turns a store of another type into nullptr.
    return dynamic_cast<SettingsProvider*>(SettingsLookup::Current());
}

void SettingsAccess::SetOverride(SettingsProvider* settings) {
    SettingsLookup::Install(settings);
}

QString SettingsAccess::Lookup(const QString& key, const QString& defaultValue) {
    return SettingsLookup::LookupOr(key, defaultValue);
}

bool SettingsAccess::IsTrue(const QString& text) {
    return SettingsValues::IsTrueOrOne(text);
}
