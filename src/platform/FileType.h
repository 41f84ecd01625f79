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

    // The PDF document type: the program's own list of types holds it, and the editor's "Save PDF"
    // dialog offers it, which sits below that list.
    static FileType PDF() {
        FileType type;
        type.Name = QStringLiteral("PDFdocument");
        type.Extensions = QStringLiteral(".pdf");
        type.Imported = true;
        type.ConformsTo =
            QStringLiteral("public.data, public.item, public.composite-content, public.content");
        type.UTI = QStringLiteral("public.pdf");
        return type;
    }
};
