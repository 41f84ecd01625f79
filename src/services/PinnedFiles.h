#pragma once

#include <QString>
#include <QStringList>

class SettingsProvider;

// The pinned documents, kept in the setting "pinnedFiles" as a compact JSON array of native
// paths, most recently pinned first. Paths compare exactly (case-sensitive file systems). A value
// that is not an array, and entries that are not texts or name no file, are skipped.
class PinnedFiles {
public:
    static constexpr const char* SettingKey = "pinnedFiles";

    explicit PinnedFiles(SettingsProvider& settings) : mSettings(settings) {}

    // The stored entries that name a file reference, in stored order.
    QStringList Paths() const;
    bool IsPinned(const QString& path) const;
    // Removes every entry of path and, for true, puts it first; stores the list at once.
    void SetPinned(const QString& path, bool pinned);

    // The entries of a stored value; empty for text that is not a JSON array.
    static QStringList Parse(const QString& value);

private:
    SettingsProvider& mSettings;
};
