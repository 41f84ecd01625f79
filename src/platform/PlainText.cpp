/*
 * Rewrites characters that Qt would act on instead of drawing. The tooltip, menu and title methods
 * first pass their text through ShowDirectionMarks, then escape what their own target treats
 * specially.
 */
#include "platform/PlainText.h"

#include <QTextDocument>

namespace {

bool isDirectionalFormatting(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

} // namespace

QString PlainText::ShowDirectionMarks(const QString& text) {
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isDirectionalFormatting(c.unicode()); }))
        return text;
    QString shown;
    // A written-out mark takes eight characters instead of one, so the spare 16 hold two of them
    // before the string must grow.
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (isDirectionalFormatting(c.unicode()))
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString PlainText::ToolTip(const QString& text) {
    const QString shown = ShowDirectionMarks(text);
    // The tooltip lays its text out as Qt::AutoText: what Qt takes for plain text stays as it is.
    if (!Qt::mightBeRichText(shown))
        return shown;
    return QStringLiteral("<p style='white-space:pre-wrap; margin:0'>") + shown.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString PlainText::MenuCaption(const QString& text) {
    QString caption = ShowDirectionMarks(text);
    // Qt draws a doubled ampersand as one: "A&B" becomes "A&&B" and shows as "A&B".
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return caption;
}

QString PlainText::WindowTitle(const QString& text) {
    QString title = ShowDirectionMarks(text);
    // Qt shows two markers in a row as one literal "[*]".
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}
