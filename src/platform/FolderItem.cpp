/*
 * Reduces a native path or a URL to one absolute, cleaned path when the item is made, and works
 * from that text afterwards. Name and Extension only cut the text, while existence, kind and size
 * are asked of the disk on each call, so those answers can change. Parent and Child go through the
 * same constructor and can raise its IOException.
 */
#include "platform/FolderItem.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <dirent.h>

FolderItem::FolderItem(const QString& path, PathMode mode, bool followAlias) {
    QString text = path;
    if (mode == PathMode::URL)
        text = QUrl(path).toLocalFile();
    if (text.isEmpty())
        throw IOException(QStringLiteral("The path is empty"), 2);

    QString absolute = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(text));
    QFileInfo info(absolute);
    if (followAlias && info.isSymLink()) {
        // Empty for a link whose target is missing; the item then stays on the link itself.
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            absolute = target;
    }
    QFileInfo resolved(absolute);
    if (!resolved.exists() && !QFileInfo(resolved.absolutePath()).isDir())
        throw IOException(QStringLiteral("The folder of \"%1\" does not exist").arg(absolute), 2);
    mPath = absolute;
}

QString FolderItem::URLPath() const {
    return QUrl::fromLocalFile(mPath).toString(QUrl::FullyEncoded);
}

QString FolderItem::Name() const {
    if (mPath == QStringLiteral("/"))
        return mPath;
    return QFileInfo(mPath).fileName();
}

QString FolderItem::Extension() const {
    const QString name = Name();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts a hidden name, not an extension: ".profile" gives none,
    // "a.tar.gz" gives "gz".
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

bool FolderItem::Exists() const {
    return QFileInfo::exists(mPath);
}

bool FolderItem::NameIsUndecodable() const {
    const QString name = Name();
    if (!name.contains(QChar::ReplacementCharacter) || Exists())
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(mPath).absolutePath());
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        // Stateless makes a sequence cut off at the end of the name an error instead of a state
        // kept for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(raw);
        // Without the error check, an entry that validly contains the replacement character would
        // match too.
        if (decoder.hasError() && decoded == name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool FolderItem::IsFolder() const {
    return QFileInfo(mPath).isDir();
}

qint64 FolderItem::Length() const {
    return QFileInfo(mPath).size();
}

std::shared_ptr<FolderItem> FolderItem::Parent() const {
    // The root's absolutePath is the root again, so a walk upwards needs this end.
    if (mPath == QStringLiteral("/"))
        return nullptr;
    return std::make_shared<FolderItem>(QFileInfo(mPath).absolutePath(), PathMode::Native, false);
}

std::shared_ptr<FolderItem> FolderItem::Child(const QString& name) const {
    return std::make_shared<FolderItem>(QDir(mPath).filePath(name), PathMode::Native, false);
}
