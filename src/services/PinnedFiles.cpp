/*
 * Keeps an ordered list of pinned paths inside one settings text. Each call parses that text
 * afresh, so no copy here can go stale, and SetPinned writes the whole list back.
 */
#include "services/PinnedFiles.h"

#include "services/BookmarkedFolderItem.h"
#include "services/SettingsProvider.h"
#include "platform/Json.h"

QStringList PinnedFiles::Parse(const QString& value) {
    QStringList entries;
    const auto parsed = Json::Parse(value);
    if (!parsed || !parsed->is_array())
        return entries;
    for (const auto& element : *parsed)
        if (element.is_string())
            entries.append(Json::Q(element.get<std::string>()));
    return entries;
}

QStringList PinnedFiles::Paths() const {
    QStringList paths;
    for (const QString& entry : Parse(mSettings.Lookup(QString::fromLatin1(SettingKey), QStringLiteral("[]")))) {
        if (const auto item = BookmarkedFolderItem::FromSaveInfo(entry))
            paths.append(item->NativePath());
    }
    return paths;
}

bool PinnedFiles::IsPinned(const QString& path) const {
    return !path.isEmpty() && Paths().contains(path);
}

void PinnedFiles::SetPinned(const QString& path, bool pinned) {
    if (path.isEmpty())
        return;
    // Edits the raw entries, not Paths(), so an entry that names no file reference now survives
    // the rewrite.
    QStringList entries = Parse(mSettings.Lookup(QString::fromLatin1(SettingKey), QStringLiteral("[]")));
    entries.removeIf([&](const QString& entry) {
        const auto item = BookmarkedFolderItem::FromSaveInfo(entry);
        // The text comparison also catches an entry that no longer resolves; the path comparison
        // catches one stored in another form.
        return entry == path || (item && item->NativePath() == path);
    });
    if (pinned)
        entries.prepend(path);
    Json::Value array = Json::Value::array();
    for (const QString& entry : entries)
        array.push_back(Json::Std(entry));
    mSettings.setValue(QString::fromLatin1(SettingKey), Json::Dump(array));
}
