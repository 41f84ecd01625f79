/*
 * Walks a folder tree with a growing queue instead of recursion, which gives the breadth-first
 * order.
 */
#include "mainwindow/FolderWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

std::optional<QStringList> FolderWalk::Files(const QString& folder,
                                             const std::function<bool(qsizetype found)>& keepGoing) {
    QStringList files;
    QStringList queue{folder};
    QSet<QString> visited;
    // The queue is appended to inside the loop, so it is walked by index and its size is read
    // afresh each round.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QFileInfo info(queue[i]);
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || visited.contains(real))
            continue;
        visited.insert(real);
        // Asked once per folder, before it is listed; stopping discards the files found so far.
        if (keepGoing && !keepGoing(files.size()))
            return std::nullopt;
        const QDir dir(queue[i]);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                              QDir::Name | QDir::DirsLast);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir())
                queue.append(entry.absoluteFilePath());
            else if (entry.isFile())
                files.append(entry.absoluteFilePath());
        }
    }
    return files;
}
