/*
 * Picks the folder and a plain file name for a download, then claims that name on disk. The three
 * steps share no state: the caller passes the folder and the name on to CreateUniqueFile. That
 * method leaves an empty file behind, so the name is already taken when the download is written to
 * it.
 */
#include "suite/updater/TarveshUpdaterDownloadTarget.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QString TarveshUpdaterDownloadTarget::getUserDownloadsFolder() {
    QString folder = KnownFolders::Downloads();
    if (folder.isEmpty())
        // Private, unlike the shared temporary folder: nobody else can swap the file before it
        // is opened.
        return KnownFolders::ProgramTemporary();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Cannot create the folder \"%1\"").arg(folder), 2);
    return folder;
}

QString TarveshUpdaterDownloadTarget::FileNameFor(const QString& downloadUrl) {
    // The path stays encoded until the last segment is cut out, so an encoded slash does not split
    // it: "a%2Fb.exe" is one segment, decoded to "a/b.exe" and then turned into "a_b.exe".
    const QString path = QUrl(downloadUrl).path(QUrl::FullyEncoded);
    QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    name = name.trimmed();
    // File names are limited to 255 bytes; keep the end, where the extension is.
    while (name.toUtf8().size() > 200)
        name.remove(0, 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("update");
    return name;
}

QString TarveshUpdaterDownloadTarget::CreateUniqueFile(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QFileInfo info(fileName);
    // The complete suffix starts at the first dot, so "data.tar.gz" has the stem "data" and its
    // second candidate is "data (1).tar.gz".
    const QString suffix = info.completeSuffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    // Number 0 tries the plain name; the last try is " (999)".
    for (int number = 0; number < 1000; ++number) {
        const QString candidate = number == 0
                                      ? fileName
                                      : QStringLiteral("%1 (%2)%3")
                                            .arg(stem)
                                            .arg(number)
                                            .arg(suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
        const QString path = dir.filePath(candidate);
        QFile file(path);
        // NewOnly fails on any existing name, a symbolic link included, so nothing is overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Only a taken name leads to the next number; any other failure would repeat for each
        // candidate, so it is raised at once. The link test is separate because exists() follows
        // links and is false for one whose target is gone.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        throw IOException(QStringLiteral("Cannot create the file \"%1\": %2").arg(path, file.errorString()),
                          5);
    }
    throw IOException(QStringLiteral("No free file name for \"%1\" in \"%2\"").arg(fileName, folder), 5);
}
