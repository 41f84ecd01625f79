#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The files of a folder tree, breadth first: the folder's own entries in name order, then those
// one level down, and so on. Each folder is visited once, by its real path, so links that lead
// back into the tree (or to "/" and around) end. The walk can be stopped: the callback is asked
// every so often and a false answer ends it.
class FolderWalk {
public:
    // Gives the files found, or nothing when stopped. keepGoing receives the number of files
    // found so far.
    static std::optional<QStringList> Files(const QString& folder,
                                            const std::function<bool(qsizetype found)>& keepGoing = {});
};
