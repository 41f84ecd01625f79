#pragma once

#include <QString>

// The fixed texts of the rendered Markdown page: the page around the payload and the scripts that
// MarkdownViewer runs in it. The page is self-contained: every style sheet and script is inlined.
class MarkdownPage {
public:
    // Everything before the encoded Markdown: head with styles, body up to the opening tag of the
    // payload element. Built once per process.
    static const QString& Head();
    // Everything after the encoded Markdown: the payload's closing tag, the scripts, the page end.
    static const QString& Tail();

    // Collects the headings of the content and posts them as "headings".
    static QString HeadingsScript();
    // Hooks the click of every link of the content and posts it as "linkPressed".
    static QString LinkCaptureScript();

    // The page's own scripts, inlined by Head/Tail.
    static QString ThemeScript();
    static QString RenderScript();
    static QString ScrollScript();
    static QString CorvelGrammar();
};
