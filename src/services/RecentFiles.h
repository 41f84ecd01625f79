#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QList>
#include <QObject>
#include <functional>

class SettingsProvider;

// The recent documents, newest first, kept only in the setting "recents" (a JSON array text of
// persistent reference texts). Every operation reads the setting again, so changes made by another
// copy of the program are seen at the next call.
class RecentFiles : public QObject {
    Q_OBJECT

public:
    // The files that never join the list (the home page and its template), asked for on each use.
    using ExcludedFiles = std::function<QList<BookmarkedFolderItemPtr>()>;

    static constexpr int MaximumCount = 11;

    RecentFiles(SettingsProvider& settings, ExcludedFiles excluded, QObject* parent = nullptr);

    // Empties the list.
    virtual void Clear();
    // The listed documents that exist, newest first.
    virtual QList<BookmarkedFolderItemPtr> Files();
    // Takes the document out of the list.
    virtual void RemoveRecent(const BookmarkedFolderItemPtr& file);
    // Puts the document first; does nothing for the excluded files.
    virtual void UpdateRecents(const BookmarkedFolderItemPtr& file);

signals:
    // Raised after every stored change, also when the stored text stayed the same.
    void Updated();

private:
    bool isExcluded(const BookmarkedFolderItemPtr& file) const;
    void store(const QStringList& saveInfos);

    SettingsProvider& mSettings;
    ExcludedFiles mExcluded;
};
