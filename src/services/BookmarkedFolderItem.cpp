/*
 * Turns file references into text that can be stored and back again. The text is the plain native
 * path, so a reference made from it depends on what the file system holds at that moment, and
 * failure to build one gives Nil.
 */
#include "services/BookmarkedFolderItem.h"

#include "platform/RuntimeException.h"

BookmarkedFolderItemPtr BookmarkedFolderItem::FromFolderItem(const FolderItem* item) {
    if (!item)
        return nullptr;
    return std::make_shared<BookmarkedFolderItem>(item->ShellPath(), PathMode::Shell, true);
}

BookmarkedFolderItemPtr BookmarkedFolderItem::FromSaveInfo(const QString& text) {
    if (text.isEmpty())
        return nullptr;
    // The second attempt mirrors the first: a transient failure of the file system gets one retry.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            FolderItem item(text, PathMode::Native, true);
            // Made inside the try, so an error while copying also counts as a failed attempt.
            return std::make_shared<BookmarkedFolderItem>(item);
        } catch (const RuntimeException&) {
        }
    }
    return nullptr;
}

QString BookmarkedFolderItem::CreateSaveInfo(const FolderItem* item, bool) {
    if (!item)
        return {};
    if (auto bookmarked = dynamic_cast<const BookmarkedFolderItem*>(item))
        return bookmarked->SaveInfo();
    // Any other kind of item is copied into a temporary reference to get the same text.
    return BookmarkedFolderItem(*item).SaveInfo();
}

QString BookmarkedFolderItem::Encode(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray BookmarkedFolderItem::Decode(const QString& text) {
    if (text.isEmpty())
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}
