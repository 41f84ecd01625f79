#include "suite/web/WebLibraries.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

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

const QString languagesKey = QStringLiteral("\x01highlightjs-languages");

// The text kept under key, read by read the first time. The lock is held only to look up and to
// keep, never while a file is read: the page text written ahead on a thread of its own reads the
// same libraries as a page made on the main thread meanwhile, and neither waits for the other's
// reading (two that read the same file at once keep the first text; both texts are the same).
template <typename Read>
QString cached(const QString& key, Read read) {
    {
        QMutexLocker locker(&cacheLock());
        auto found = cache().constFind(key);
        if (found != cache().constEnd())
            return *found;
    }
    QString text = read();
    QMutexLocker locker(&cacheLock());
    auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    cache().insert(key, text);
    return text;
}

// The grammar files of highlight.js: which file registers a language, under which names, and
// which other languages its code embeds (a sub-language; an empty list means any language, by
// auto-detection).
struct GrammarIndex {
    QMap<QString, QString> files;       // language -> file path, in name order
    QHash<QString, QString> names;      // lower-cased name or alias -> language
    QHash<QString, QStringList> embeds; // language -> sub-languages; "*" for any
};

QStringList quotedNames(const QString& list) {
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    QStringList names;
    for (auto it = quoted.globalMatch(list); it.hasNext();)
        names << it.next().captured(1).toLower();
    return names;
}

GrammarIndex buildIndex(const QString& folderPath) {
    static const QRegularExpression registered(QStringLiteral("registerLanguage\\(\"([^\"]+)\""));
    static const QRegularExpression aliases(QStringLiteral("aliases[:=]\\[([^\\]]*)\\]"));
    static const QRegularExpression embedded(QStringLiteral("subLanguage:(\"[^\"]*\"|\\[[^\\]]*\\])"));
    const QDir folder(folderPath);
    GrammarIndex index;
    for (const QString& file : folder.entryList({QStringLiteral("*.min.js")}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(file);
        const QString text = readWhole(path);
        const QRegularExpressionMatch name = registered.match(text);
        if (!name.hasMatch())
            continue;
        const QString language = name.captured(1).toLower();
        index.files.insert(language, path);
        index.names.insert(language, language);
        // A grammar built on another one (TypeScript on JavaScript, Arduino on C++) carries that
        // one's aliases first; its own come last, in the object or assigned to it.
        QString ownAliases;
        for (auto it = aliases.globalMatch(text); it.hasNext();)
            ownAliases = it.next().captured(1);
        for (const QString& alias : quotedNames(ownAliases))
            if (!index.names.contains(alias))
                index.names.insert(alias, language);
        QStringList embeds;
        for (auto it = embedded.globalMatch(text); it.hasNext();) {
            const QString value = it.next().captured(1);
            const QStringList listed = quotedNames(value);
            if (value.startsWith(QLatin1Char('[')) && listed.isEmpty())
                embeds << QStringLiteral("*");
            embeds << listed;
        }
        index.embeds.insert(language, embeds);
    }
    // Names registered by a file of their own win over another file's alias.
    for (auto it = index.files.constBegin(); it != index.files.constEnd(); ++it)
        index.names.insert(it.key(), it.key());
    return index;
}

const GrammarIndex& grammarIndex() {
    static const GrammarIndex index =
        buildIndex(QDir(WebLibraries::Folder()).filePath(QStringLiteral("highlightjs/languages")));
    return index;
}
} // namespace

QString WebLibraries::Folder() {
    return QDir(KnownFolders::Resources()).filePath(QStringLiteral("lib"));
}

QString WebLibraries::Text(const QString& relativePath) {
    return cached(relativePath, [&] { return readWhole(QDir(Folder()).filePath(relativePath)); });
}

QString WebLibraries::Own(const QString& relativePath) {
    // The libraries' own paths never start with a control character.
    return cached(QStringLiteral("\x02") + relativePath,
                  [&] { return readWhole(QDir(KnownFolders::Resources()).filePath(relativePath)); });
}

QString WebLibraries::HighlightLanguages() {
    return cached(languagesKey, [] {
        const QDir folder(QDir(Folder()).filePath(QStringLiteral("highlightjs/languages")));
        const QStringList names = folder.entryList({QStringLiteral("*.min.js")}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            throw IOException(QStringLiteral("No highlight.js grammars in \"%1\"").arg(folder.path()), 2);
        QString text;
        for (const QString& name : names) {
            text += readWhole(folder.filePath(name));
            text += QLatin1Char('\n');
        }
        return text;
    });
}

QString WebLibraries::EscapeScript(const QString& text) {
    static const QRegularExpression closing(QStringLiteral("</(script)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("</"), Qt::CaseInsensitive))
        return text;
    QString escaped = text;
    escaped.replace(closing, QStringLiteral("<\\/\\1"));
    return escaped;
}

QString WebLibraries::ScriptBlock(const QString& text) {
    return QStringLiteral("<script>") + EscapeScript(text) + QStringLiteral("</script>");
}

QString WebLibraries::StyleBlock(const QString& text) {
    return QStringLiteral("<style>") + text + QStringLiteral("</style>");
}

QString WebLibraries::HighlightGrammars(const QStringList& languages) {
    const GrammarIndex& index = grammarIndex();
    QSet<QString> wanted;
    QStringList pending;
    for (const QString& name : languages)
        pending << name.toLower();
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        if (name == QLatin1String("*"))
            return HighlightLanguages();
        const QString language = index.names.value(name);
        if (language.isEmpty() || wanted.contains(language))
            continue;
        wanted.insert(language);
        pending << index.embeds.value(language);
    }
    QString text;
    for (auto it = index.files.constBegin(); it != index.files.constEnd(); ++it) {
        if (wanted.contains(it.key())) {
            text += Text(QStringLiteral("highlightjs/languages/") + QFileInfo(it.value()).fileName());
            text += QLatin1Char('\n');
        }
    }
    return text;
}
