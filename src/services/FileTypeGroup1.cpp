/*
 * Builds the three document types once and hands out plain pointers to them. _Initialize must run
 * before the getters are of use; it fills one shared Types object, which owns the types until the
 * program ends.
 */
#include "services/FileTypeGroup1.h"

#include <memory>

namespace {
struct Types {
    std::unique_ptr<FileType> markdown;
    std::unique_ptr<FileType> html;
    std::unique_ptr<FileType> pdf;
    // Borrowed pointers to the objects owned by the fields above, in the order they were added.
    QList<const FileType*> all;
};

Types& types() {
    static Types t;
    return t;
}

std::unique_ptr<FileType> add(const FileType& value) {
    auto type = std::make_unique<FileType>(value);
    // The pointer stays valid when the owner is moved into its field, since the object itself does
    // not move.
    types().all.append(type.get());
    return type;
}

std::unique_ptr<FileType> make(const char* name, const char* description, const char* extension,
                               const char* conformsTo, const char* uti) {
    FileType type;
    type.Name = QString::fromLatin1(name);
    type.Description = QString::fromLatin1(description);
    type.Extensions = QString::fromLatin1(extension);
    type.Imported = true;
    type.ConformsTo = QString::fromLatin1(conformsTo);
    type.UTI = QString::fromLatin1(uti);
    return add(type);
}
} // namespace

const FileType* FileTypeGroup1::MarkdownDocument() {
    return types().markdown.get();
}

const FileType* FileTypeGroup1::HTMLdocument() {
    return types().html.get();
}

const FileType* FileTypeGroup1::PDFdocument() {
    return types().pdf.get();
}

const QList<const FileType*>& FileTypeGroup1::AllFileTypes() {
    return types().all;
}

void FileTypeGroup1::_Initialize() {
    // A second run would replace the types, leaving dangling pointers in the list and with
    // callers.
    if (types().markdown)
        return;
    types().markdown =
        make("MarkdownDocument", "Markdown document", ".md",
             "public.plain-text, public.text, public.data, public.item, public.content", "public.markdown");
    types().html =
        make("HTMLdocument", "HTML document", ".html", "public.text, public.data, public.item, public.content", "public.html");
    types().pdf = add(FileType::PDF());
}
