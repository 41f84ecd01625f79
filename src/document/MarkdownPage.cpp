#include "document/MarkdownPage.h"

#include "platform/Json.h"
#include "suite/web/TarveshHTMLExporter.h"
#include "suite/web/WebLibraries.h"

#include <QStringList>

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
const char* searchMatchStyle = ".search-match{background:#ff0;color:#000;}";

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
        text += WebLibraries::ScriptBlock(ThemeScript());
        // The scroll script takes its elements before the document's own can share their ids.
        text += WebLibraries::ScriptBlock(ScrollScript());
        text += WebLibraries::ScriptBlock(lib("dompurify/purify.min.js"));
        text += WebLibraries::ScriptBlock(lib("marked/marked.umd.js"));
        // Renders the payload as soon as the parser reaches it and reports the headings at once:
        // what follows is needed only for colouring and search, which wait for it, and for
        // Bootstrap's own components, which no script of the page uses.
        text += WebLibraries::ScriptBlock(RenderScript());
        text += WebLibraries::ScriptBlock(lib("bootstrap/bootstrap.bundle.min.js"));
        text += WebLibraries::ScriptBlock(lib("markjs/mark.min.js"));
        // The library with the program's own grammar only: the render asks for the grammars that
        // the document's code needs.
        text += WebLibraries::ScriptBlock(lib("highlightjs/highlight.min.js") + QStringLiteral("\n") +
                                          CorvelGrammar());
        text += QStringLiteral("</body></html>");
        return text;
    }();
    return tail;
}

// The fixed parts are converted once per process.
QByteArray MarkdownPage::Document(const QString& markdown, Shown shown) {
    static const QByteArray renderedHead = Head().toUtf8();
    // The payload element says that its text is shown as it stands.
    static const QByteArray textHead = [] {
        QByteArray text = renderedHead;
        const QByteArray payload = "<div id=\"raw-markdown-payload\" ";
        text.insert(text.lastIndexOf(payload) + payload.size(), "data-shown-as-text ");
        return text;
    }();
    const QByteArray& head = shown == Shown::AsText ? textHead : renderedHead;
    static const QByteArray tail = Tail().toUtf8();
    // The document's text goes straight into the page's one buffer, escaped and in UTF-8.
    return TarveshHTMLExporter::HTMLEscapeUtf8(markdown, head, tail);
}

QString MarkdownPage::ThemeScript() {
    return QStringLiteral(R"JS((function() {
  const query = window.matchMedia('(prefers-color-scheme: dark)');
  const getPreferredTheme = function() { return query.matches ? 'dark' : 'light'; };
  const setTheme = function(theme) { document.documentElement.setAttribute('data-bs-theme', theme); };
  setTheme(getPreferredTheme());
  query.addEventListener('change', function() { setTheme(getPreferredTheme()); });
})();)JS");
}

// Heading ids follow the slug rule and are made unique within the page ("intro", "intro-1", ...),
// so that every heading of the tree can be scrolled to. The sanitiser drops ids that name
// document properties ("title", "links", "images"), so the renderer writes each heading's slug in
// a data attribute; after sanitising, the slug is kept beside the element and the ids are given
// over the whole content in document order.
//
// A document may carry any id and any name (a heading's slug, an element written in HTML), so
// nothing of the page is ever looked up by id or global name once the document is in it: the
// script takes its elements while the parser reaches it, before the first render, and keeps them
// and its state in this closure. What the host calls lives in the read-only global corvelPage,
// defined before any document content exists; an own property of the window is never shadowed
// by a named element.
//
// Rendering goes by top-level blocks. Each block (a top-level token of the lexer) is rendered by
// itself, and a marker element carrying a per-page random value is put after each, so that one
// sanitiser pass gives every block's nodes. An update keeps the nodes of the blocks whose source
// is unchanged at both ends of the document (with their search marks and the scroll position),
// and renders, sanitises and colours only the blocks between. The result is the same as a render
// of the whole text only while no block can reach into another: a change of the reference-link
// definitions, or raw HTML that leaves an element open, closes one it did not open, or belongs in
// the page's head, renders the whole text at once, as one piece.
//
// Code is coloured as it is rendered. The page starts with no highlight.js grammar but the
// program's own; the grammars its code blocks name (all of them when a block names none, for
// auto-detection) are asked of the host ("grammars") before they are coloured.
QString MarkdownPage::RenderScript() {
    return QStringLiteral(R"JS((function() {
  'use strict';
  const content = document.getElementById('content'),
        payload = document.getElementById('raw-markdown-payload');
  const customAllowed = /^(?:(?:https?|mailto|tel|recent):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;
  const nonce = Array.from(crypto.getRandomValues(new Uint32Array(4)), function(n) { return n.toString(36); }).join('');
  const marker = '<hr data-corvel-block="' + nonce + '">';
  const slugs = new WeakMap(), anchors = new WeakMap(), hooked = new WeakSet();
  const voidTags = /^(?:area|br|col|embed|hr|img|input|source|track|wbr)$/;
  const unsplittable = /^(?:script|style|textarea|title|xmp|iframe|noembed|noframes|noscript|plaintext|template|meta|link|base|html|head|body|frameset|frame)$/;
  const languageOf = /\blang(?:uage)?-([\w-]+)\b/i, noHighlight = /^(no-?highlight)$/i;
  let registered = false;
  // Whether the libraries after this script (highlighting, marking) have loaded.
  let librariesReady = false;
  // Whether the headings of the content shown have gone to the host: the first render reports them
  // before the page has loaded, and the host's request that follows the load is then answered
  // already. Every render of a new text starts a new report.
  let reported = false;
  // The report of an update that waits for the frame showing it (see reportHeadingsSoon), or null.
  let headingsDue = null;
  // The nodes of the content whose links may not have their click hooked yet (see captureLinks);
  // null for the whole content.
  let linksPending = null;
  let markInstance = null;
  // The blocks shown: { key, nodes } in document order; null when the content was rendered whole.
  let blocks = null, lastLinks = null;
  let allGrammars = false;
  const askedGrammars = new Set();
  // Code blocks rendered but not coloured yet, in document order.
  let uncoloured = [];
  let idleColouring = 0;
  // The blocks of a long document that are not in the page yet (see renderInParts), or null.
  let pending = null;
  // From this length of Markdown on, a document is rendered in two parts; the first part holds at
  // least this much of its start.
  const partsFrom = 96 * 1024, firstPartLength = 24 * 1024;
  // Every stretch from a "<" to the next ">" taken out, as "<[^>]*>" would, in one pass: the
  // expression looks for a ">" again from every "<", which on a long text with many "<" and no
  // ">" after them takes time that grows with the square of its length.
  const between = function(text, open, close) {
    let kept = '', at = 0;
    for (;;) {
      const start = text.indexOf(open, at);
      if (start < 0) break;
      const end = text.indexOf(close, start + open.length);
      if (end < 0) break;
      kept += text.slice(at, start);
      at = end + close.length;
    }
    return at === 0 ? text : kept + text.slice(at);
  };
  const cleanId = function(text) {
    return between(String(text), '<', '>').toLowerCase().replace(/[^\w\s-]/g, '').trim().replace(/\s+/g, '-');
  };
  const escapeHtml = function(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  };
  // Raw HTML that leaves elements open deeper than this is shown as text: parsing and sanitising
  // deeply nested elements takes time that grows with the square of the depth. Templates count
  // more: a template's content is a document fragment of its own, so the engine's limit on the
  // depth of the element tree does not hold for it. Elements whose end tag may be left out, and
  // void ones, are not counted.
  const maxNesting = 128, maxTemplateNesting = 64;
  const anyTag = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)/g;
  const uncounted = /^(?:p|li|dt|dd|tr|td|th|thead|tbody|tfoot|option|optgroup|rb|rt|rp|rtc|colgroup|caption|html|head|body|area|base|br|col|embed|hr|img|input|link|meta|source|track|wbr|param|keygen)$/;
  // Marks every raw HTML token of the text as shown as text or not; true when it is.
  const boundNesting = function(text, tokens) {
    const html = [];
    if (text.indexOf('<') >= 0) {
      marked.walkTokens(tokens, function(token) { if (token.type === 'html') html.push(token); });
    }
    let depth = 0, templates = 0, deep = false;
    for (let i = 0; i < html.length && !deep; i++) {
      anyTag.lastIndex = 0;
      let match;
      while ((match = anyTag.exec(html[i].raw)) && !deep) {
        const name = match[2].toLowerCase();
        if (uncounted.test(name)) continue;
        const step = match[1] ? -1 : 1;
        depth = Math.max(0, depth + step);
        if (name === 'template') templates = Math.max(0, templates + step);
        deep = depth > maxNesting || templates > maxTemplateNesting;
      }
    }
    if (deep || tokensAsText) {
      marked.walkTokens(tokens, function(token) { if (token.type === 'html') token.asText = deep; });
    }
    tokensAsText = deep;
    return deep;
  };
  // A line that opens more block containers (list items, quotes) at its start than this is shown,
  // with the whole text, as text: the lexer lexes the rest of such a line again for each container
  // it is in, and the lines after it again for each one they may continue, so its time grows with
  // the cube of their number (a line of 5,600 "- " took minutes). Lists and quotes nested this deep
  // on one line are not written by hand. A line in a fenced or indented code block at the top level
  // opens nothing and costs nothing: such lines do not count.
  const maxContainers = 256;
  const containerMarker = /[ \t]{0,3}(?:>|[-+*](?=[ \t\n]|$)|\d{1,9}[.)](?=[ \t\n]|$))[ \t]*/y;
  const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
  // The lines that start with more containers than the bound: where each starts, where it ends,
  // and its first marker.
  const deepLines = function(text) {
    const found = [];
    for (let line = 0; line < text.length; ) {
      const end = text.indexOf('\n', line);
      const lineEnd = end < 0 ? text.length : end;
      containerMarker.lastIndex = line;
      let depth = 0, first = '';
      while (depth <= maxContainers && containerMarker.exec(text)) {
        if (!depth) first = text.slice(line, containerMarker.lastIndex);
        depth++;
      }
      // "- - - ..." is a rule, not lists.
      if (depth > maxContainers && !thematicBreak.test(text.slice(line, lineEnd)))
        found.push({ start: line, end: lineEnd, first: first });
      if (end < 0) break;
      line = end + 1;
    }
    return found;
  };
  // Whether a line of the text opens more containers than the bound. Where such lines are is
  // learnt from the block structure of the text with each of them cut to its first container and
  // a letter: that lexes in linear time, and a line in a code block at the top level is there
  // whatever follows its first marker, since only a closing fence or the end of the text ends
  // such a block, and what comes before the line is the same up to its first container. Blocks
  // inside lists or quotes are not looked into: their lines count.
  const tooDeep = function(text, deep) {
    if (!deep.length) return false;
    let cut = '', from = 0;
    const starts = [];
    deep.forEach(function(line) {
      cut += text.slice(from, line.start);
      starts.push(cut.length);
      cut += line.first + 'x';
      from = line.end;
    });
    cut += text.slice(from);
    let tokens;
    try {
      tokens = new marked.Lexer(marked.defaults).blockTokens(cut, []);
    } catch (error) {
      return true;
    }
    const code = [];
    let offset = 0;
    tokens.forEach(function(token) {
      if (token.type === 'code') code.push({ start: offset, end: offset + token.raw.length });
      offset += token.raw.length;
    });
    if (offset !== cut.length) return true;
    let block = 0;
    return starts.some(function(start) {
      while (block < code.length && code[block].end <= start) block++;
      return !(block < code.length && code[block].start <= start);
    });
  };
  // Whether the last tokens had their raw HTML shown as text.
  let tokensAsText = false;
  // Whether the page shows its text as it stands, with its headings (the view's fall-back).
  const shownAsText = !!payload && payload.hasAttribute('data-shown-as-text');
  // The text as it stands, in preformatted blocks between its ATX headings, which are headings of
  // the page with ids as a render would give them.
  // Drops what the last render left: its second part, blocks, tokens, links and uncoloured code.
  const forgetRender = function() {
    if (pending) clearTimeout(pending.timer);
    pending = null;
    blocks = null;
    lexed = null;
    lastLinks = null;
    uncoloured = [];
  };
  const renderText = function() {
    forgetRender();
    const fragment = document.createDocumentFragment();
    const lines = payload.textContent.split('\n');
    const atx = /^ {0,3}(#{1,6})(?=[ \t]|$)/;
    let run = [];
    const flush = function() {
      if (!run.length) return;
      const pre = document.createElement('pre');
      pre.style.whiteSpace = 'pre-wrap';
      pre.textContent = run.join('\n');
      fragment.appendChild(pre);
      run = [];
    };
    lines.forEach(function(line) {
      const match = atx.exec(line);
      if (!match) { run.push(line); return; }
      flush();
      let text = line.slice(match[0].length).trim();
      const closing = /(?:^|[ \t])#+$/.exec(text);
      if (closing) text = text.slice(0, closing.index).trim();
      const heading = document.createElement('h' + match[1].length);
      heading.className = 'mt-4 mb-3 border-bottom pb-1 heading-node';
      heading.textContent = text;
      slugs.set(heading, cleanId(text));
      fragment.appendChild(heading);
    });
    flush();
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
  };
  // Inline constructs whose tokenizer looks ahead for its end: on a long paragraph full of their
  // delimiters the lexer's time grows with the square of the paragraph's length. Each call is
  // charged the length of the text it may look through; past a budget per render, what is left of
  // them is taken as text. (Charged by length, not by time, so that a render gives the same result
  // however busy the machine is.)
  const lookingAhead = ['emStrong', 'del', 'link', 'reflink', 'tag', 'codespan', 'autolink', 'url'];
  const inlineBudget = 50 * 1000 * 1000;
  let inlineSpent = 0;
  // The context of the inline text being lexed (see the mask hook below): its length, and the last
  // run of e-mail characters measured in it.
  let inline = null;
  const boundedTokenizers = function() {
    const tokenizer = {};
    lookingAhead.forEach(function(name) {
      const original = marked.Tokenizer.prototype[name];
      tokenizer[name] = function(src) {
        // Undefined (no token here), not false: false would have the library try it again.
        if (inlineSpent > inlineBudget) return undefined;
        inlineSpent += src.length;
        // These lex the text inside their token as an inline text of its own.
        const outer = inline;
        try {
          return original.apply(this, arguments);
        } finally {
          inline = outer;
        }
      };
    });
    tokenizer.inlineText = windowedText;
    return tokenizer;
  };
  // The library's plain-text rule looks ahead, after the first character, through the run of
  // characters an e-mail address may hold to see whether an "@" ends it. Plain text stops at every
  // "*", "_", "~", "`" and "!", which are such characters too, so on a long run of them without a
  // space ("*em**em*...") each piece of text looks through the whole rest of the run: 8 s for a
  // line of 168 KB. Where the run goes on past a window at the start of the text, the rule is
  // given only the window, followed by what ends the run ("@" or not): every test the rule makes
  // before a match that ends well inside the window then reads the same characters, so the piece
  // is the same. A longer piece is taken from the whole text. The run's end is measured once per
  // run.
  const textWindow = 256;
  const emailCharacter = function(code) {
    return (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) ||
      (code < 128 && ".!#$%&'*+/=?_`{|}~-".indexOf(String.fromCharCode(code)) >= 0);
  };
  const windowedText = function(src) {
    const original = marked.Tokenizer.prototype.inlineText;
    if (!inline || src.length > inline.length || src.length <= textWindow + 1 || !emailCharacter(src.charCodeAt(1)))
      return original.apply(this, arguments);
    // The lexer hands on the rest of the inline text: its offset there.
    const at = inline.length - src.length;
    if (!(inline.runFrom <= at + 1 && at + 1 < inline.runEnd)) {
      let end = 1;
      while (end < src.length && emailCharacter(src.charCodeAt(end))) end++;
      inline.runFrom = at + 1;
      inline.runEnd = at + end;
      inline.closedByAt = src.charAt(end) === '@';
    }
    if (inline.runEnd - at <= textWindow + 1) return original.apply(this, arguments);
    const token = original.call(this, src.slice(0, textWindow) + (inline.closedByAt ? '@' : ' '));
    if (!token || token.raw.length > textWindow - 16) return original.apply(this, arguments);
    return token;
  };
  const register = function() {
    if (registered) return;
    marked.use({
      tokenizer: boundedTokenizers(),
      hooks: {
        // Called with every inline text the lexer starts on, nested ones included, before any of
        // its tokens: the text the plain-text rule's input is the rest of.
        emStrongMask(masked) {
          inline = { length: masked.length, runFrom: -1, runEnd: -1, closedByAt: false };
          return masked;
        }
      },
      renderer: {
        heading(token) {
          // The heading's text goes in as written, raw HTML and all, unless the text's raw HTML
          // is shown as text.
          const depth = token.depth, text = tokensAsText ? escapeHtml(token.text) : token.text, slug = cleanId(token.text);
          return '<h' + depth + ' data-heading-id="' + slug + '" class="mt-4 mb-3 border-bottom pb-1 heading-node">\n  ' +
            text + '\n  <a href="#' + slug + '" class="header-anchor text-decoration-none" aria-hidden="true" data-heading-id="' +
            slug + '"><i class="bi bi-link-45deg"></i></a>\n</h' + depth + '>\n';
        },
        html(token) {
          return token.asText ? escapeHtml(token.text) : token.text;
        }
      }
    });
    registered = true;
  };
  // Whether the raw HTML of a block stays inside it: every element it opens is closed in order,
  // it closes none it did not open, and nothing of it belongs to the page's head or swallows
  // what follows (raw text elements, an unclosed comment).
  const selfContained = function(html) {
    let text = between(html, '<!--', '-->');
    if (/<[!?]/.test(text)) return false;
    const stack = [];
    // A tag ends at the first "<" outside quotes as well: the rest is then left over, and the block
    // is not taken as self-contained. Without that, each "<" of a long line with no ">" would
    // look for one to the end of the line.
    const tag = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)(?:[^<>"']|"[^"]*"|'[^']*')*>/g;
    let match;
    while ((match = tag.exec(text))) {
      const name = match[2].toLowerCase();
      if (unsplittable.test(name)) return false;
      if (voidTags.test(name)) continue;
      if (!match[1]) stack.push(name);
      else if (stack.pop() !== name) return false;
    }
    return stack.length === 0 && !/<[a-zA-Z\/]/.test(text.replace(tag, ''));
  };
  const isolated = function(group) {
    let html = '', heading = false;
    marked.walkTokens(group.tokens, function(token) {
      if (token.type === 'html') html += token.raw;
      else if (token.type === 'heading') heading = true;
    });
    group.raw = html !== '';
    group.heading = heading;
    return html === '' || selfContained(html);
  };
  // Top-level tokens as blocks; consecutive top-level text tokens make one paragraph, so they stay
  // together.
  // A token's key is made once: a token kept from the last lexer pass then gives the very same
  // text, which compares at once.
  const keys = new WeakMap();
  const keyOf = function(token) {
    let key = keys.get(token);
    if (key === undefined) keys.set(token, key = token.type + '\u0000' + token.raw);
    return key;
  };
  const group = function(tokens) {
    const groups = [];
    tokens.forEach(function(token) {
      const last = groups[groups.length - 1];
      if (token.type === 'text' && last && last.tokens[last.tokens.length - 1].type === 'text') {
        last.tokens.push(token);
        last.key += '\u0000' + token.raw;
      } else {
        groups.push({ key: keyOf(token), tokens: [token], nodes: [] });
      }
    });
    return groups;
  };
  // HTML that the sanitiser would leave as it is, parsed as the sanitiser parses it: in a document
  // of its own, where nothing runs or loads.
  const parse = function(html) {
    const body = new DOMParser().parseFromString(html, 'text/html').body;
    const fragment = body.ownerDocument.createDocumentFragment();
    while (body.firstChild) fragment.appendChild(body.firstChild);
    return fragment;
  };
  // A block that is one heading whose text holds no markup and no character reference: the
  // heading renderer's own markup around plain text, with the slug (letters, digits, "_" and "-")
  // in its attributes. The sanitiser keeps every element and attribute of it unchanged.
  const plainHeading = function(group) {
    return group.tokens.length === 1 && group.tokens[0].type === 'heading' && !/[<&]/.test(group.tokens[0].text);
  };
  const sanitize = function(html) {
    return DOMPurify.sanitize(html, { ALLOWED_URI_REGEXP: customAllowed, RETURN_DOM_FRAGMENT: true });
  };
  // The grammars the fragment's code blocks need, asked of the host once each.
  const loadGrammars = function(codes) {
    const wanted = new Set();
    codes.forEach(function(code) {
      const match = languageOf.exec(code.className + ' ' + (code.parentNode ? code.parentNode.className : ''));
      if (!match) { if (!allGrammars && detectable(code)) wanted.add('*'); return; }
      const name = match[1].toLowerCase();
      if (!noHighlight.test(name) && !hljs.getLanguage(name) && !askedGrammars.has(name) && !allGrammars) wanted.add(name);
    });
    if (wanted.size === 0) return;
    const names = wanted.has('*') ? ['*'] : Array.from(wanted);
    names.forEach(function(name) { askedGrammars.add(name); });
    if (wanted.has('*')) allGrammars = true;
    const text = executeInCorvelSync('grammars', JSON.stringify(names));
    if (text) (0, eval)(text);
  };
  const finish = function(fragment) {
    fragment.querySelectorAll('h1[data-heading-id], h2[data-heading-id], h3[data-heading-id], h4[data-heading-id], ' +
                              'h5[data-heading-id], h6[data-heading-id]').forEach(function(heading) {
      slugs.set(heading, heading.getAttribute('data-heading-id'));
      heading.removeAttribute('data-heading-id');
      const anchor = heading.querySelector('a.header-anchor[data-heading-id]');
      if (anchor) {
        anchor.removeAttribute('data-heading-id');
        anchors.set(heading, anchor);
      }
    });
    fragment.querySelectorAll('table').forEach(function(table) {
      table.classList.add('table', 'table-striped', 'table-hover', 'table-bordered');
      const wrapper = document.createElement('div');
      wrapper.className = 'table-responsive';
      table.parentNode.insertBefore(wrapper, table);
      wrapper.appendChild(table);
    });
    fragment.querySelectorAll('th[align], td[align]').forEach(function(cell) {
      const align = cell.getAttribute('align');
      cell.classList.add(align === 'center' ? 'text-center' : align === 'right' ? 'text-end' : 'text-start');
    });
    // Forms of a document are shown, never sent: a submission would navigate the page.
    fragment.querySelectorAll('form').forEach(function(form) {
      form.addEventListener('submit', function(event) { event.preventDefault(); });
    });
    fragment.querySelectorAll('pre code').forEach(function(code) { uncoloured.push(code); });
  };
  // Colouring is most of the work on a long document with much code, so only the first blocks are
  // coloured with the render; the others are coloured as they come near the viewport and, in short
  // slices, while the page is idle. Whatever reads the content (its HTML, a search) has every block
  // coloured first.
  // Code with no language named is coloured by trying every grammar over it: past this length
  // that takes seconds, and the code is left uncoloured. A grammar's time on one line grows faster
  // than the line (one line of 17,000 punctuation characters held every grammar for seconds, and
  // the page with them): code with a line longer than these is left uncoloured too, named or not.
  const maxDetectedLength = 20000, maxDetectedLine = 1000, maxColouredLine = 5000;
  const longestLine = function(text) {
    let longest = 0, start = 0;
    while (start <= text.length) {
      let end = text.indexOf('\n', start);
      if (end < 0) end = text.length;
      if (end - start > longest) longest = end - start;
      start = end + 1;
    }
    return longest;
  };
  const detectable = function(code) {
    const text = code.textContent;
    if (text.length > maxColouredLine && longestLine(text) > maxColouredLine) return false;
    return languageOf.test(code.className + ' ' + (code.parentNode ? code.parentNode.className : '')) ||
      (text.length <= maxDetectedLength && longestLine(text) <= maxDetectedLine);
  };
  // A block coloured is no longer watched: every block watched costs each frame that moves the
  // content (an edit near the top moves all of it) a look at where it lies.
  const colour = function(code) {
    nearViewport.unobserve(code);
    if (code.isConnected && !code.dataset.highlighted && detectable(code)) hljs.highlightElement(code);
  };
  const colourAll = function() {
    if (!librariesReady) return;
    loadGrammars(uncoloured);
    const codes = uncoloured;
    uncoloured = [];
    codes.forEach(colour);
  };
  const colourSoon = function() {
    if (!librariesReady || !uncoloured.length) return;
    loadGrammars(uncoloured);
    uncoloured.splice(0, 20).forEach(colour);
    if (!uncoloured.length) return;
    uncoloured.forEach(function(code) { nearViewport.observe(code); });
    if (!idleColouring) {
      idleColouring = setTimeout(function slice() {
        const end = performance.now() + 15;
        while (uncoloured.length && performance.now() < end) colour(uncoloured.shift());
        idleColouring = uncoloured.length ? setTimeout(slice, 0) : 0;
      }, 0);
    }
  };
  const nearViewport = new IntersectionObserver(function(entries) {
    entries.forEach(function(entry) {
      if (!entry.isIntersecting) return;
      nearViewport.unobserve(entry.target);
      colour(entry.target);
    });
  }, { rootMargin: '1500px 0px' });
  // Ids over the whole content, in document order: the first heading of a slug gets the slug,
  // later ones "-1", "-2", ...; a heading whose slug is empty or not a plain id gets none. The
  // heading's anchor links to its id.
  const headingSelector = 'h1, h2, h3, h4, h5, h6';
  const assignIds = function(root) {
    giveIds(root.querySelectorAll(headingSelector));
  };
  const giveIds = function(headings) {
    const used = Object.create(null), suffixes = Object.create(null);
    headings.forEach(function(heading) {
      const slug = slugs.get(heading);
      if (slug === undefined) return;
      let id = '';
      if (slug !== '') {
        id = slug;
        if (used[id]) {
          // Every number below the one a slug got last was taken then, and still is.
          let n = suffixes[slug] || 1;
          while (used[slug + '-' + n]) n++;
          suffixes[slug] = n + 1;
          id = slug + '-' + n;
        }
        used[id] = true;
      }
      const anchor = anchors.get(heading);
      if (anchor && anchor.getAttribute('href') !== '#' + id) anchor.setAttribute('href', '#' + id);
      [heading, anchor].forEach(function(el) {
        if (!el) return;
        if (/^[a-z0-9_-]+$/.test(id)) { if (el.id !== id) el.id = id; }
        else if (el.hasAttribute('id')) el.removeAttribute('id');
      });
    });
  };
  // The groups rendered and sanitised in one pass; each group gets its nodes. False when the
  // markers did not come out between the blocks.
  const build = function(groups, target, plain) {
    let html = marker;
    groups.forEach(function(g) { html += marked.parser(g.tokens) + marker; });
    const fragment = plain ? parse(html) : sanitize(html);
    // Finished before it is split: a table's wrapper takes the table's place among the blocks.
    finish(fragment);
    const isMarker = function(node) { return node.nodeName === 'HR' && node.getAttribute('data-corvel-block') === nonce; };
    // Each block's headings are found here, in one look through the fragment: found block by
    // block, on the first edit that takes a heading away or puts one in, they cost a long
    // document's first update a second.
    const headings = fragment.querySelectorAll(headingSelector);
    let index = -1, heading = 0;
    for (let node = fragment.firstChild, next; node; node = next) {
      next = node.nextSibling;
      if (node.nodeType === 1 && isMarker(node)) {
        fragment.removeChild(node);
        index++;
        if (index < groups.length) groups[index].headingNodes = [];
      } else if (index < 0 || index >= groups.length) {
        return false;
      } else {
        groups[index].nodes.push(node);
        while (heading < headings.length && (headings[heading] === node || node.contains(headings[heading])))
          groups[index].headingNodes.push(headings[heading++]);
      }
    }
    if (index !== groups.length || fragment.querySelector('hr[data-corvel-block]')) return false;
    target.fragment = fragment;
    return true;
  };
  // Puts the new blocks' content into the nodes of the old ones where both have the same top-level
  // nodes (the same kinds and tag names, in order), as an edit inside a paragraph leaves them; each
  // new block then owns the old nodes. The content's own list of children stays as it was: a child
  // added or taken away there has the page's style sheets match every other child again, which on
  // a long document costs more than the whole update. False, with nothing changed, when the
  // shapes differ.
  const morph = function(old, fresh) {
    const before = [], after = [];
    old.forEach(function(block) { block.nodes.forEach(function(node) { before.push(node); }); });
    fresh.forEach(function(block) { block.nodes.forEach(function(node) { after.push(node); }); });
    if (before.length !== after.length) return false;
    for (let i = 0; i < before.length; i++) {
      if (before[i].nodeType !== after[i].nodeType || before[i].nodeName !== after[i].nodeName ||
          before[i].namespaceURI !== after[i].namespaceURI) return false;
    }
    for (let i = 0; i < before.length; i++) {
      const target = before[i], source = after[i];
      if (target.nodeType !== 1) {
        if (target.nodeValue !== source.nodeValue) target.nodeValue = source.nodeValue;
        continue;
      }
      Array.from(target.attributes).forEach(function(attribute) {
        if (!source.hasAttributeNS(attribute.namespaceURI, attribute.localName))
          target.removeAttributeNS(attribute.namespaceURI, attribute.localName);
      });
      Array.from(source.attributes).forEach(function(attribute) {
        if (target.getAttributeNS(attribute.namespaceURI, attribute.localName) !== attribute.value)
          target.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
      });
      target.replaceChildren.apply(target, Array.from(source.childNodes));
      // What the render kept beside the new node goes with its content.
      if (slugs.has(source)) slugs.set(target, slugs.get(source)); else slugs.delete(target);
      if (anchors.has(source)) anchors.set(target, anchors.get(source)); else anchors.delete(target);
    }
    let at = 0;
    fresh.forEach(function(block) { block.nodes = before.slice(at, at += block.nodes.length); });
    return true;
  };
  // A long document is shown in two parts. The first holds the blocks at its start, every block
  // with a heading and every block with raw HTML (the only source of element ids and names, which
  // the sanitiser weighs against what the page holds already); it goes into the page at once, with
  // the heading ids given, so the headings are reported before the rest is sanitised. The rest
  // follows in the next task, each block in its place; whatever reads or changes the content has it
  // filled in first. False for a document too short to gain by it.
  const renderInParts = function(groups, tokens) {
    let total = 0;
    groups.forEach(function(g) { total += g.key.length; });
    if (total < partsFrom) return false;
    const first = [], rest = [];
    let before = 0;
    groups.forEach(function(g) {
      if (before < firstPartLength || g.raw || g.heading) first.push(g); else rest.push(g);
      before += g.key.length;
    });
    // Headings are most of the first part: those of plain text need no sanitising.
    const plain = first.filter(plainHeading), checked = first.filter(function(g) { return !plainHeading(g); });
    if (!build(checked, {}) || !build(plain, {}, true)) {
      groups.forEach(function(g) { g.nodes = []; });
      renderWhole(tokens);
      return true;
    }
    const fragment = document.createDocumentFragment();
    first.forEach(function(g) { g.nodes.forEach(function(node) { fragment.appendChild(node); }); });
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
    blocks = groups;
    if (rest.length) {
      rest.forEach(function(g) { g.later = true; });
      pending = { groups: rest, tokens: tokens, timer: setTimeout(fill, 0) };
    }
    return true;
  };
  // Puts the blocks that renderInParts left for later into the page.
  const fill = function() {
    if (!pending) return;
    const rest = pending;
    pending = null;
    clearTimeout(rest.timer);
    const made = {};
    if (!build(rest.groups, made)) {
      renderWhole(rest.tokens);
    } else {
      // The first part's nodes come out of the page at once, and every block goes into the
      // containers in its order.
      content.replaceChildren();
      const nodes = [];
      blocks.forEach(function(block) {
        block.later = false;
        nodes.push.apply(nodes, block.nodes);
      });
      content.replaceChildren(groupNodes(nodes));
      setGrouped(true);
    }
    linksPending = null;
    page.captureLinks();
    colourSoon();
  };
  // The text last lexed and its tokens.
  let lexed = null;
  const sameToken = function(a, b) { return a.type === b.type && a.raw === b.raw; };
  // The tokens of text, which differs from the text last lexed by one change (removed characters
  // at an offset replaced by inserted ones), from lexing only the top-level tokens around it: from
  // two tokens before the change to two after it. The lexer decides a token from the token before
  // it and the text up to a line or so past its end, so the tokens outside that stretch stay as
  // they were when the stretch starts and ends with tokens that come out as they were; it is lexed
  // with the document's link definitions, and a stretch that holds a definition, before or after
  // the change, is not taken. Null when any of that does not hold: the caller lexes the whole text.
  const relex = function(text, change) {
    if (!lexed || lexed.text.length - change.removed + change.inserted !== text.length) return null;
    const old = lexed.tokens;
    const starts = [];
    let offset = 0;
    for (const token of old) { starts.push(offset); offset += token.raw.length; }
    if (offset !== lexed.text.length || old.length < 6) return null;
    const end = change.at + change.removed;
    let first = 0;
    while (first + 1 < old.length && starts[first + 1] < change.at) first++;
    let last = first;
    while (last + 1 < old.length && starts[last + 1] < end) last++;
    const from = Math.max(0, first - 2), to = Math.min(old.length, last + 3);
    for (let i = from; i < to; i++) if (old[i].type === 'def') return null;
    const oldEnd = to < old.length ? starts[to] : lexed.text.length;
    const delta = change.inserted - change.removed;
    const lexer = new marked.Lexer(marked.defaults);
    Object.assign(lexer.tokens.links, old.links);
    const fresh = lexer.lex(text.slice(starts[from], oldEnd + delta));
    let length = 0;
    for (const token of fresh) {
      if (token.type === 'def') return null;
      length += token.raw.length;
    }
    // Two tokens are compared at each end that has tokens beyond it, each a token of its own: at
    // the start of the text (an edit in its first blocks) only the end is.
    const compared = (from > 0 ? 2 : 0) + (to < old.length ? 2 : 0);
    if (length !== oldEnd + delta - starts[from] || fresh.length < compared) return null;
    if (from > 0 && !(sameToken(fresh[0], old[from]) && sameToken(fresh[1], old[from + 1]))) return null;
    if (to < old.length && !(sameToken(fresh[fresh.length - 1], old[to - 1]) && sameToken(fresh[fresh.length - 2], old[to - 2])))
      return null;
    const tokens = old.slice(0, from).concat(fresh, old.slice(to));
    tokens.links = old.links;
    return { tokens: tokens, from: from, to: to, end: from + fresh.length };
  };
  // Whether a line that the change touched opens more containers than the bound: the only lines of
  // the text that can, when no line of the text before the change did.
  const deepAround = function(text, change) {
    const start = change.at > 0 ? text.lastIndexOf('\n', change.at - 1) + 1 : 0;
    const newline = text.indexOf('\n', change.at + change.inserted);
    return deepLines(text.slice(start, newline < 0 ? text.length : newline)).length > 0;
  };
  // The groups of the tokens of a relexed text, while the blocks shown are those of the text
  // before: the blocks before and after the relexed stretch stay (their tokens are those of the
  // same source, and where a group ends depends on the tokens at its ends only, which the relexed
  // stretch gives as they were); only the tokens of the blocks that the stretch touches are
  // grouped again. With the index of the first group made anew and of the first kept after them;
  // null when the blocks do not hold the tokens of the text before.
  const regroup = function(relexed, oldCount) {
    let at = 0, first = -1, last = -1;
    const starts = [];
    for (let i = 0; i < blocks.length; i++) {
      starts.push(at);
      at += blocks[i].tokens.length;
      if (first < 0 && at > relexed.from) first = i;
      if (last < 0 && at >= relexed.to) last = i;
    }
    if (at !== oldCount || first < 0 || last < first) return null;
    const shift = relexed.end - relexed.to;
    const tokenEnd = (last + 1 < blocks.length ? starts[last + 1] : oldCount) + shift;
    const made = group(relexed.tokens.slice(starts[first], tokenEnd));
    return { groups: blocks.slice(0, first).concat(made, blocks.slice(last + 1)), first: first, after: first + made.length };
  };
  const renderWhole = function(tokens) {
    const fragment = sanitize(marked.parser(tokens));
    finish(fragment);
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
    blocks = null;
  };
  // A content rendered by blocks is grouped: its nodes are in containers that skip their rendering
  // while off screen (see the page's style). Containers are a matter of layout only: the blocks and
  // their nodes are what the rest of the script reads and changes, and what the page gives as its
  // HTML. A container is a formatting context of its own, so the margins at its edges do not meet
  // those of its neighbours: every container but the first starts with a paragraph of the
  // document's own (a "p" without attributes), whose top margin is 0, so that the gap before it is
  // the bottom margin of the node before, as it is without containers.
  let grouped = false;
  const minGroup = 100, maxGroup = 400, estimatedBlockHeight = 80;
  const setGrouped = function(on) {
    grouped = on;
    content.classList.toggle('grouped', on);
  };
  const startsGroup = function(node) {
    return node.nodeType === 1 && node.nodeName === 'P' && node.attributes.length === 0;
  };
  // Until it is first drawn a container is taken to be as tall as its blocks were each taken to be.
  const newGroup = function(elements) {
    const box = document.createElement('div');
    box.style.containIntrinsicSize = 'auto ' + elements * estimatedBlockHeight + 'px';
    return box;
  };
  // The nodes in containers, in order: a new container starts before a paragraph once the one
  // before holds enough elements.
  const groupNodes = function(nodes) {
    const boxes = document.createDocumentFragment();
    let start = 0, elements = 0;
    const close = function(end) {
      if (end === start) return;
      const box = newGroup(elements);
      for (let i = start; i < end; i++) box.appendChild(nodes[i]);
      boxes.appendChild(box);
      start = end;
      elements = 0;
    };
    for (let i = 0; i < nodes.length; i++) {
      if (elements >= minGroup && startsGroup(nodes[i])) close(i);
      if (nodes[i].nodeType === 1) elements++;
    }
    close(nodes.length);
    return boxes;
  };
  // Puts the nodes of a fragment between two nodes of the content (null: its start or end) and
  // gives the container they went into. In a grouped content they go after the node before, in its
  // container: the container after keeps the paragraph it starts with.
  const insertNodes = function(fragment, previous, next) {
    if (!grouped) {
      content.insertBefore(fragment, next);
      return null;
    }
    let box;
    if (previous) {
      box = previous.parentNode;
      box.insertBefore(fragment, previous.nextSibling);
    } else if (next) {
      box = next.parentNode;
      box.insertBefore(fragment, next);
    } else {
      box = content.firstChild || content.appendChild(newGroup(0));
      box.appendChild(fragment);
    }
    return box;
  };
  // After an update changed the nodes of some containers: an empty container goes, one that no
  // longer starts with a paragraph joins the one before, and one grown past the bound is split.
  const mendGroups = function(boxes) {
    boxes.forEach(function(box) {
      if (!box || box.parentNode !== content) return;
      if (!box.firstChild) {
        box.remove();
        return;
      }
      const before = box.previousSibling;
      if (before && !startsGroup(box.firstChild)) {
        const moved = document.createDocumentFragment();
        while (box.firstChild) moved.appendChild(box.firstChild);
        before.appendChild(moved);
        box.remove();
        box = before;
      }
      if (box.childElementCount > maxGroup) box.replaceWith(groupNodes(Array.from(box.childNodes)));
    });
  };
  // Blocks put into the page by an update near the viewport are laid out at once until they have
  // been drawn twice. A block that skips its rendering while off screen starts out skipped; the
  // engine finds it on screen only while drawing the next frame, and then draws the whole page
  // once more: on a long document that second pass cost more than the rest of the update. Each
  // block's own style attribute is given back as it was.
  let shownAtOnce = [];
  const maxShownAtOnce = 100;
  const settleShown = function() {
    shownAtOnce.forEach(function(shown) {
      if (shown.style === null) shown.node.removeAttribute('style');
      else shown.node.setAttribute('style', shown.style);
    });
    shownAtOnce = [];
  };
  // Whether the stretch between two elements (null: the content's start or end) lies within a
  // screenful of the viewport.
  const closeToView = function(previous, next) {
    const margin = window.innerHeight;
    const top = previous ? previous.getBoundingClientRect().bottom : -Infinity;
    const bottom = next ? next.getBoundingClientRect().top : Infinity;
    return top < window.innerHeight + margin && bottom > -margin;
  };
  const showAtOnce = function(nodes) {
    for (const node of nodes) {
      if (shownAtOnce.length >= maxShownAtOnce) break;
      if (node.nodeType !== 1 || node.parentNode !== content) continue;
      // Through the attribute alone: a style declaration object made for the element would
      // write an empty attribute back later.
      const style = node.getAttribute('style');
      shownAtOnce.push({ node: node, style: style });
      node.setAttribute('style', (style === null ? '' : style + ';') + 'content-visibility:visible');
    }
    if (!shownAtOnce.length) return;
    const shown = shownAtOnce;
    requestAnimationFrame(function() {
      requestAnimationFrame(function() { if (shownAtOnce === shown) settleShown(); });
    });
  };
  const tracked = function() {
    let count = 0;
    for (const block of blocks) {
      for (const node of block.nodes) {
        const parent = grouped && node.parentNode ? node.parentNode.parentNode : node.parentNode;
        if (parent !== content) return false;
      }
      count += block.nodes.length;
    }
    if (!grouped) return count === content.childNodes.length;
    let held = 0;
    for (let box = content.firstChild; box; box = box.nextSibling) held += box.childNodes.length;
    return count === held;
  };
  // Renders the text, or shows it as text when the page is to (or when the render failed: an
  // exception of the lexer, the sanitiser or the engine, a stack overflow on deep nesting), so that
  // the page always shows the text and reports its headings.
  const render = function(change) {
    reported = false;
    // An update that keeps blocks adds the nodes it put in to what is still to hook.
    const unhooked = linksPending;
    linksPending = null;
    settleShown();
    try {
      if (shownAsText) renderText(); else renderMarkdown(change, unhooked);
    } catch (error) {
      console.error('The document is shown as text: its render failed: ' + error);
      renderText();
    }
  };
  const renderMarkdown = function(change, unhooked) {
    fill();
    // The second part's links are hooked now; what this render puts in is not yet.
    linksPending = null;
    inlineSpent = 0;
    if (!payload || typeof marked === 'undefined' || typeof DOMPurify === 'undefined') {
      content.innerHTML = '<div class="alert alert-danger">Critical security library failed to process contents securely.</div>';
      setGrouped(false);
      blocks = null;
      return;
    }
    register();
    const text = payload.textContent;
    // A change to a text with no line too deep can only make the lines it touches so.
    const before = change && lexed && lexed.text.length - change.removed + change.inserted === text.length ? lexed : null;
    const deep = before && before.shallow && !deepAround(text, change) ? [] : deepLines(text);
    if (tooDeep(text, deep)) {
      console.warn('The document is shown as text: a line of it opens more than ' + maxContainers + ' lists or quotes');
      renderText();
      return;
    }
    const relexed = before ? relex(text, change) : null;
    const oldCount = before ? before.tokens.length : 0;
    const tokens = relexed ? relexed.tokens : marked.lexer(text);
    lexed = { text: text, tokens: tokens, shallow: deep.length === 0 };
    // Blocks rendered with their raw HTML shown otherwise are not kept.
    const links = JSON.stringify(tokens.links) + (boundNesting(text, tokens) ? '\u0000as text' : '');
    const incremental = blocks !== null && links === lastLinks && tracked();
    const regrouped = relexed && incremental ? regroup(relexed, oldCount) : null;
    const groups = regrouped ? regrouped.groups : group(tokens);
    let start = 0, endOld = 0, endNew = groups.length;
    if (incremental) {
      endOld = blocks.length;
      // Regrouped, the blocks outside the stretch are the very ones shown: the comparison starts
      // at the stretch and does not run past it, so every block put in is one made anew.
      let startLimit = endNew, endLimit = 0;
      if (regrouped) {
        start = regrouped.first;
        startLimit = regrouped.after;
        endOld -= endNew - regrouped.after;
        endNew = regrouped.after;
        endLimit = regrouped.first;
      }
      while (start < startLimit && start < endOld && blocks[start].key === groups[start].key) start++;
      while (endOld > start && endNew > Math.max(start, endLimit) && blocks[endOld - 1].key === groups[endNew - 1].key) { endOld--; endNew--; }
    }
    const fresh = groups.slice(start, endNew);
    // Tokens kept from the last text serve only blocks that stay as they are; a render of more
    // than the changed blocks starts from a lexer pass over the whole text.
    if (relexed && !(incremental && fresh.every(isolated))) {
      lexed = null;
      render();
      return;
    }
    const made = {};
    lastLinks = links;
    if (!fresh.every(isolated)) {
      renderWhole(tokens);
    } else if (!incremental && renderInParts(fresh, tokens)) {
      // The rest follows.
    } else if (!build(fresh, made)) {
      renderWhole(tokens);
    } else if (!incremental) {
      // Ids are given in the detached fragment: cheaper than on the page.
      assignIds(made.fragment);
      content.replaceChildren(groupNodes(Array.from(made.fragment.childNodes)));
      setGrouped(true);
      blocks = fresh;
    } else {
      // Ids are given again only when a heading was taken away or put in: otherwise every heading
      // keeps its place among the others, and its id.
      const removed = blocks.slice(start, endOld);
      const headings = holdsHeading(removed) || holdsHeading(fresh);
      const touched = new Set();
      if (morph(removed, fresh)) {
        // The blocks' nodes are now those they took the content of; a paragraph that starts a
        // container may have taken attributes.
        fresh.forEach(function(block) {
          block.headingNodes = undefined;
          block.nodes.forEach(function(node) { touched.add(node.parentNode); });
        });
      } else {
        let next = null, previous = null;
        for (let i = endOld; i < blocks.length && !next; i++) if (blocks[i].nodes.length) next = blocks[i].nodes[0];
        for (let i = start - 1; i >= 0 && !previous; i--) if (blocks[i].nodes.length) previous = blocks[i].nodes[blocks[i].nodes.length - 1];
        const element = function(node) { return node && node.nodeType === 1 ? node : null; };
        const near = closeToView(element(previous), element(next));
        removed.forEach(function(block) {
          block.nodes.forEach(function(node) {
            touched.add(node.parentNode);
            node.remove();
          });
        });
        const added = Array.from(made.fragment.childNodes);
        touched.add(insertNodes(made.fragment, previous, next));
        if (near) showAtOnce(added);
      }
      if (grouped) mendGroups(touched);
      blocks = blocks.slice(0, start).concat(fresh, blocks.slice(endOld));
      if (headings) {
        const all = [];
        blocks.forEach(function(block) { all.push.apply(all, headingsOf(block)); });
        giveIds(all);
      }
      // The links of the other blocks are hooked already.
      if (unhooked) {
        linksPending = unhooked.slice();
        fresh.forEach(function(block) { linksPending.push.apply(linksPending, block.nodes); });
      } else {
        linksPending = null;
      }
    }
  };
  // The headings of a block's nodes in document order, found once: a look through the whole
  // content for them takes most of the time of giving ids on a long document.
  const headingsOf = function(block) {
    if (!block.headingNodes) {
      block.headingNodes = [];
      block.nodes.forEach(function(node) {
        if (node.nodeType !== 1) return;
        if (node.matches(headingSelector)) block.headingNodes.push(node);
        block.headingNodes.push.apply(block.headingNodes, node.querySelectorAll(headingSelector));
      });
    }
    return block.headingNodes;
  };
  const holdsHeading = function(list) {
    return list.some(function(block) { return headingsOf(block).length > 0; });
  };
  const buildHeadingTree = function(list) {
    const roots = [], stack = [];
    list.forEach(function(node) {
      while (stack.length && stack[stack.length - 1].level >= node.level) stack.pop();
      if (stack.length) stack[stack.length - 1].children.push(node); else roots.push(node);
      stack.push(node);
    });
    return roots;
  };
  const reportHeadings = function(asynchronous) {
    const nodes = Array.from(content.querySelectorAll('h1, h2, h3, h4, h5, h6')).map(function(heading) {
      // The anchor's text is taken out; an anchor without text (the page's own) leaves the
      // heading's text as it is, and the heading need not be copied.
      let text = heading.textContent;
      const anchor = heading.querySelector('.header-anchor');
      if (anchor && anchor.textContent !== '') {
        const clone = heading.cloneNode(true);
        clone.querySelector('.header-anchor').remove();
        text = clone.textContent;
      }
      return { level: parseInt(heading.tagName.substring(1), 10), id: heading.id || '', text: text.trim(), children: [] };
    });
    reported = true;
    (asynchronous ? executeInCorvel : executeInCorvelSync)('headings', JSON.stringify(buildHeadingTree(nodes)));
  };
  // The headings of an update go once the frame that shows it has been drawn: on a long document
  // gathering and sending them (8,000 headings, half a megabyte) costs as much as the rest of the
  // update, and nothing on the page waits for them. A page that draws no frame (hidden, or held
  // up) sends them all the same, after a moment. The latest update's report is the one sent; it
  // reads the content as it then stands.
  const reportHeadingsSoon = function() {
    const due = {};
    if (headingsDue) clearTimeout(headingsDue.fallback);
    headingsDue = due;
    const report = function() {
      if (headingsDue !== due) return;
      headingsDue = null;
      clearTimeout(due.fallback);
      reportHeadings(true);
    };
    const drawn = document.visibilityState === 'visible';
    if (drawn) requestAnimationFrame(function() { setTimeout(report, 0); });
    due.fallback = setTimeout(report, drawn ? 1000 : 0);
  };
  const marks = function() {
    if (!markInstance) markInstance = new Mark(content);
    return markInstance;
  };
  // Line ends as the HTML parser leaves them in the payload of a full load. The headings of a load
  // go in the same task as its render, before the page lays out; those of an update once it is
  // drawn. Either way over the channel, not as a call that waits for the host: a long document's
  // headings (half a megabyte for 8,000) took the waiting call about a second to carry, against a
  // tenth over the channel.
  const show = function(markdown, change, headingsNow) {
    const text = markdown.replace(/\r\n?/g, '\n').replace(/\0/g, '');
    payload.textContent = text;
    render(text === markdown ? change : undefined);
    if (headingsNow) {
      headingsDue = null;
      reportHeadings(true);
    } else {
      reportHeadingsSoon();
    }
    page.captureLinks();
    // The first blocks' code is coloured in the same task: with every grammar to load and try,
    // that can take longer than the render.
    colourSoon();
  };
  const page = Object.freeze({
    // Shows a new text: the blocks that changed are rendered again, the others stay as they are.
    update: function(markdown, change) {
      show(markdown, change, false);
    },
    // Shows a text as a fresh page of it would (a page made ready before its document was known
    // showed another): nothing of the last render is kept, the page is at its top, and the code is
    // coloured after the headings have gone, as it is once a fresh page has loaded.
    load: function(markdown) {
      forgetRender();
      nearViewport.disconnect();
      window.scrollTo(0, 0);
      const ready = librariesReady;
      librariesReady = false;
      try {
        show(markdown, undefined, true);
      } finally {
        librariesReady = ready;
      }
      setTimeout(colourSoon, 0);
    },
    // Shows the text that replaces removed characters at the offset with inserted ones, as update
    // would; length is that of the text the caller believes the page holds. False, with nothing
    // changed, when the page holds a text of another length.
    edit: function(length, at, removed, inserted) {
      const text = payload.textContent;
      if (text.length !== length || at < 0 || removed < 0 || at + removed > length) return false;
      page.update(text.slice(0, at) + inserted + text.slice(at + removed),
                  { at: at, removed: removed, inserted: inserted.length });
      return true;
    },
    html: function() {
      settleShown();
      fill();
      colourAll();
      if (!grouped) return content.innerHTML;
      let html = '';
      for (let box = content.firstElementChild; box; box = box.nextElementSibling) html += box.innerHTML;
      return html;
    },
    headings: function() {
      if (!reported && !headingsDue) reportHeadings();
    },
    // The link is reported as written in the document (its href attribute), not as the page
    // resolves it: the page lives in the temporary folder, and relative links are meant for the
    // document's own. Links kept from the last render are hooked already.
    captureLinks: function() {
      // Nothing rendered since the last look: the host asks again after every update.
      if (linksPending !== null && !linksPending.length) return;
      const roots = linksPending || [content];
      linksPending = [];
      const hook = function(link) {
        if (hooked.has(link)) return;
        hooked.add(link);
        link.addEventListener('click', function(event) {
          event.preventDefault();
          executeInCorvelSync('linkPressed', link.getAttribute('href'));
        });
      };
      roots.forEach(function(root) {
        if (root.nodeType !== 1) return;
        if (root.matches('a[href]')) hook(root);
        root.querySelectorAll('a[href]').forEach(hook);
      });
    },
    search: function(options) {
      fill();
      colourAll();
      marks().unmark();
      marks().mark(options.keyword, options);
      const results = Array.from(content.getElementsByClassName('search-match'));
      results.forEach(function(element, index) {
        if (index == 0) element.scrollIntoView({ behavior: 'smooth' });
        element.classList.add('search-match-' + index);
      });
      executeInCorvelSync('searchResults', results.length);
    },
    searchClear: function() { marks().unmark(); },
    scrollToIndex: function(index) {
      const target = content.getElementsByClassName('search-match-' + index)[0];
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    },
    scrollToAnchor: function(id) {
      fill();
      const target = Array.from(content.querySelectorAll('[id]')).find(function(el) { return el.id === id; });
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    }
  });
  const define = function(name, value) {
    Object.defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  };
  define('corvelPage', page);
  define('loadData', render);
  // The payload and the content element are parsed already: the document is rendered now, and its
  // headings and links go to the host before the rest of the page has loaded. The code is coloured
  // once the highlighter has loaded.
  render();
  reportHeadings();
  page.captureLinks();
  document.addEventListener('DOMContentLoaded', function() {
    librariesReady = true;
    colourSoon();
  });
})();)JS");
}

// The content's top-level blocks skip their rendering while off screen, or are contained in
// containers that do (see the page's style), which also makes each block and container the offset
// parent of what it holds. A link's position is taken from the parent it has without that: the
// offsets of the block and its container are added, up to a parent that is one by itself
// (positioned, or a table cell or table). The button and the last reported section are kept here,
// out of reach of the document's ids.
QString MarkdownPage::ScrollScript() {
    return QStringLiteral(R"JS((function() {
'use strict';
const content = document.getElementById('content');
const button = document.getElementById('backToTopButton');
let scrollSection = '';
const ownOffsetParent = function(block) {
  return /^(TABLE|TD|TH)$/.test(block.tagName) || getComputedStyle(block).position !== 'static';
};
const offsetTopOf = function(link) {
  let top = link.offsetTop;
  for (let parent = link.offsetParent; parent && parent !== content && content.contains(parent) && !ownOffsetParent(parent);
       parent = parent.offsetParent)
    top += parent.offsetTop + parent.clientTop;
  return top;
};
window.onscroll = function() {
  if (button) {
    button.style.display = (document.body.scrollTop > 20 || document.documentElement.scrollTop > 20) ? 'block' : 'none';
  }
  // The first link in view. Reading a link's position lays out the block or container that holds
  // it, so a look through every link above the viewport laid out the whole document on each scroll
  // event, and a thumb dragged to the end of a long one left the view blank for minutes. Links lie
  // in the page in document order from the top down: the first near the viewport's top is found
  // by halving, and the look goes on from there through the links in view only.
  const links = content.getElementsByTagName('a');
  const pageTop = function(link) { return link.getBoundingClientRect().top + window.scrollY; };
  const bottom = window.scrollY + window.innerHeight;
  let low = 0, high = links.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (pageTop(links[middle]) < window.scrollY - 2) low = middle + 1; else high = middle;
  }
  for (let i = low; i < links.length && pageTop(links[i]) <= bottom + 2; i++) {
    const top = offsetTopOf(links[i]);
    if (top >= window.scrollY && top <= bottom) {
      if (links[i].id !== scrollSection) {
        scrollSection = links[i].id;
        executeInCorvelSync('currentSection', links[i].id);
      }
      break;
    }
  }
};
})();)JS");
}

QString MarkdownPage::HeadingsScript() {
    return QStringLiteral("corvelPage.headings();");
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

QString MarkdownPage::CorvelGrammar() {
    return QStringLiteral(R"JS(
function hljsCorvel(hljs) {
  return {
    name: 'Corvel',
    aliases: ['corvel'],
    case_insensitive: true,
    keywords: {
      keyword: 'AddHandler AddressOf Aggregates And Array As Assigns Async Attributes Await Break ByRef ByVal Call Case ' +
        'Catch Class Const Continue CType Declare Dim Do DownTo Each Else ElseIf End Enum Event Exception Exit Extends ' +
        'Finally For Function Global GoTo Handles If Implements In Inherits Interface Is IsA Lib Loop Me Mod Module ' +
        'Namespace New Next Not Of Optional Or ParamArray Private Property Protected Public Raise RaiseEvent Redim ' +
        'RemoveHandler Return Select Self Shared Soft Static Step Structure Sub Super Then To Try Until Using Var ' +
        'WeakAddressOf Wend While With Xor',
      type: 'Auto Boolean CFStringRef CGFloat Color CString Currency Delegate Double Enumeration Int8 Int16 Int32 ' +
        'Int64 Integer Object OSType PString Ptr Short Single String Structure UInt8 UInt16 UInt32 UInt64 UInteger ' +
        'Variant WindowPtr WString',
      built_in: 'App Date DateTime Dictionary EndOfLine FolderItem JSONItem MessageBox RuntimeException System Thread Timer',
      literal: 'True False Nil'
    },
    contains: [
      { scope: 'string', begin: /"/, end: /"/, contains: [{ begin: /""/ }] },
      hljs.COMMENT(/\bREM\b/, /$/),
      hljs.COMMENT(/'/, /$/),
      hljs.COMMENT(/\/\//, /$/),
      {
        scope: 'number',
        relevance: 0,
        variants: [
          { begin: /&h[0-9a-f]+/ },
          { begin: /&o[0-7]+/ },
          { begin: /&b[01]+/ },
          { begin: /&c(?:[0-9a-f]{8}|[0-9a-f]{6})\b/ },
          { begin: /\b\d+(?:\.\d+)?(?:e-?\d+)?/ }
        ]
      },
      { scope: 'meta', begin: /#(?:ElseIf|EndIf|Else|If|Bad|Pragma|Tag|ExternalMethod)\b/ }
    ]
  };
}
hljs.registerLanguage('corvel', hljsCorvel);
)JS");
}
