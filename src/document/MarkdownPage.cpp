#include "document/MarkdownPage.h"

#include "platform/Json.h"
#include "suite/web/TarveshHTMLExporter.h"
#include "suite/web/WebLibraries.h"

#include <QStringList>
#include <future>

namespace {
// Blocks of the content outside the viewport skip style, layout and paint until they come near it:
// on a long document that work is most of the time to the first picture. Each block is laid out
// at once when a script asks for its geometry, and keeps its last rendered size when it leaves the
// viewport again, so scrolling stays steady.
// A content rendered by blocks holds them in containers of a hundred or more ("grouped"), which
// skip their rendering instead: the engine's work for every element that may skip it, on each
// frame that moves the content, grew with the number of blocks (40,000 top-level blocks cost half
// a second per edit). The blocks inside keep the containment that skipping gives, so they are laid
// out as they were.
const char* backToTopStyle = "#backToTopButton{display:none;position:fixed;bottom:20px;right:30px;z-index:99;"
                             "opacity:50%;}#backToTopButton:hover{opacity:100%;}"
                             "#content>*{content-visibility:auto;contain-intrinsic-size:auto 80px;}"
                             "#content.grouped>*>*{contain:layout style paint;}";
// What is printed is the document alone: the marks of a search and the button are the view's.
// The button's own style shows it while the page is scrolled.
const char* searchMatchStyle = ".search-match{background:#ff0;color:#000;}"
                               "@media print{.search-match{background:transparent;color:inherit;padding:0;}"
                               "#backToTopButton{display:none !important;}}";

const char* mainPanel = R"HTML(
<main id="main-panel" class="main-content d-flex flex-column">
  <div class="container-fluid px-lg-5 py-0 flex-grow-1">
    <div class="row">
      <article>
        <div id="content" class="markdown-body">
          <div class="d-flex justify-content-center my-5 py-0">
            <div class="spinner-border text-primary" role="status">
              <span class="visually-hidden">Loading document parsing libraries...</span>
            </div>
          </div>
        </div>
      </article>
    </div>
  </div>
</main>
<button id="backToTopButton" class="btn btn-secondary" onclick="window.scrollTo(0,0);">
  <svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" fill="currentColor" class="bi bi-arrow-up" viewBox="0 0 16 16">
    <path fill-rule="evenodd" d="M8 15a.5.5 0 0 0 .5-.5V2.707l3.146 3.147a.5.5 0 0 0 .708-.708l-4-4a.5.5 0 0 0-.708 0l-4 4a.5.5 0 1 0 .708.708L7.5 2.707V14.5a.5.5 0 0 0 .5.5"/>
  </svg>
</button>
)HTML";

QString lib(const char* path) {
    return WebLibraries::Text(QString::fromLatin1(path));
}

// One of the page's own scripts, from the "page" folder of the resources.
QString own(const char* name) {
    return WebLibraries::Own(QStringLiteral("page/") + QString::fromLatin1(name));
}

// The style sheet's one rule whose subject is any element after a sibling ("legend+*") has the
// engine restyle every block that follows a block of the content added or taken away (in its
// container, when the content is grouped): a block
// that changes its kind at the start of a long document (a heading typed into a paragraph) costs
// a second or more of style work for its tens of thousands of followers. The content's own blocks
// are not its subjects: what follows a legend there is laid out without the clearance, as it is
// in a page without the library.
QString bootstrapStyle() {
    QString text = lib("bootstrap/bootstrap.min.css");
    text.replace(QStringLiteral("legend+*{clear:left}"),
                 QStringLiteral("legend+:not(#content>*):not(#content.grouped>*>*){clear:left}"));
    return text;
}
} // namespace

const QString& MarkdownPage::Head() {
    static const QString head = [] {
        QString text = QStringLiteral("<html><head><meta charset=\"utf-8\">");
        text += WebLibraries::StyleBlock(bootstrapStyle());
        text += WebLibraries::StyleBlock(QString::fromLatin1(backToTopStyle));
        text += WebLibraries::StyleBlock(QString::fromLatin1(searchMatchStyle));
        text += WebLibraries::StyleBlock(QStringLiteral("@media (prefers-color-scheme: light) {") +
                                         lib("highlightjs/vs.min.css") + QStringLiteral("}"));
        text += WebLibraries::StyleBlock(QStringLiteral("@media (prefers-color-scheme: dark) {") +
                                         lib("highlightjs/github-dark.min.css") + QStringLiteral("}"));
        text += QStringLiteral("</head><body>");
        text += QString::fromUtf8(mainPanel);
        text += QStringLiteral("<div id=\"raw-markdown-payload\" style=\"display:none !important;\">");
        return text;
    }();
    return head;
}

const QString& MarkdownPage::Tail() {
    static const QString tail = [] {
        QString text = QStringLiteral("</div>");
        text += WebLibraries::ScriptBlock(own("theme.js"));
        // The scroll script takes its elements before the document's own can share their ids.
        text += WebLibraries::ScriptBlock(own("scroll.js"));
        text += WebLibraries::ScriptBlock(lib("dompurify/purify.min.js"));
        text += WebLibraries::ScriptBlock(lib("marked/marked.umd.js"));
        // Renders the payload as soon as the parser reaches it and reports the headings at once:
        // what follows is needed only for colouring and search, which wait for it, and for
        // Bootstrap's own components, which no script of the page uses.
        text += WebLibraries::ScriptBlock(own("style-text.js"));
        text += WebLibraries::ScriptBlock(own("blocks.js"));
        text += WebLibraries::ScriptBlock(own("render.js"));
        text += WebLibraries::ScriptBlock(lib("bootstrap/bootstrap.bundle.min.js"));
        text += WebLibraries::ScriptBlock(lib("markjs/mark.min.js"));
        // The library's core (made from its module when the resources are copied) with the
        // program's own grammar only: the render asks for the grammars that the document's code
        // needs.
        text += WebLibraries::ScriptBlock(lib("highlightjs/core.min.js") + QStringLiteral("\n") +
                                          own("corvel-grammar.js"));
        text += QStringLiteral("</body></html>");
        return text;
    }();
    return tail;
}

namespace {
// The page's fixed parts as the bytes of its file, made once per process (by whichever thread
// asks first; another that asks meanwhile waits for them).
struct FixedParts {
    QByteArray renderedHead;
    // The payload element says that its text is shown as it stands.
    QByteArray textHead;
    QByteArray tail;
};

const FixedParts& fixedParts() {
    static const FixedParts parts = [] {
        FixedParts made;
        made.renderedHead = MarkdownPage::Head().toUtf8();
        made.textHead = made.renderedHead;
        const QByteArray payload = "<div id=\"raw-markdown-payload\" ";
        made.textHead.insert(made.textHead.lastIndexOf(payload) + payload.size(), "data-shown-as-text ");
        made.tail = MarkdownPage::Tail().toUtf8();
        return made;
    }();
    return parts;
}
} // namespace

namespace {
std::future<void>& preparing() {
    static std::future<void> making;
    return making;
}
} // namespace

void MarkdownPage::Prepare() {
    if (!preparing().valid())
        preparing() = std::async(std::launch::async, [] { fixedParts(); });
}

void MarkdownPage::FinishPreparing() {
    if (preparing().valid())
        preparing().wait();
}

QByteArray MarkdownPage::Document(const QString& markdown, Shown shown, const QString& folderUrl) {
    const FixedParts& parts = fixedParts();
    const QByteArray& head = shown == Shown::AsText ? parts.textHead : parts.renderedHead;
    const QByteArray& tail = parts.tail;
    // The document's text goes straight into the page's one buffer, escaped and in UTF-8.
    if (folderUrl.isEmpty())
        return TarveshHTMLExporter::HTMLEscapeUtf8(markdown, head, tail);
    // The base comes before anything of the page that holds an address.
    static const QByteArray charset = "<meta charset=\"utf-8\">";
    QByteArray based = head;
    based.insert(based.indexOf(charset) + charset.size(),
                 "<base href=\"" + TarveshHTMLExporter::HTMLEscape(folderUrl).toUtf8() + "\">");
    return TarveshHTMLExporter::HTMLEscapeUtf8(markdown, based, tail);
}

QString MarkdownPage::FolderScript(const QString& folderUrl) {
    // Content is sanitised and holds no base element of its own: the page's is the one in its head.
    return QStringLiteral("(function(url) {"
                          "  let base = document.querySelector('head > base');"
                          "  if (!url) { if (base) base.remove(); return; }"
                          "  if (!base) {"
                          "    base = document.createElement('base');"
                          "    document.head.insertBefore(base, document.head.firstChild);"
                          "  }"
                          "  if (base.getAttribute('href') !== url) base.setAttribute('href', url);"
                          "})(") +
           Json::Quote(folderUrl) + QStringLiteral(");");
}

QString MarkdownPage::HeadingsScript(bool whole) {
    return whole ? QStringLiteral("corvelPage.headings(true);") : QStringLiteral("corvelPage.headings();");
}

QString MarkdownPage::LinkCaptureScript() {
    return QStringLiteral("corvelPage.captureLinks();");
}

QString MarkdownPage::LoadScript(const QString& markdown) {
    return QStringLiteral("corvelPage.load(") + Json::Quote(markdown) + QStringLiteral(");");
}

QString MarkdownPage::GrammarsScript(const QString& namesJson) {
    const std::optional<Json::Value> names = Json::Parse(namesJson);
    if (!names || !names->is_array())
        return {};
    QStringList languages;
    for (const Json::Value& name : *names)
        if (name.is_string())
            languages << Json::Q(name.get<std::string>());
    return WebLibraries::HighlightGrammars(languages);
}

