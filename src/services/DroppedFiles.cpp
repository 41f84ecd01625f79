/*
 * Reduces a drag's URLs to clean local paths and decides from those paths whether the drag is
 * accepted.
 */
#include "services/DroppedFiles.h"

#include <QDir>
#include <QFileInfo>

QStringList DroppedFiles::Paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return paths;
}

bool DroppedFiles::Acceptable(const QList<QUrl>& urls) {
    for (const QString& path : Paths(urls)) {
        const QFileInfo info(path);
        // Only the last extension counts: "a.b.MD" passes, "a.md.txt" does not.
        if (info.isDir() || info.suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
