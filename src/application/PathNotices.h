#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the user is told about the paths named on a command line (of the first start, or of a later
// one handed over) that do not open as named: a path that does not exist, and one the program
// cannot open (a file it may not read, one that is no Markdown file, a folder it may not read,
// something that is neither file nor folder). A Markdown file that does not exist still opens, as a
// new document that its first save creates; the user is told that too, since a mistyped name would
// otherwise go unnoticed until the file turned up under that name. What one start named is told in
// one message.
class PathNotices {
public:
    // Whether the absolute path is to be opened; keeps a notice of what stands in the way, or of a
    // file still to be created. Folders open only when withFolders (a first start passes folders
    // over without a word).
    bool Admit(const QString& path, bool withFolders);
    bool IsEmpty() const { return mLines.isEmpty(); }
    // Shows what was kept in one message and forgets it; nothing when nothing was kept.
    void Tell(QWidget* parent);

private:
    // One line per path, in the order named.
    QStringList mLines;
    bool mRefused = false;
};
