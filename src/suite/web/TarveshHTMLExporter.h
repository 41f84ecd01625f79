#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Turns plain text into text that can stand in HTML.
//
//   HTMLEscape(text)        the program's one escape for text put into markup, as element content
//                           or a quoted attribute value: "&", "<", ">", double quote and "'" become
//                           "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" ("&" first, so nothing is
//                           escaped twice); everything else, line breaks and non-ASCII included,
//                           stays. The HTML parser gives the text back unchanged.
//   HTMLEntityEncode(text)  markup characters and a fixed table of named characters become named
//                           entities, each pair of spaces becomes a space and "&nbsp;", and every
//                           other character above code 126 a decimal reference.
class TarveshHTMLExporter {
public:
    static QString HTMLEscape(const QString& text);
    static QString HTMLEntityEncode(const QString& text);

    // The table, in its fixed order: the text to find and the entity that replaces it.
    static const QList<QPair<QString, QString>>& EntityPairs();

private:
    static void getEntityPairs();
};
