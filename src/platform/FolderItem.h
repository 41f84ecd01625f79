#pragma once

#include <QString>
#include <memory>

// A reference to a file or folder by its path; the item need not exist, but its folder must.
class FolderItem {
public:
    enum class PathMode { Native, Shell, URL };

    // Raises IOException when the path is empty, or names a missing item whose folder is
    // missing too. With followAlias, a symbolic link becomes a reference to its target.
    FolderItem(const QString& path, PathMode mode, bool followAlias = true);
    FolderItem(const FolderItem& other) = default;
    FolderItem& operator=(const FolderItem& other) = default;
    virtual ~FolderItem() = default;

    // The absolute, cleaned path; on this platform the native and shell forms are the same.
    QString NativePath() const { return mPath; }
    QString ShellPath() const { return mPath; }
    QString URLPath() const;
    QString Name() const;
    // The extension without its dot ("md"), or empty.
    QString Extension() const;
    bool Exists() const;
    // True when the item is missing because its real name is not valid UTF-8: its folder holds an
    // entry whose name reads as this item's once the invalid bytes are replaced. Paths here are
    // text, so such a file cannot be named exactly; it must not be taken for a new, empty one.
    bool NameIsUndecodable() const;
    bool IsFolder() const;
    qint64 Length() const;
    std::shared_ptr<FolderItem> Parent() const;
    // The child named name of this folder (which must exist).
    std::shared_ptr<FolderItem> Child(const QString& name) const;

private:
    QString mPath;
};

using FolderItemPtr = std::shared_ptr<FolderItem>;
