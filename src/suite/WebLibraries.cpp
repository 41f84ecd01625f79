/*
 * Loads bundled script and style files as text and wraps text for embedding in a page. Text and
 * HighlightLanguages share one cache behind one lock, so a repeated request needs no disk access.
 * A failed read throws before anything is cached, so a later call tries again.
 */
#include "suite/WebLibraries.h"

#include "platform/RuntimeException.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace {
QMutex& cacheLock() {
    static QMutex lock;
    return lock;
}

QHash<QString, QString>& cache() {
    static QHash<QString, QString> texts;
    return texts;
}

QString readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Cannot read the library file \"%1\"").arg(path), 2);
    return QString::fromUtf8(file.readAll());
}

// The leading control character keeps this key apart from relative paths in the same cache.
const QString languagesKey = QStringLiteral("\x01highlightjs-languages");
} // namespace

QString WebLibraries::Folder() {
    return QDir(KnownFolders::Resources()).filePath(QStringLiteral("lib"));
}

QString WebLibraries::Text(const QString& relativePath) {
    QMutexLocker locker(&cacheLock());
    auto found = cache().constFind(relativePath);
    if (found != cache().constEnd())
        return *found;
    QString text = readWhole(QDir(Folder()).filePath(relativePath));
    cache().insert(relativePath, text);
    return text;
}

QString WebLibraries::HighlightLanguages() {
    // This lock is not recursive, so the files below are read with readWhole; calling Text here
    // would deadlock.
    QMutexLocker locker(&cacheLock());
    auto found = cache().constFind(languagesKey);
    if (found != cache().constEnd())
        return *found;
    const QDir folder(QDir(Folder()).filePath(QStringLiteral("highlightjs/languages")));
    const QStringList names = folder.entryList({QStringLiteral("*.min.js")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw IOException(QStringLiteral("No highlight.js grammars in \"%1\"").arg(folder.path()), 2);
    QString text;
    for (const QString& name : names) {
        text += readWhole(folder.filePath(name));
        // Keeps a line comment at the end of one file from swallowing the start of the next.
        text += QLatin1Char('\n');
    }
    cache().insert(languagesKey, text);
    return text;
}

QString WebLibraries::EscapeScript(const QString& text) {
    static const QRegularExpression closing(QStringLiteral("</(script)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("</"), Qt::CaseInsensitive))
        return text;
    QString escaped = text;
    // A backslash goes before the slash, and the captured word keeps its letter case. HTML then no
    // longer sees an end tag, while a JavaScript string reads the same text.
    escaped.replace(closing, QStringLiteral("<\\/\\1"));
    return escaped;
}

QString WebLibraries::ScriptBlock(const QString& text) {
    return QStringLiteral("<script>") + EscapeScript(text) + QStringLiteral("</script>");
}

QString WebLibraries::StyleBlock(const QString& text) {
    return QStringLiteral("<style>") + text + QStringLiteral("</style>");
}
