#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <memory>

class BookmarkedFolderItem;
using BookmarkedFolderItemPtr = std::shared_ptr<BookmarkedFolderItem>;

// The file reference of every document. Its persistent text (SaveInfo) is the native path,
// unchanged and unescaped: what "recents", "pinnedFiles" and "recent://" links store.
class BookmarkedFolderItem : public FolderItem {
public:
    using FolderItem::FolderItem;
    explicit BookmarkedFolderItem(const FolderItem& other) : FolderItem(other) {}

    QString SaveInfo() const { return SaveInfo(2); }
    QString SaveInfo(int /*mode*/) const { return NativePath(); }

    // Nil for Nil; otherwise a reference made from the item's shell path, following links.
    // Construction errors pass to the caller.
    static BookmarkedFolderItemPtr FromFolderItem(const FolderItem* item);
    static BookmarkedFolderItemPtr FromFolderItem(const FolderItemPtr& item) {
        return FromFolderItem(item.get());
    }
    // The reference named by a persistent text, or Nil (empty text, or the folder is gone). Never raises.
    static BookmarkedFolderItemPtr FromSaveInfo(const QString& text);
    static QString CreateSaveInfo(const FolderItem* item, bool relative = false);

private:
    static QString Encode(const QByteArray& bytes);
    static QByteArray Decode(const QString& text);
};
