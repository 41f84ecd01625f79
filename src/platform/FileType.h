#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// A document type offered by open and save dialogs and accepted by drops.
struct FileType {
    // The type's identifier ("MarkdownDocument"), which names it to the program.
    QString Name;
    // What a file dialog shows the user ("Markdown document"); the Name when empty.
    QString Description;
    // With the leading dot, ".md".
    QString Extensions;
    QString MIMEType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // "Markdown document (*.md)", as a file dialog filter.
    QString DialogFilter() const {
        return QStringLiteral("%1 (*%2)").arg(Description.isEmpty() ? Name : Description, Extensions);
    }
    bool Matches(const QString& fileName) const { return fileName.endsWith(Extensions, Qt::CaseInsensitive); }

    // The file a save dialog proposes for a document written as this type: the document's name
    // with this extension in place of its own, in the document's folder ("/d/notes.md" gives
    // "/d/notes.pdf"; "a.b.md" gives "a.b.pdf"; "README" gives "README.pdf"). A document without
    // a file gives "Untitled" and the extension, in no folder.
    QString ProposedFor(const QString& documentPath) const {
        if (documentPath.isEmpty())
            return QStringLiteral("Untitled") + Extensions;
        const QFileInfo document(documentPath);
        const QString name = document.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        return document.dir().filePath((dot <= 0 ? name : name.left(dot)) + Extensions);
    }

    // The PDF document type: the program's own list of types holds it, and the editor's "Save PDF"
    // dialog offers it, which sits below that list.
    static FileType PDF() {
        FileType type;
        type.Name = QStringLiteral("PDFdocument");
        type.Description = QStringLiteral("PDF document");
        type.Extensions = QStringLiteral(".pdf");
        type.Imported = true;
        type.ConformsTo =
            QStringLiteral("public.data, public.item, public.composite-content, public.content");
        type.UTI = QStringLiteral("public.pdf");
        return type;
    }
};
