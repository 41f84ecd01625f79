#pragma once

#include <QString>
#include <QStringList>

// The script and style libraries that the program's pages inline, read from the "lib" folder of the
// resources (laid out by cmake/CopyResources.cmake: lib/<library>/<file>). Each file is read from
// disk once per process and then served from memory, because a rendered page inlines several
// megabytes of them and pages are built again and again.
//
//   WebLibraries::Text("marked/marked.umd.js")      the text of one library file
//   WebLibraries::Own("page/render.js")             the text of one of the program's own page
//                                                   scripts, below the resources folder itself
//   WebLibraries::HighlightLanguages()              every highlight.js grammar of
//                                                   lib/highlightjs/languages, in name order
//   WebLibraries::HighlightGrammars({"js", "c++"})  the grammars that code of those languages
//                                                   needs: each named one (by name or alias, in
//                                                   any letter case) with the grammars it embeds;
//                                                   "*" stands for every grammar
//   WebLibraries::ScriptBlock(text)                 "<script>" + text + "</script>", with every
//                                                   "</script" inside written "<\/script"
//   WebLibraries::StyleBlock(text)                  "<style>" + text + "</style>"
//
// A missing library file raises IOException: a page without its libraries would fail silently.
// Safe to call from any thread.
class WebLibraries {
public:
    // The text of the file at relativePath below the resources' "lib" folder.
    static QString Text(const QString& relativePath);
    // The text of one of the program's own page files, at relativePath below the resources folder
    // ("page/render.js"), read once like the libraries.
    static QString Own(const QString& relativePath);
    // The 192 highlight.js grammars, concatenated with a line break after each.
    static QString HighlightLanguages();
    // The grammars for code in the given languages, each one's file text once, followed by a line
    // break, in name order. Names no grammar knows give nothing.
    static QString HighlightGrammars(const QStringList& languages);
    // The folder the libraries are read from.
    static QString Folder();

    // A script element holding text; "</script" inside it (any letter case) is written "<\/script"
    // so that the text cannot end the element early.
    static QString ScriptBlock(const QString& text);
    static QString EscapeScript(const QString& text);
    static QString StyleBlock(const QString& text);
};
