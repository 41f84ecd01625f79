#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QString>
#include <QStringList>

class QWidget;

// What the user is told about the paths from outside the program that do not open as named: those
// named on a command line (of the first start, or of a later one handed over), dropped on a window
// or chosen in the open dialog. A path may not exist (its folder may be gone too), or name what the
// program cannot open (a file it may not read, one that is no Markdown file, a folder it may not
// read, something that is neither file nor folder). A Markdown file that does not exist still
// opens, as a new document that its first save creates; the user is told that too, since a
// mistyped name would otherwise go unnoticed until the file turned up under that name. What one
// start, one drop or one choice named is told in one message.
class PathNotices {
public:
    // Whether the absolute path is to be opened; keeps a notice of what stands in the way, or of a
    // file still to be created. Folders open only when withFolders (a first start passes folders
    // over without a word).
    bool Admit(const QString& path, bool withFolders);
    // The reference to open for the absolute path, or nullptr (with a notice kept) when it is not
    // to be opened: as Admit, and a folder gone before the reference could be made counts as
    // missing. Never raises.
    BookmarkedFolderItemPtr Take(const QString& path, bool withFolders);
    // Keeps the notice that nothing exists at the path, nor can be made there (its folder is gone).
    void Missing(const QString& path);
    bool IsEmpty() const { return mLines.isEmpty(); }
    // Shows what was kept in one message and forgets it; nothing when nothing was kept.
    void Tell(QWidget* parent);

private:
    bool refuse(const QString& line);

    // One line per path, in the order named.
    QStringList mLines;
    bool mRefused = false;
};
