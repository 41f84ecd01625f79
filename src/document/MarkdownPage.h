#pragma once

#include <QByteArray>
#include <QString>

// The fixed texts of the rendered Markdown page: the page around the payload and the scripts that
// MarkdownViewer runs in it. The page is self-contained: every style sheet and script is inlined.
// Its own scripts live in the resources' "page" folder: render.js renders the payload and defines
// the corvelPage object the host calls; blocks.js holds its logic that needs no layout, and
// style-text.js reads style text as the engine does.
class MarkdownPage {
public:
    // How the page shows its text: rendered from Markdown, or as the text itself (with its
    // headings), which a view falls back on when a render did not finish.
    enum class Shown { Rendered, AsText };

    // Everything before the encoded Markdown: head with styles, body up to the opening tag of the
    // payload element. Built once per process.
    static const QString& Head();
    // Everything after the encoded Markdown: the payload's closing tag, the scripts, the page end.
    static const QString& Tail();
    // The whole page for a text, as the UTF-8 bytes of its page file: the text HTML-encoded between
    // Head and Tail. folderUrl, when given, is the folder the document's relative addresses name
    // (see FolderScript).
    static QByteArray Document(const QString& markdown, Shown shown = Shown::Rendered,
                               const QString& folderUrl = {});
    // Makes the fixed parts of Document on a thread of their own (the libraries read and converted),
    // so that the first page finds them ready; start-up asks for them while the web engine starts.
    // Main thread only.
    static void Prepare();
    // Waits until what Prepare started is done: it reads the application's folders, so it ends
    // before the application does.
    static void FinishPreparing();
    // Has the page resolve relative addresses (the document's pictures) against a folder, a file URL
    // ending in "/"; empty: against the page's own location. The page lives in the temporary folder,
    // while a document's pictures lie beside it. Links are not affected: the page reports them as
    // written, and the view resolves them itself.
    static QString FolderScript(const QString& folderUrl);

    // Collects the headings of the content and posts them as "headings" when no report of the
    // content shown has gone; whole, always, to a host that lost track of the list.
    static QString HeadingsScript(bool whole = false);
    // Hooks the click of every link of the content and posts it as "linkPressed".
    static QString LinkCaptureScript();
    // Shows a text in a page that showed another before, as a fresh page of that text would.
    static QString LoadScript(const QString& markdown);
    // The answer to the page's "grammars" message: the script that registers the highlight.js
    // grammars named by a JSON array of language names ("*" for all of them); empty for anything
    // else.
    static QString GrammarsScript(const QString& namesJson);
};
