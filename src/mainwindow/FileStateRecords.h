#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QString>
#include <map>
#include <optional>

// What the file-change poll knows of a file on disk: whether it exists, its length and its
// modification time (nanoseconds since 1970; none for a missing file).
struct FileSnapshot {
    bool Exists = false;
    qint64 Length = 0;
    std::optional<qint64> Modified;

    bool operator==(const FileSnapshot& other) const = default;

    static FileSnapshot Of(const QString& path);
};

// The poll's records of a window's document files, one per file reference object (compared by
// identity, as the document's path object keys it). A file counts as changed when it appeared or
// disappeared, or its length or modification time differs from the record; a change the user
// declined is not raised again until the modification time moves on.
class FileStateRecords {
public:
    // Records the file as it is now unless it has a record already.
    void Add(const BookmarkedFolderItemPtr& file);
    // Records the file as given, replacing any record and its decline mark.
    void Record(const BookmarkedFolderItemPtr& file, const FileSnapshot& state);
    bool Has(const BookmarkedFolderItemPtr& file) const;
    void Clear(const BookmarkedFolderItemPtr& file);
    // Marks the file's present modification time as declined.
    void Ignore(const BookmarkedFolderItemPtr& file, const FileSnapshot& state);
    // Whether the file differs from its record; a file without one is recorded and unchanged.
    bool IsChanged(const BookmarkedFolderItemPtr& file, const FileSnapshot& state);

    // For a file that looks half-written: true when the same state was seen at the previous call
    // for that file, so that it has held still for one poll.
    bool HeldStill(const BookmarkedFolderItemPtr& file, const FileSnapshot& state);

private:
    struct Entry {
        FileSnapshot State;
        bool Ignored = false;
        std::optional<qint64> IgnoredModified;
        std::optional<FileSnapshot> Pending;
    };
    std::map<BookmarkedFolderItemPtr, Entry> mRecords;
};
