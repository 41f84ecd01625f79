#pragma once

#include <QString>
#include <QStringList>

class SettingsProvider;

// The pinned paths as the explorer paints them: read from the setting "pinnedFiles" once and
// kept until the settings file changes on disk (its size, time or identity), so that painting a
// row costs a file status query, not a read and parse of the settings.
class PinCache {
public:
    // Whether path is pinned in store (exact comparison); false without a store or a path.
    bool IsPinned(SettingsProvider* store, const QString& path);
    // Forgets the cached list; the next question reads the setting again.
    void Invalidate() { mValid = false; }

private:
    QByteArray signature(const QString& file) const;

    bool mValid = false;
    SettingsProvider* mStore = nullptr;
    QByteArray mSignature;
    QStringList mPaths;
};
