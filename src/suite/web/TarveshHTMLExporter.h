#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// Turns plain text into text that can stand in HTML.
//
//   HTMLEscape(text)        the program's one escape for text put into markup, as element content
//                           or a quoted attribute value: "&", "<", ">", double quote and "'" become
//                           "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" ("&" first, so nothing is
//                           escaped twice); everything else, line breaks and non-ASCII included,
//                           stays. The HTML parser gives the text back unchanged.
//   HTMLEscapeUtf8(text, before, after)
//                           HTMLEscape(text).toUtf8() between before and after, made in one
//                           buffer: a page of a whole document is tens of megabytes, and each
//                           intermediate copy of it is paid for in time and memory.
//   HTMLEntityEncode(text)  markup characters and a fixed table of named characters become named
//                           entities, each pair of spaces becomes a space and "&nbsp;", and every
//                           other character above code 126 a decimal reference.
class TarveshHTMLExporter {
public:
    static QString HTMLEscape(const QString& text);
    static QByteArray HTMLEscapeUtf8(QStringView text, QByteArrayView before = {}, QByteArrayView after = {});
    static QString HTMLEntityEncode(const QString& text);

    // The table, in its fixed order: the text to find and the entity that replaces it.
    static const QList<QPair<QString, QString>>& EntityPairs();

private:
    static void getEntityPairs();
};
