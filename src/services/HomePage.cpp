#include "services/HomePage.h"
#include "platform/AtomicFile.h"

#include "platform/RuntimeException.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {
const QString LinkPrefix = QStringLiteral("recent://");
// The marks a backslash escapes in Markdown.
const QLatin1String AsciiPunctuation("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
// What ends a line in Markdown, or in the page that shows it.
const QString LineBreaks = QStringLiteral("\n\r\v\f\u0085\u2028\u2029");
} // namespace

QString HomePage::EscapeInline(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        if (AsciiPunctuation.contains(c)) {
            // A backslash makes any ASCII punctuation mark a character of the text, whatever it
            // would start or end: emphasis, code, links, pictures, autolinked addresses, HTML,
            // character references, table cells.
            escaped += u'\\';
            escaped += c;
        } else if (LineBreaks.contains(c)) {
            // A line break would end the entry and start a block of the name's own (a heading, a
            // quote, a list): it shows as the return symbol instead, which common fonts draw.
            escaped += QChar(0x23CE);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString HomePage::EncodeRecentTarget(const QString& saveInfo) {
    return QString::fromLatin1(QUrl::toPercentEncoding(saveInfo, "/"));
}

QString HomePage::DecodeRecentTarget(const QString& target) {
    return QUrl::fromPercentEncoding(target.toUtf8());
}

QString HomePage::RecentLink(const QString& saveInfo) {
    return LinkPrefix + EncodeRecentTarget(saveInfo);
}

QString HomePage::SaveInfoFromRecentLink(const QString& link) {
    if (!link.startsWith(LinkPrefix, Qt::CaseInsensitive))
        return {};
    return DecodeRecentTarget(link.mid(LinkPrefix.size()));
}

QString HomePage::RecentsText(const QList<BookmarkedFolderItemPtr>& files) {
    if (files.isEmpty())
        return QString::fromLatin1(NoRecentsLine);
    QStringList lines;
    for (const BookmarkedFolderItemPtr& file : files)
        lines << QStringLiteral("- [%1](%2)<br /><sup>%3</sup>")
                     .arg(EscapeInline(file->Name()), RecentLink(file->SaveInfo()),
                          EscapeInline(file->NativePath()));
    return lines.join(u'\n');
}

QString HomePage::Generate(const QString& templateText, const QList<BookmarkedFolderItemPtr>& files) {
    QString page = templateText;
    return page.replace(QString::fromLatin1(Placeholder), RecentsText(files));
}

void HomePage::Write(const QString& templatePath, const QString& pagePath,
                     const QList<BookmarkedFolderItemPtr>& files) {
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("Cannot read the home page template \"%1\": %2")
                              .arg(templatePath, source.errorString()),
                          2);
    const QByteArray page = Generate(QString::fromUtf8(source.readAll()), files).toUtf8();
    // The page is written at every start, before the first window: a whole write flushed to the
    // disk took a busy machine a fifth of a second. A page that already says the same stays.
    QFile written(pagePath);
    if (written.size() == page.size() && written.open(QIODevice::ReadOnly) && written.readAll() == page)
        return;
    AtomicFile::WriteOrThrow(pagePath, page, QStringLiteral("the home page"));
}
