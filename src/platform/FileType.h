#pragma once

#include <QString>
#include <QStringList>

// A document type offered by open and save dialogs and accepted by drops.
struct FileType {
    QString Name;
    // With the leading dot, ".md".
    QString Extensions;
    QString MIMEType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // "MarkdownDocument (*.md)", as a file dialog filter.
    QString DialogFilter() const { return QStringLiteral("%1 (*%2)").arg(Name, Extensions); }
    bool Matches(const QString& fileName) const { return fileName.endsWith(Extensions, Qt::CaseInsensitive); }
};
