/*
 * Maintains a most-recent-first list that lives as JSON text in the settings. Files turns the
 * stored text into references and filters it; the changing methods start from that filtered list,
 * or from nothing, and pass the result to store, which writes it and then emits Updated. Entries
 * that Files leaves out therefore vanish from the setting with the next change.
 */
#include "services/RecentFiles.h"

#include "services/SettingsProvider.h"
#include "platform/Json.h"
#include "platform/SettingsValues.h"

namespace {
const QString RecentsKey = QString::fromLatin1(SettingsValues::RecentsKey);
} // namespace

RecentFiles::RecentFiles(SettingsProvider& settings, ExcludedFiles excluded, QObject* parent)
    : QObject(parent), mSettings(settings), mExcluded(std::move(excluded)) {}

// The file must not be null; both callers check it first. Without a callback nothing is excluded.
bool RecentFiles::isExcluded(const BookmarkedFolderItemPtr& file) const {
    if (!mExcluded)
        return false;
    // Paths compare exactly: the file system tells letter case apart.
    for (const BookmarkedFolderItemPtr& excluded : mExcluded())
        if (excluded && excluded->NativePath() == file->NativePath())
            return true;
    return false;
}

QList<BookmarkedFolderItemPtr> RecentFiles::Files() {
    QList<BookmarkedFolderItemPtr> files;
    // Only a hand-edited settings file holds something other than an array of texts; the list then
    // counts as empty and the next change replaces it.
    const auto stored = Json::Parse(mSettings.Lookup(RecentsKey, QStringLiteral("[]")));
    if (!stored || !stored->is_array())
        return files;
    for (const Json::Value& element : *stored) {
        if (!element.is_string())
            continue;
        BookmarkedFolderItemPtr file =
            BookmarkedFolderItem::FromSaveInfo(Json::Q(element.get<std::string>()));
        if (file && file->Exists() && !isExcluded(file))
            files.append(file);
    }
    return files;
}

void RecentFiles::store(const QStringList& saveInfos) {
    Json::Value array = Json::Value::array();
    for (const QString& text : saveInfos)
        array.push_back(Json::Std(text));
    mSettings.setValue(RecentsKey, Json::Dump(array));
    emit Updated();
}

void RecentFiles::UpdateRecents(const BookmarkedFolderItemPtr& file) {
    if (!file || isExcluded(file))
        return;
    const QList<BookmarkedFolderItemPtr> current = Files();
    // The new document takes the first place and its old entry is skipped below, so it is listed
    // once. With eleven stored and a new one added, ten stay and the oldest drops out.
    QStringList list{file->SaveInfo()};
    // The document plus at most ten earlier ones.
    for (qsizetype i = 0; i < std::min<qsizetype>(MaximumCount - 1, current.size()); ++i)
        if (current[i]->NativePath() != file->NativePath())
            list.append(current[i]->SaveInfo());
    store(list);
}

void RecentFiles::Clear() {
    store({});
}

void RecentFiles::RemoveRecent(const BookmarkedFolderItemPtr& file) {
    QStringList list;
    // For a null file nothing is taken out, but the list is still stored and Updated raised.
    for (const BookmarkedFolderItemPtr& entry : Files())
        if (!file || entry->NativePath() != file->NativePath())
            list.append(entry->SaveInfo());
    store(list);
}
