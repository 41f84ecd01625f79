#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// What a drag of files and folders (from a file manager or the desktop) brings to a window: the
// local paths it carries, in its order, and whether it carries any that opens as a document (a
// folder, or a file named as Markdown). A drag that carries none is refused; one that carries any
// is taken whole, and at the drop each of its paths is opened or told as the command line's are.
class DroppedFiles {
public:
    // The absolute, cleaned paths of the drag's local files and folders, in order; other items (a
    // web address, text) are passed over.
    static QStringList Paths(const QList<QUrl>& urls);
    // Whether the drag carries a folder or a file with the extension "md" (any letter case).
    static bool Acceptable(const QList<QUrl>& urls);
};
