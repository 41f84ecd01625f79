/*
 * Finds the settings store afresh on each call: the override first, then the running App's own,
 * else none.
 */
#include "app/SettingsAccess.h"

#include "app/App.h"
#include "app/SettingsProvider.h"

namespace {
SettingsProvider* gOverride = nullptr;
}

SettingsProvider* SettingsAccess::Current() {
    if (gOverride)
        return gOverride;
    App* app = App::instance();
    return app ? app->settings.get() : nullptr;
}

void SettingsAccess::SetOverride(SettingsProvider* settings) {
    // Only the pointer is kept, so the caller must keep the store alive until the override is
    // replaced.
    gOverride = settings;
}

QString SettingsAccess::Lookup(const QString& key, const QString& defaultValue) {
    SettingsProvider* settings = Current();
    return settings ? settings->Lookup(key, defaultValue) : defaultValue;
}

bool SettingsAccess::IsTrue(const QString& text) {
    return text == QLatin1String("1") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}
