#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QList>
#include <QString>

// The generated home page: the template "home.md" with "[[RECENTS]]" replaced by one Markdown list
// line per recent document, each linking "recent://" + its percent-encoded persistent text. The
// link handler of the rendered view reads such links back with SaveInfoFromRecentLink.
class HomePage {
public:
    static constexpr const char* Placeholder = "[[RECENTS]]";
    static constexpr const char* NoRecentsLine = "No recent files to display.";
    static constexpr const char* RecentScheme = "recent";

    // The template text with every placeholder replaced by the list of files.
    static QString Generate(const QString& templateText, const QList<BookmarkedFolderItemPtr>& files);
    // The list lines (LF between them, none after the last), or the no-recents line.
    static QString RecentsText(const QList<BookmarkedFolderItemPtr>& files);

    // Reads the template and writes the page atomically; raises IOException when either fails.
    static void Write(const QString& templatePath, const QString& pagePath,
                      const QList<BookmarkedFolderItemPtr>& files);

    // "recent://" followed by the percent-encoded persistent text.
    static QString RecentLink(const QString& saveInfo);
    // The persistent text named by a "recent://" link (scheme in any letter case), or empty when
    // the link is not one.
    static QString SaveInfoFromRecentLink(const QString& link);
    static QString EncodeRecentTarget(const QString& saveInfo);
    static QString DecodeRecentTarget(const QString& target);

    // Text that Markdown and the HTML it becomes show literally, wherever it stands inline, and in
    // its own order: the marks that would start or end something there (an escape, emphasis,
    // code, a link, HTML, a character reference, an autolinked address) escaped with a backslash
    // and no others, line breaks (LF, CR, vertical tab, form feed, NEL, the line and paragraph
    // separators) shown as the mark "⏎", so that the text stays on its line, in its own list
    // entry, and directional formatting characters shown as their code points.
    static QString EscapeInline(const QString& text);
};
