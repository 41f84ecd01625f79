#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Turns plain text into text that can stand as the content of an HTML element: markup characters
// and a fixed table of named characters become named entities, each pair of spaces becomes a
// space and "&nbsp;", and every other character above code 126 a decimal reference.
class TarveshHTMLExporter {
public:
    static QString HTMLEntityEncode(const QString& text);

    // The table, in its fixed order: the text to find and the entity that replaces it.
    static const QList<QPair<QString, QString>>& EntityPairs();

private:
    static void getEntityPairs();
};
