/*
 * Keeps one program-wide pointer to the settings store. The pointer is not owned or deleted here,
 * so an installed store must outlive its use.
 */
#include "platform/SettingsLookup.h"

#include <atomic>

namespace {
std::atomic<SettingsLookup*> gStore{nullptr};
}

SettingsLookup* SettingsLookup::Current() {
    return gStore.load();
}

void SettingsLookup::Install(SettingsLookup* store) {
    gStore.store(store);
}

QString SettingsLookup::LookupOr(const QString& key, const QString& defaultValue) {
    SettingsLookup* store = Current();
    return store ? store->Lookup(key, defaultValue) : defaultValue;
}
