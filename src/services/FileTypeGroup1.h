#pragma once

#include "platform/FileType.h"

#include <QList>

// The document types of the program: Markdown, HTML and PDF. Created once in early start-up,
// before the application object, and never replaced.
class FileTypeGroup1 {
public:
    // Each gives the same object on every call, or nullptr before _Initialize.
    static const FileType* MarkdownDocument();
    static const FileType* HTMLdocument();
    static const FileType* PDFdocument();
    static const QList<const FileType*>& AllFileTypes();

    static void _Initialize();
};
