#include "services/HomePage.h"
#include "platform/AtomicFile.h"
#include "platform/PlainText.h"

#include "platform/RuntimeException.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {
const QString LinkPrefix = QStringLiteral("recent://");
// What ends a line in Markdown, or in the page that shows it.
const QString LineBreaks = QStringLiteral("\n\r\v\f\u0085\u2028\u2029");
// Marks that start or end something inline wherever they stand: an escape, emphasis, a struck
// run, code, a link or picture (inside the entry's own link text, escaped brackets before a
// parenthesis still make one), HTML or an autolink in angle brackets, an email address made a link.
const QLatin1String AlwaysActive("\\*_~`[]()<@");
// A character reference: "&amp;", "&#65;", "&#x41;" show as the character they name.
const QRegularExpression CharacterReference(
    QStringLiteral("^&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));

// Whether the "." at index of text ends a "www" that the page would make a link of: one that
// starts the text or follows a blank or one of the marks the page starts such a link after.
bool endsLinkedWww(const QString& text, qsizetype index) {
    if (index < 3 || QStringView(text).mid(index - 3, 3) != QLatin1String("www"))
        return false;
    if (index == 3)
        return true;
    const QChar before = text.at(index - 4);
    return before.isSpace() || QStringView(u"(*_~").contains(before);
}
} // namespace

QString HomePage::EscapeInline(const QString& text) {
    const QString shown = PlainText::ShowDirectionMarks(text);
    QString escaped;
    escaped.reserve(shown.size() + shown.size() / 8);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (LineBreaks.contains(c)) {
            // A line break would end the entry and start a block of the name's own (a heading, a
            // quote, a list): it shows as the return symbol instead, which common fonts draw.
            escaped += QChar(0x23CE);
            continue;
        }
        // A backslash makes an ASCII punctuation mark a character of the text. Only the marks that
        // would change the entry where they stand are escaped; the rest keep their exact form.
        const bool active = AlwaysActive.contains(c) ||
                            (c == u'&' && CharacterReference.match(QStringView(shown).mid(i)).hasMatch()) ||
                            (c == u':' && QStringView(shown).mid(i + 1).startsWith(QLatin1String("//"))) ||
                            (c == u'.' && endsLinkedWww(shown, i));
        if (active)
            escaped += u'\\';
        escaped += c;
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
