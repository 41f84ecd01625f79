/*
 * Takes snapshots of files on disk and compares them with the recorded ones, so that the poll can
 * tell a real change from one already handled. IsChanged only reports a difference; it lasts until
 * the caller settles it with Record or Ignore. A null file never gets an entry.
 */
#include "mainwindow/FileStateRecords.h"

#include <QFile>
#include <sys/stat.h>

// A folder, an empty path or a failed query gives the same snapshot as a missing file.
FileSnapshot FileSnapshot::Of(const QString& path) {
    FileSnapshot snapshot;
    struct stat st {};
    // The file itself, following a link to it, as the document reads it.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return snapshot;
    snapshot.Exists = true;
    snapshot.Length = st.st_size;
    snapshot.Modified = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return snapshot;
}

void FileStateRecords::Add(const BookmarkedFolderItemPtr& file) {
    if (file && !Has(file))
        Record(file, FileSnapshot::Of(file->NativePath()));
}

void FileStateRecords::Record(const BookmarkedFolderItemPtr& file, const FileSnapshot& state) {
    // The whole entry is replaced, so the state HeldStill remembers is dropped too.
    if (file)
        mRecords[file] = {state, false, std::nullopt, std::nullopt};
}

bool FileStateRecords::Has(const BookmarkedFolderItemPtr& file) const {
    return file && mRecords.count(file) > 0;
}

void FileStateRecords::Clear(const BookmarkedFolderItemPtr& file) {
    mRecords.erase(file);
}

void FileStateRecords::Ignore(const BookmarkedFolderItemPtr& file, const FileSnapshot& state) {
    if (!file)
        return;
    // Ensures an entry but leaves an existing State alone: recorded at time 100 and declined at
    // 200, the file stays quiet at 200 and is reported at 300.
    Add(file);
    Entry& record = mRecords[file];
    record.Ignored = true;
    record.IgnoredModified = state.Modified;
}

bool FileStateRecords::IsChanged(const BookmarkedFolderItemPtr& file, const FileSnapshot& state) {
    if (!file)
        return false;
    const auto it = mRecords.find(file);
    if (it == mRecords.end()) {
        Record(file, state);
        return false;
    }
    const Entry& record = it->second;
    // No time (a missing file) equals only no time.
    if (record.Ignored && record.IgnoredModified == state.Modified)
        return false;
    return record.State.Exists != state.Exists || record.State.Length != state.Length ||
           record.State.Modified != state.Modified;
}

bool FileStateRecords::HeldStill(const BookmarkedFolderItemPtr& file, const FileSnapshot& state) {
    const auto it = mRecords.find(file);
    if (it == mRecords.end())
        return true;
    // Pending is empty at first, so the first call gives false, and a second call with an equal
    // state gives true.
    const bool still = it->second.Pending == state;
    it->second.Pending = state;
    return still;
}
