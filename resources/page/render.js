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
(function() {
  'use strict';
  const content = document.getElementById('content'),
        payload = document.getElementById('raw-markdown-payload');
  const nonce = Array.from(crypto.getRandomValues(new Uint32Array(4)), function(n) { return n.toString(36); }).join('');
  const marker = '<hr data-corvel-block="' + nonce + '">';
  const slugs = new WeakMap(), anchors = new WeakMap(), hooked = new WeakSet();
  // Lexing, blocks, edits and ids (blocks.js, the script before this one).
  const logic = corvelBlocks(typeof marked === 'undefined' ? undefined : marked);
  const languageOf = /\blang(?:uage)?-([\w-]+)\b/i, noHighlight = /^(no-?highlight)$/i;
  // Whether the libraries after this script (highlighting, marking) have loaded.
  let librariesReady = false;
  // Whether the headings of the content shown have gone to the host: the first render reports them
  // before the page has loaded, and the host's request that follows the load is then answered
  // already. Every render of a new text starts a new report.
  let reported = false;
  // The report of an update that waits for the frame showing it (see reportHeadingsSoon), or null.
  let headingsDue = null;
  // Whether the last render left every heading as it was (its level, text and id, and the order):
  // the host then hears that its headings stand, not all of them again. On a long document
  // gathering and sending 8,000 headings cost each keystroke a tenth of a second, in the page and
  // on the host, while the next key waited.
  let headingsKept = false;
  // The nodes of the content whose links may not have their click hooked yet (see captureLinks);
  // null for the whole content.
  let linksPending = null;
  let markInstance = null;
  // The blocks shown: { key, nodes } in document order; null when the content was rendered whole.
  let blocks = null, lastLinks = null;
  // What an update learns of the blocks, kept across updates so that a keystroke in a long
  // document does not look through all forty thousand of them again: where each block's tokens
  // start among the tokens (see logic.regroup), how many nodes the blocks hold together (or -1),
  // and the blocks that hold each heading slug or id of the document's own (see indexNames), or
  // null. Each is found again when the blocks are replaced as a whole.
  let blockStarts = null, blockNodes = -1, nameIndex = null;
  // What the updates since the last report of the headings may have changed of them: how many
  // headings at the start and at the end of the list stand as they were sent, and how many
  // headings the blocks now hold; null when that is not known (the blocks were replaced as a whole,
  // or an update gave ids again to headings outside the blocks it replaced), and the report then
  // compares the whole list. A report on a long document read and compared all its 8,000 headings
  // at each keystroke that changed one: 15 to 30 ms under load, while the next update waited.
  // How many headings each block holds (see headingCounts), or null: a pass over the 40,000 blocks
  // reading each one's headings took 6 to 17 ms under load (traced), one over these numbers a fraction of one.
  let headingsStretch = null, blockHeadings = null;
  const setBlocks = function(list) {
    blocks = list;
    blockStarts = null;
    blockNodes = -1;
    nameIndex = null;
    headingsStretch = null;
    blockHeadings = null;
  };
  let allGrammars = false;
  const askedGrammars = new Set();
  // Code blocks rendered but not coloured yet, in document order.
  let uncoloured = [];
  let idleColouring = 0;
  // What waits for the highlighter to load (see page.settled).
  const whenLibraries = [];
  // The blocks of a long document that are not in the page yet (see renderInParts), or null.
  let pending = null;
  // Whether the host is still to hear that the whole of the text last loaded is in the page: at
  // once for a text rendered whole, after its second part for one rendered in parts.
  let completeDue = false;
  // The warm-up below serves edits only, so it waits until the host says edits can come (the
  // document's editor shows): a document that is only read never needs it, and its compiling fell
  // in the first seconds after every document shown, many handed over at once among them.
  let editsExpected = false;
  let warmDue = false;
  const warmWhenEditsExpected = function() {
    if (!warmDue || !editsExpected) return;
    warmDue = false;
    setTimeout(warmUpdate, 0);
  };
  const reportComplete = function() {
    if (!completeDue || pending) return;
    completeDue = false;
    executeInCorvel('complete', payload ? textShown().length : 0);
    warmDue = true;
    warmWhenEditsExpected();
  };
  // The first update after a long document loaded took tens of milliseconds longer than the later
  // ones: the sanitiser's paths for what the loaded blocks did not hold (raw HTML, say) were
  // compiled then, and it counted every container's nodes for the first time. Both are done
  // once the whole text is in the page, before the first key, with what updates keep of the
  // tokens and blocks. So are a first build of blocks, a re-lex and an edit of the payload: the
  // first key's update waited 20 to 90 ms under load as the engine compiled them (traced between
  // the update's steps), where later ones took a few milliseconds.
  const warmUpdate = function() {
    if (!blocks || typeof marked === 'undefined' || typeof DOMPurify === 'undefined') return;
    sanitize(marked.parser(marked.lexer('# a\n\n*b* [c](d) `e` <i>f</i>\n\n- g\n\n| h |\n|---|\n| i |\n\n```j\nk\n```\n')));
    build(logic.group(marked.lexer('# a\n\n*b* [c](d) `e` <i>f</i>\n\n- g\n\n| h |\n|---|\n| i |\n')), {});
    const sample = 'a\n\n# b\n\n- c\n\nd\n\ne\n\nf\n\ng\n';
    logic.relex({ text: sample, tokens: marked.lexer(sample) }, 'x' + sample, { at: 0, removed: 0, inserted: 1, text: 'x' });
    // An edit that changes nothing.
    editPayload(0, 0, '');
    counted();
    if (lexed && !lexed.starts)
      lexed.starts = logic.startsOf(lexed.tokens.length, function(i) { return lexed.tokens[i].raw.length; });
    if (!blockStarts) blockStarts = logic.startsOf(blocks.length, function(i) { return blocks[i].tokens.length; });
    // Moved by nothing, once: the code that moves them is compiled before the first key needs it.
    if (lexed && lexed.starts) logic.spliceStarts(lexed.starts, 0, 0, [], 0);
    logic.spliceStarts(blockStarts, 0, 0, [], 0);
    indexAllNames();
    checkHeadingsSent();
  };
  // A long document's headings go with its first part, and the blocks that follow may hold more:
  // once the whole text is in, the list sent is compared with the blocks' headings here, so that
  // the first keystroke's report reads only what its update changed (it read and compared all
  // 8,000 headings of a 1 MB document). The counts of each block's headings are taken on the way.
  const checkHeadingsSent = function() {
    blockHeadings = null;
    headingCounts();
    if (!headingsSent || headingsDue || headingsStretch) return;
    const total = headingsSent.length;
    const list = headingsBetween(0, total, total);
    if (list && list.every(function(entry, i) { return sameHeading(entry, headingsSent[i]); }))
      headingsStretch = { prefix: Infinity, suffix: Infinity, total: total };
  };
  // From this length of Markdown on, a document is rendered in two parts; the first part holds at
  // least this much of its start.
  const partsFrom = 96 * 1024, firstPartLength = 24 * 1024;
  // Whether the page shows its text as it stands, with its headings (the view's fall-back).
  const shownAsText = !!payload && payload.hasAttribute('data-shown-as-text');
  // The text as it stands, in preformatted blocks between its ATX headings, which are headings of
  // the page with ids as a render would give them.
  // Drops what the last render left: its second part, blocks, tokens, links and uncoloured code.
  const forgetRender = function() {
    if (pending && pending.cancel) pending.cancel();
    pending = null;
    setBlocks(null);
    lexed = null;
    lastLinks = null;
    uncoloured = [];
  };
  // The line of each heading of the text shown as text.
  const textLines = new WeakMap();
  const renderText = function() {
    forgetRender();
    const fragment = document.createDocumentFragment();
    const lines = textShown().split('\n');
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
    lines.forEach(function(line, number) {
      const match = atx.exec(line);
      if (!match) { run.push(line); return; }
      flush();
      let text = line.slice(match[0].length).trim();
      const closing = /(?:^|[ \t])#+$/.exec(text);
      if (closing) text = text.slice(0, closing.index).trim();
      const heading = document.createElement('h' + match[1].length);
      heading.className = 'mt-4 mb-3 border-bottom pb-1 heading-node';
      heading.textContent = text;
      slugs.set(heading, logic.cleanId(text));
      textLines.set(heading, number);
      fragment.appendChild(heading);
    });
    flush();
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
  };
  // Every node of a document that reaches the page, its HTML export or its PDF comes out of here:
  // no block is judged safe by its Markdown, whose addresses the HTML parser decodes only later
  // ("javascript&colon;" is a "javascript:" address).
  if (typeof DOMPurify !== 'undefined') logic.guardAddresses(DOMPurify);
  //
  // The page holds exactly the tree its HTML export reads back as. The sanitiser parses the HTML
  // it is given as a whole document; it is given it in a document in standards mode whose body is
  // open already, so that it reads it as a browser reads the export, whose content follows a
  // "<body>" tag: a table closes the paragraph it starts in (in a document without a doctype, as
  // this page is, the table stays inside, and the "div" that wraps it below would not), and a
  // style sheet at the start stays with the content (read as the start of a document, it went to
  // the head and was lost). A tree the parser makes in standards mode reads back the same in a
  // document without a doctype.
  const standardsBody = '<!DOCTYPE html><body>';
  // What the sanitiser takes out can still leave a tree that its markup does not give again (the
  // content of an element taken out, put where the parser never puts it: a link inside a link, a
  // form inside a form, a heading inside a heading). Where it took an element out, the fragment
  // holds elements the renderer does not write, or a heading or an item stands right inside one of
  // its kind, the markup is read back; when that gives another tree, the markup is
  // sanitised in its place, and read back in turn, until the two agree. Should they still differ
  // after a few rounds, the render fails, and the page shows the document as text.
  const rendererElements = 'p, h1, h2, h3, h4, h5, h6, a, em, strong, code, pre, del, ul, ol, li, blockquote, table, ' +
    'thead, tbody, tr, th, td, hr, br, img, input, i';
  const otherElement = '*:not(' + rendererElements + ')';
  // Of the renderer's elements, the parser never puts a heading right inside a heading, nor an
  // item right inside an item, from their markup: their start tags close the one open. A table
  // inside a heading or an item leaves them so all the same, with a heading or an item written
  // inside the table put in front of it, where it stands (the export read back puts them side
  // by side).
  const headingTags = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6'];
  const nestedByTable = headingTags.map(function(outer) {
    return headingTags.map(function(inner) { return outer + ' > ' + inner; }).join(', ');
  }).join(', ') + ', li > li';
  const readBackDue = otherElement + ', ' + nestedByTable;
  const maxSanitizeRounds = 3;
  const inert = document.implementation.createHTMLDocument('');
  // The markup of the nodes under root as the parser reads them back: the parser drops the line
  // break that starts a "pre", "textarea" or "listing", so one that the element's text starts
  // with is written twice (the serialiser of the engine writes it once).
  const doubleLeadingBreak = function() {
    const probe = inert.createElement('pre');
    probe.textContent = '\nx';
    return probe.outerHTML !== '<pre>\n\nx</pre>';
  }();
  const serialize = function(root) {
    const doubled = [];
    if (doubleLeadingBreak) {
      root.querySelectorAll('pre, textarea, listing').forEach(function(element) {
        const first = element.firstChild;
        if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') doubled.push(first);
      });
    }
    doubled.forEach(function(text) { text.insertData(0, '\n'); });
    try {
      return root.innerHTML;
    } finally {
      doubled.forEach(function(text) { text.deleteData(0, 1); });
    }
  };
  // Whether the nodes under box are those their markup reads back as. Text the tree holds in
  // pieces (as the parser leaves text put before a table) reads back whole, and is joined.
  const readsBackAlike = function(box, markup) {
    const readBack = inert.createElement('div');
    readBack.innerHTML = markup;
    if (box.isEqualNode(readBack)) return true;
    box.normalize();
    return box.isEqualNode(readBack);
  };
  // What the page's component library (Bootstrap, loaded after this script) acts on from the
  // document's clicks and keys: its components' data attributes and its menus. Whether any text
  // this page rendered held it is noted as the sanitiser hands each text over; once held, for good.
  const componentMarkup = '[data-bs-toggle], [data-bs-dismiss], [data-bs-slide], [data-bs-slide-to], .dropdown-menu';
  let componentMarkupSeen = false;
  const sanitize = function(html) {
    let fragment;
    for (let round = 1; ; round++) {
      fragment = DOMPurify.sanitize(standardsBody + html, { ALLOWED_URI_REGEXP: logic.allowedUris, RETURN_DOM_FRAGMENT: true });
      const tookElement = DOMPurify.removed.some(function(entry) { return entry.element && entry.element.nodeType === 1; });
      if (!tookElement && !fragment.querySelector(readBackDue)) break;
      const box = document.createElement('div');
      box.appendChild(fragment);
      const markup = serialize(box);
      if (readsBackAlike(box, markup)) {
        while (box.firstChild) fragment.appendChild(box.firstChild);
        break;
      }
      if (round === maxSanitizeRounds) throw new Error('the sanitised HTML reads back as another tree');
      html = markup;
    }
    if (!componentMarkupSeen && fragment.querySelector(componentMarkup)) componentMarkupSeen = true;
    return fragment;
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
    if (wanted.has('*')) hljs.configure({ languages: logic.detectionOrder(hljs.listLanguages()) });
  };
  // A heading's text as the page shows it, without its anchor's.
  const headingText = function(heading) {
    const anchor = anchors.get(heading);
    if (!anchor || anchor.textContent === '') return heading.textContent;
    const clone = heading.cloneNode(true);
    clone.removeChild(clone.childNodes[Array.prototype.indexOf.call(heading.childNodes, anchor)]);
    return clone.textContent;
  };
  const finish = function(fragment) {
    // The renderer's headings: their anchor is the last element, and their slug comes from the
    // text they show.
    fragment.querySelectorAll('h1[data-heading-id], h2[data-heading-id], h3[data-heading-id], h4[data-heading-id], ' +
                              'h5[data-heading-id], h6[data-heading-id]').forEach(function(heading) {
      heading.removeAttribute('data-heading-id');
      const anchor = heading.lastElementChild;
      if (anchor && anchor.matches('a.header-anchor[data-heading-id]')) {
        anchor.removeAttribute('data-heading-id');
        anchors.set(heading, anchor);
      }
      slugs.set(heading, logic.slugOf(headingText(heading)));
    });
    // An anchor the parser put out of its heading (a heading inside a table inside it closed it)
    // is a plain link to nothing.
    fragment.querySelectorAll('a.header-anchor[data-heading-id]').forEach(function(anchor) {
      anchor.removeAttribute('data-heading-id');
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
    // Code whose markup holds elements of the document's own (the parts of a syntax set in
    // emphasis) is shown as written: colouring it would put the highlighter's text in their place.
    fragment.querySelectorAll('pre code').forEach(function(code) {
      if (!code.firstElementChild) uncoloured.push(code);
    });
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
      // A chain of tasks like the fill's: it lets the frames through too (see waitForFrame).
      // While the page is hidden (the source shown in its place) nobody sees the colours, and the
      // chain, with no frames to wait for, would take a core from the editor the user has just
      // turned to: it goes on once the page shows again. What reads the content colours it all
      // first (colourAll).
      const chain = {};
      const next = function() { setTimeout(slice, 0); };
      const resume = function() {
        if (document.visibilityState !== 'visible') return;
        document.removeEventListener('visibilitychange', resume);
        next();
      };
      const slice = function() {
        if (document.visibilityState !== 'visible') {
          document.addEventListener('visibilitychange', resume);
          return;
        }
        const end = performance.now() + 15;
        while (uncoloured.length && performance.now() < end) colour(uncoloured.shift());
        idleColouring = uncoloured.length;
        if (idleColouring && !waitForFrame(chain, next)) next();
      };
      idleColouring = setTimeout(slice, 0);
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
    giveIds(root.querySelectorAll(headingSelector), root);
  };
  // The ids the document gives elements of its own (in its raw HTML) under root: no heading gets
  // one of them, wherever it stands.
  const documentIds = function(root) {
    const ids = [];
    root.querySelectorAll('[id]').forEach(function(element) {
      const owner = element.parentNode;
      if (!slugs.has(element) && !(owner && anchors.get(owner) === element)) ids.push(element.id);
    });
    return ids;
  };
  // The document's own ids are those under root, or taken when the caller knows them.
  const giveIds = function(headings, root, taken) {
    const ids = logic.uniqueIds(Array.from(headings, function(heading) { return slugs.get(heading); }),
                                taken || documentIds(root));
    headings.forEach(function(heading, index) {
      const id = ids[index];
      if (id === undefined) return;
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
  const build = function(groups, target) {
    let html = marker;
    groups.forEach(function(g) { html += marked.parser(g.tokens) + marker; });
    const fragment = sanitize(html);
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
        // A block without raw HTML has no ids of its own: its names are its headings' slugs.
        if (index < groups.length) {
          groups[index].headingNodes = [];
          groups[index].idNames = groups[index].raw === false ? [] : undefined;
        }
      } else if (index < 0 || index >= groups.length) {
        return false;
      } else {
        groups[index].nodes.push(node);
        while (heading < headings.length && (headings[heading] === node || node.contains(headings[heading]))) {
          const found = headings[heading++], slug = slugs.get(found);
          groups[index].headingNodes.push(found);
          if (groups[index].idNames && slug !== undefined) groups[index].idNames.push(slug);
        }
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
      headingEntries.delete(target);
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
  // the heading ids given, so the headings are reported before the rest is sanitised. The rest is
  // sanitised in slices, each a task of its own (see fillSlice), and goes into the page, each block
  // in its place, once the last slice is built; whatever reads or changes the content has it
  // filled in first. False for a document too short to gain by it.
  // The containers of the first part's far headings (see renderInParts), until the fill ends.
  let farBoxes = new WeakSet();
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
    if (!build(first, {})) {
      groups.forEach(function(g) { g.nodes = []; });
      renderWhole(tokens);
      return true;
    }
    // The headings and raw blocks past the start go into the page in containers, as the whole
    // content does once grouped: each of a long document's thousands of headings as a block of its
    // own had every frame of the fill look at each one (where it lies, whether it is on screen),
    // a tenth of a second a frame, and a wheel turn waited for one.
    const fragment = document.createDocumentFragment();
    let far = [];
    const closeFar = function() {
      if (!far.length) return;
      const box = newGroup(far.filter(function(node) { return node.nodeType === 1; }).length);
      far.forEach(function(node) { box.appendChild(node); });
      fragment.appendChild(box);
      farBoxes.add(box);
      far = [];
    };
    before = 0;
    first.forEach(function(g) {
      const near = before < firstPartLength;
      before += g.key.length;
      // Only the blocks past the start that the first part takes leave gaps between them.
      if (near) {
        g.nodes.forEach(function(node) { fragment.appendChild(node); });
        return;
      }
      g.nodes.forEach(function(node) { far.push(node); });
      if (far.length >= minGroup) closeFar();
    });
    closeFar();
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
    setBlocks(groups);
    if (rest.length) {
      rest.forEach(function(g) { g.later = true; });
      pending = { groups: rest, tokens: tokens, built: 0, codes: [], failed: false, sliceLength: firstSliceLength,
                  cancel: null, placed: 0, boxes: document.createDocumentFragment(), box: null, boxElements: 0,
                  stands: [], standAt: 0, lastBox: null };
      nextSlice(pending);
    }
    return true;
  };
  // The second part is sanitised in slices of about this long a task each, so that the page
  // answers a scroll or a key between them: in one task the sanitiser's pass over a 5 MB
  // document's rest held the page for seconds. A slice is measured in source, its length learnt
  // from the slices before; the first is short, since the sanitiser's code may not be compiled yet.
  const sliceMs = 40, firstSliceLength = 16 * 1024, maxSliceLength = 1024 * 1024;
  // The next slice in a task of its own. Through a message channel where there is one: a chain of
  // timers is held back by the engine to a few milliseconds each, which a hundred slices would
  // add up.
  const sliceChannel = typeof MessageChannel === 'function' ? new MessageChannel() : null;
  let sliceDue = null;
  if (sliceChannel) {
    sliceChannel.port1.onmessage = function() {
      const due = sliceDue;
      sliceDue = null;
      if (due) due();
    };
  }
  // The engine draws no frame while a page's tasks follow each other (the slices over the
  // channel, the colouring's timers), and a wheel turn reaches the page only with a frame: the
  // engine scrolls on its own thread, so the page never learns that a notch waits (an engine's
  // "input pending" sees keys and clicks, not the wheel). The next task of such a chain that comes
  // frameGapMs or more after the last frame it saw therefore waits for the next frame first, input
  // or not: waitForFrame says whether it does, and calls then() once the frame has come. The
  // frames are cheap while the far headings sit in containers (see renderInParts), so they cost
  // the fill little. A page that is not drawn (hidden) has no frames to wait for, and one hidden
  // meanwhile goes on after frameWaitMs. chain.cancel stops the wait.
  const frameGapMs = 50, frameWaitMs = 100;
  const waitForFrame = function(chain, then) {
    const now = performance.now();
    if (chain.frameAt === undefined) chain.frameAt = now;
    if (document.visibilityState !== 'visible' || now - chain.frameAt < frameGapMs) return false;
    let due = true;
    const go = function() {
      if (!due) return;
      due = false;
      clearTimeout(fallback);
      chain.frameAt = performance.now();
      then();
    };
    const fallback = setTimeout(go, frameWaitMs);
    requestAnimationFrame(go);
    chain.cancel = function() {
      due = false;
      clearTimeout(fallback);
    };
    return true;
  };
  // The next step of the fill (a slice unless said) in a task of its own.
  const nextSlice = function(rest, step) {
    const next = step || fillSlice;
    if (waitForFrame(rest, function() { nextSlice(rest, next); })) return;
    const run = function() { if (pending === rest) next(rest); };
    if (sliceChannel) {
      sliceDue = run;
      rest.cancel = function() { if (sliceDue === run) sliceDue = null; };
      sliceChannel.port2.postMessage(null);
    } else {
      const timer = setTimeout(run, 0);
      rest.cancel = function() { clearTimeout(timer); };
    }
  };
  // Hooks the click of every link in or under the nodes given (see page.captureLinks): the links of
  // text, of an image map's areas and of vector pictures, whose address may stand in "xlink:href".
  // Left to the engine, one whose address it cannot read would replace the page with a blank one.
  const linkSelector = 'a[*|href], area[href]';
  const xlink = 'http://www.w3.org/1999/xlink';
  const hrefOf = function(link) {
    return link.hasAttribute('href') ? link.getAttribute('href') : link.getAttributeNS(xlink, 'href');
  };
  const hookLinks = function(roots) {
    const hook = function(link) {
      if (hooked.has(link)) return;
      hooked.add(link);
      link.addEventListener('click', function(event) {
        event.preventDefault();
        executeInCorvelSync('linkPressed', hrefOf(link));
      });
      // A middle click asks for the link in a new window: reported the same way, so that the
      // host follows it by the rule of a click, not as the page would resolve it.
      link.addEventListener('auxclick', function(event) {
        if (event.button !== 1) return;
        event.preventDefault();
        executeInCorvelSync('linkPressed', hrefOf(link), true);
      });
    };
    roots.forEach(function(root) {
      if (root.nodeType !== 1) return;
      if (root.matches(linkSelector)) hook(root);
      root.querySelectorAll(linkSelector).forEach(hook);
    });
  };
  // Sanitises the blocks of the second part from the first not yet built, up to about length of
  // source (at least one block). Their code waits aside until they are in the page: the colouring
  // between slices would drop code that is not. False when their markers did not come out between
  // them.
  const buildRest = function(rest, length) {
    const from = rest.built;
    let to = from, taken = 0;
    while (to < rest.groups.length && (to === from || taken < length)) taken += rest.groups[to++].key.length;
    const coloured = uncoloured.length;
    const built = build(rest.groups.slice(from, to), {});
    const codes = uncoloured.splice(coloured);
    if (!built) return false;
    codes.forEach(function(code) { rest.codes.push(code); });
    // Their links are hooked here, slice by slice, not in the one task that puts them all in.
    for (let i = from; i < to; i++) hookLinks(rest.groups[i].nodes);
    rest.built = to;
    return true;
  };
  // Puts the blocks built so far, in document order up to the first not built yet, into the
  // containers that the whole content will be put into (rest.boxes, out of the page), as
  // groupNodes would: the same containers, each started by the same paragraph. Done slice by
  // slice, out of the page, so that the end of the fill only puts them in: grouping the nodes of
  // a 5 MB document at its end held the page for half a second. The first part's nodes stay where
  // they are shown until then: a container holds a stand-in for each (rest.stands), which the node
  // replaces as the containers go into the page.
  const placeBuilt = function(rest) {
    const frontier = rest.built < rest.groups.length ? rest.groups[rest.built] : null;
    let box = rest.box, elements = rest.boxElements;
    const sized = function() {
      if (box) box.style.containIntrinsicSize = 'auto ' + elements * estimatedBlockHeight + 'px';
    };
    for (; rest.placed < blocks.length && blocks[rest.placed] !== frontier; rest.placed++) {
      const shown = !blocks[rest.placed].later;
      for (const node of blocks[rest.placed].nodes) {
        if (!box || (elements >= minGroup && startsGroup(node))) {
          sized();
          box = rest.boxes.appendChild(document.createElement('div'));
          elements = 0;
        }
        if (shown) {
          const stand = box.appendChild(document.createComment(''));
          rest.stands.push(stand, node);
        } else {
          box.appendChild(node);
        }
        if (node.nodeType === 1) elements++;
      }
    }
    sized();
    rest.box = box;
    rest.boxElements = elements;
  };
  // The containers go into the page in tasks after the last slice's (insertSome): a key or a wheel
  // turn that came meanwhile is handled between them.
  const fillSlice = function(rest) {
    if (rest.failed) {
      fill(true);
      return;
    }
    if (rest.built >= rest.groups.length) {
      insertSome(rest);
      return;
    }
    const began = performance.now();
    if (!buildRest(rest, rest.sliceLength)) rest.failed = true;
    else placeBuilt(rest);
    const spent = Math.max(1, performance.now() - began);
    // A slice that went quickly (its blocks short, or the sanitiser's code compiled by now) is
    // followed by one at most twice as long, not by one learnt from it alone: the next blocks may
    // cost more per character (tables, code), and a slice far over the length holds the input back.
    rest.sliceLength = Math.min(maxSliceLength, 2 * rest.sliceLength,
                                Math.max(firstSliceLength, Math.round(rest.sliceLength * sliceMs / spent)));
    nextSlice(rest);
  };
  // Puts the next of the containers made out of the page (placeBuilt) into it, in order after
  // those put in before, each with the first part's nodes it holds (taken from where they were
  // shown, a far heading's container dropped once empty). With a limit of time, the containers go
  // in over tasks of about insertMs, frames between: all at once, they held the page for 160 ms on
  // a 5 MB document, and its next frame as long again. The containers take the start of the
  // content first, so the content's style for containers (setGrouped) is set once the first
  // part's start is all in them, never while a block of it stands alone beside them.
  const insertMs = 20;
  const insertContainers = function(rest, limited) {
    const end = performance.now() + insertMs;
    let first = true;
    while (rest.boxes.firstChild && (!limited || first || !grouped || performance.now() < end)) {
      first = false;
      const box = rest.boxes.firstChild;
      let i = rest.standAt;
      for (; i < rest.stands.length && rest.stands[i].parentNode === box; i += 2) {
        const node = rest.stands[i + 1], from = node.parentNode;
        rest.stands[i].replaceWith(node);
        if (from && farBoxes.has(from) && !from.firstChild) from.remove();
      }
      rest.standAt = i;
      if (rest.lastBox) rest.lastBox.after(box); else content.prepend(box);
      rest.lastBox = box;
      const next = box.nextSibling;
      if (!grouped && (!next || farBoxes.has(next))) setGrouped(true);
    }
  };
  const insertSome = function(rest) {
    insertContainers(rest, true);
    if (rest.boxes.firstChild) nextSlice(rest, insertSome);
    else fill(true);
  };
  // Puts the blocks that renderInParts left for later into the page, those not sanitised yet
  // sanitised now. Last in the chain of slices (inSlices), the colouring and the report that the
  // page is whole each come in a task of their own after this one, so that the input that waited
  // meanwhile goes first; for a caller that needs the content whole now (an update, a search) they
  // come at once, as its own work follows.
  const fill = function(inSlices) {
    if (!pending) return;
    const rest = pending;
    pending = null;
    if (rest.cancel) rest.cancel();
    const whole = rest.failed || (rest.built < rest.groups.length && !buildRest(rest, Infinity));
    if (whole) {
      renderWhole(rest.tokens);
    } else if (inSlices) {
      // The slices put every block into its container (placeBuilt), and the containers went in
      // (insertSome): what is left of the first part's place is dropped.
      placeBuilt(rest);
      insertContainers(rest, false);
      while (rest.lastBox && rest.lastBox.nextSibling) rest.lastBox.nextSibling.remove();
      setGrouped(true);
      farBoxes = new WeakSet();
      blocks.forEach(function(block) { block.later = false; });
      setBlocks(blocks);
      rest.codes.forEach(function(code) { uncoloured.push(code); });
    } else {
      // For a caller that needs the whole content now, every block goes into the containers in
      // its order at once, from wherever the slices left it.
      content.replaceChildren();
      const nodes = [];
      blocks.forEach(function(block) {
        block.later = false;
        nodes.push.apply(nodes, block.nodes);
      });
      content.replaceChildren(groupNodes(nodes));
      setGrouped(true);
      setBlocks(blocks);
      rest.codes.forEach(function(code) { uncoloured.push(code); });
    }
    // The blocks built in slices had their links hooked there, and the first part's were hooked
    // as it was shown: only a content rendered again whole is looked through here.
    if (whole) linksPending = null;
    page.captureLinks();
    if (!inSlices) {
      colourSoon();
      reportComplete();
      return;
    }
    setTimeout(function() {
      colourSoon();
      setTimeout(reportComplete, 0);
    }, 0);
  };
  // The text last lexed and its tokens.
  let lexed = null;
  // The payload's text as this script last wrote or read it, or null before it has: a read of the
  // element's text copies a megabyte out of it each time (the first keystroke after a load read it
  // three times).
  let payloadText = null;
  const textShown = function() {
    if (payloadText === null) payloadText = payload.textContent;
    return payloadText;
  };
  // A text made by an edit is a join of the text before and the characters put in until it is
  // first read whole (see logic.changedLines): that read, a copy of the whole text, is made once
  // the frame showing the edit is drawn, off the keystroke's way, unless another edit comes first.
  const wholeRead = /(?!)/y;
  const joinSoon = function() {
    requestAnimationFrame(function() {
      setTimeout(function() {
        wholeRead.lastIndex = 0;
        if (payloadText !== null) wholeRead.test(payloadText);
      }, 0);
    });
  };
  // The payload holds the text in pieces, text nodes of about this length, and an edit goes into
  // the pieces it touches: the payload's text in one node was copied whole at each keystroke (a
  // megabyte twice, and more under load than the rest of the update).
  const payloadPiece = 32 * 1024;
  const writePayload = function(text) {
    const pieces = document.createDocumentFragment();
    for (let at = 0; at < text.length; at += payloadPiece) pieces.appendChild(document.createTextNode(text.slice(at, at + payloadPiece)));
    payload.replaceChildren(pieces);
  };
  // False, with nothing changed, when the payload does not hold the text shown as text nodes.
  const editPayload = function(at, removed, inserted) {
    let length = 0, piece = null, offset = 0;
    for (let node = payload.firstChild; node; node = node.nextSibling) {
      if (node.nodeType !== 3) return false;
      if (!piece && at <= length + node.length) {
        piece = node;
        offset = length;
      }
      length += node.length;
    }
    if (!piece || length !== textShown().length) return false;
    const here = Math.min(removed, piece.length - (at - offset));
    piece.replaceData(at - offset, here, inserted);
    // What is removed past the piece comes out of the pieces after it.
    for (let left = removed - here, next = piece.nextSibling; left > 0; ) {
      const after = next.nextSibling;
      if (left >= next.length) {
        left -= next.length;
        next.remove();
      } else {
        next.deleteData(0, left);
        left = 0;
      }
      next = after;
    }
    // A piece grown by a long paste is split; one emptied goes.
    while (piece.length > 2 * payloadPiece) piece = piece.splitText(payloadPiece);
    if (!piece.length && payload.childNodes.length > 1) piece.remove();
    return true;
  };
  const renderWhole = function(tokens) {
    const fragment = sanitize(marked.parser(tokens));
    finish(fragment);
    assignIds(fragment);
    content.replaceChildren(fragment);
    setGrouped(false);
    setBlocks(null);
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
  // Whether the content holds as many nodes as the blocks do, and those of the blocks from one
  // index up to another (the changed stretch and its neighbours, where an update puts its nodes)
  // are in it. Only this script changes the content's blocks; a look at every node of a long
  // document's forty thousand blocks cost each keystroke's update tens of milliseconds.
  const counted = function() {
    if (blockNodes < 0) {
      blockNodes = 0;
      for (const block of blocks) blockNodes += block.nodes.length;
    }
    if (!grouped) return blockNodes === content.childNodes.length;
    let held = 0;
    for (let box = content.firstChild; box; box = box.nextSibling) held += box.childNodes.length;
    return blockNodes === held;
  };
  const inPlace = function(from, to) {
    for (let i = Math.max(0, from); i < Math.min(blocks.length, to); i++) {
      for (const node of blocks[i].nodes) {
        const parent = grouped && node.parentNode ? node.parentNode.parentNode : node.parentNode;
        if (parent !== content) return false;
      }
    }
    return true;
  };
  // Renders the text, or shows it as text when the page is to (or when the render failed: an
  // exception of the lexer, the sanitiser or the engine, a stack overflow on deep nesting), so that
  // the page always shows the text and reports its headings.
  const render = function(change) {
    reported = false;
    headingsKept = false;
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
    if (!payload || typeof marked === 'undefined' || typeof DOMPurify === 'undefined') {
      content.innerHTML = '<div class="alert alert-danger">Critical security library failed to process contents securely.</div>';
      setGrouped(false);
      setBlocks(null);
      return;
    }
    logic.register();
    const text = textShown();
    // A change to a text with no line too deep can only make the lines it touches so.
    const before = change && lexed && lexed.text.length - change.removed + change.inserted === text.length ? lexed : null;
    // The characters put in are read with the text lexed last only when that is the text edited.
    if (before && change.text !== undefined && before.text !== change.before)
      change = { at: change.at, removed: change.removed, inserted: change.inserted };
    const deep = before && before.shallow && !logic.deepAround(text, change, before.text) ? [] : logic.deepLines(text);
    if (logic.tooDeep(text, deep)) {
      console.warn('The document is shown as text: a line of it opens more than ' + logic.maxContainers + ' lists or quotes');
      renderText();
      return;
    }
    const oldCount = before ? before.tokens.length : 0;
    const relexed = before ? logic.relex(before, text, change) : null;
    const tokens = relexed ? relexed.tokens : marked.lexer(text);
    // A re-lex leaves the link definitions as they were (it refuses a stretch that holds one).
    const definitions = relexed && before.definitions !== undefined ? before.definitions : JSON.stringify(tokens.links);
    lexed = { text: text, tokens: tokens, shallow: deep.length === 0, starts: relexed ? relexed.starts : null,
              definitions: definitions };
    // Blocks rendered with their raw HTML shown otherwise are not kept.
    // Whether the text may hold a "<", known without a read of the whole text after a re-lex.
    const angle = relexed && before.angle !== undefined && change.text !== undefined
      ? before.angle || change.text.indexOf('<') >= 0 : text.indexOf('<') >= 0;
    lexed.angle = angle;
    const links = definitions + logic.boundNesting(text, tokens, angle);
    const incremental = blocks !== null && links === lastLinks && counted();
    const regrouped = relexed && incremental ? logic.regroup(blocks, relexed, oldCount, blockStarts) : null;
    const groups = regrouped ? null : logic.group(tokens);
    let start = 0, endOld = 0, endNew = groups ? groups.length : 0;
    if (incremental) {
      const span = regrouped || logic.changed(blocks, groups);
      if (!inPlace(span.start - 1, span.endOld + 1)) {
        // The content is not what the blocks say: the text is rendered whole.
        setBlocks(null);
        lexed = null;
        render();
        return;
      }
      start = span.start;
      endOld = span.endOld;
      endNew = span.endNew;
    }
    const fresh = regrouped ? regrouped.made.slice(start - regrouped.first, endNew - regrouped.first)
                            : groups.slice(start, endNew);
    // Tokens kept from the last text serve only blocks that stay as they are; a render of more
    // than the changed blocks starts from a lexer pass over the whole text.
    if (relexed && !(incremental && fresh.every(logic.isolated))) {
      lexed = null;
      render();
      return;
    }
    const made = {};
    lastLinks = links;
    if (!fresh.every(logic.isolated)) {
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
      setBlocks(fresh);
    } else {
      // Ids are given again only when a block with a heading or with raw HTML (which may give
      // elements ids of the document's own) was taken away or put in: otherwise every heading
      // keeps its place among the others, and its id. Even then only the headings whose ids share
      // a stem with those of the blocks taken away or put in can change (see indexNames): on a long
      // document giving all 8,000 headings their ids again cost each such update tens of
      // milliseconds.
      const removed = blocks.slice(start, endOld);
      // The headings the blocks taken away showed, read before their nodes may take the new
      // blocks' content.
      const headingsBefore = headingsKey(removed);
      let headingsRemoved = 0;
      removed.forEach(function(block) { headingsRemoved += headingsOf(block).length; });
      // The slugs and ids the blocks taken away held, read before their nodes may take the new
      // blocks' content.
      const names = new Set();
      removed.forEach(function(block) { idNamesOf(block).forEach(function(name) { names.add(name); }); });
      const touched = new Set();
      if (morph(removed, fresh)) {
        // The blocks' nodes are now those they took the content of; a paragraph that starts a
        // container may have taken attributes.
        fresh.forEach(function(block) {
          block.headingNodes = undefined;
          block.idNames = undefined;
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
      // The blocks are changed in place, and what is kept of them is moved along.
      logic.spliceList(blocks, start, endOld, fresh);
      if (regrouped) {
        blockStarts = regrouped.starts;
        logic.spliceStarts(blockStarts, start, endOld, fresh.map(function(block) { return block.tokens.length; }),
                           relexed.end - relexed.to);
      } else {
        blockStarts = null;
      }
      const headingsAdded = fresh.map(function(block) { return headingsOf(block).length; });
      if (blockHeadings)
        logic.spliceList(blockHeadings, start, endOld, headingsAdded);
      if (blockNodes >= 0) {
        removed.forEach(function(block) { blockNodes -= block.nodes.length; });
        fresh.forEach(function(block) { blockNodes += block.nodes.length; });
      }
      if (nameIndex) {
        removed.forEach(function(block) { indexNames(block, false); });
        fresh.forEach(function(block) { indexNames(block, true); });
      }
      fresh.forEach(function(block) { idNamesOf(block).forEach(function(name) { names.add(name); }); });
      let othersKept = true;
      const freshHeadings = new Set();
      fresh.forEach(function(block) { headingsOf(block).forEach(function(heading) { freshHeadings.add(heading); }); });
      if (names.size) {
        // Only the headings and ids whose names are linked to these are looked at.
        const related = relatedNames(names);
        const all = [], taken = [];
        for (const block of blocksWithNames(related)) {
          headingsOf(block).forEach(function(heading) {
            const slug = slugs.get(heading);
            if (slug !== undefined && related.has(slug)) all.push(heading);
          });
          if (block.raw) ownIdsOf(block).forEach(function(id) { if (related.has(id)) taken.push(id); });
        }
        const others = all.filter(function(heading) { return !freshHeadings.has(heading); });
        const idsBefore = others.map(function(heading) { return heading.id; });
        giveIds(all, content, taken);
        othersKept = others.every(function(heading, index) { return heading.id === idsBefore[index]; });
      }
      headingsKept = othersKept && headingsKey(fresh) === headingsBefore;
      if (!othersKept) headingsStretch = null;
      else if (headingsStretch) headingsStretch = narrowed(headingsStretch, start, headingsAdded, headingsRemoved);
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
  // The ids a block's raw HTML gives its elements, found once: raw HTML is the only source of the
  // document's own ids, and a look through the whole content for them took a long document's
  // update tens of milliseconds each time a heading came or went.
  const ownIdsOf = function(block) {
    if (!block.ownIds) {
      block.ownIds = [];
      block.nodes.forEach(function(node) {
        if (node.nodeType !== 1) return;
        if (node.hasAttribute('id') && !slugs.has(node)) block.ownIds.push(node.id);
        block.ownIds.push.apply(block.ownIds, documentIds(node));
      });
    }
    return block.ownIds;
  };
  // The slugs of a block's headings and its own ids, found once.
  const idNamesOf = function(block) {
    if (!block.idNames) {
      const names = [];
      headingsOf(block).forEach(function(heading) {
        const slug = slugs.get(heading);
        if (slug !== undefined) names.push(slug);
      });
      if (block.raw) ownIdsOf(block).forEach(function(id) { names.push(id); });
      block.idNames = names;
    }
    return block.idNames;
  };
  // The blocks that hold each slug or id of the document's own ("names"), and for each name the
  // names held that are it with one "-<digits>" more (see logic.idParent). A heading's id is its
  // slug or its slug with "-<digits>" added, so the ids two names can give meet only where one is
  // the other with "-<digits>" added: the headings whose ids an edit can change are those whose
  // slugs are linked to the slugs and ids it took away or put in by a chain of names held, each
  // one step from the next. On a long document with headings "Section 1" to "Section 8000" (all
  // of one stem), an edit of one of them gave all of them ids again, tens of milliseconds.
  let childNames = null;
  const indexNames = function(block, add) {
    idNamesOf(block).forEach(function(name) {
      let holders = nameIndex.get(name);
      const parent = logic.idParent(name);
      if (add) {
        if (!holders) {
          nameIndex.set(name, holders = new Set());
          if (parent !== null) {
            let children = childNames.get(parent);
            if (!children) childNames.set(parent, children = new Set());
            children.add(name);
          }
        }
        holders.add(block);
      } else if (holders) {
        holders.delete(block);
        if (holders.size) return;
        nameIndex.delete(name);
        const children = parent === null ? null : childNames.get(parent);
        if (children) {
          children.delete(name);
          if (!children.size) childNames.delete(parent);
        }
      }
    });
  };
  const indexAllNames = function() {
    if (nameIndex || !blocks) return;
    nameIndex = new Map();
    childNames = new Map();
    for (const block of blocks) if ((block.idNames || idNamesOf(block)).length) indexNames(block, true);
  };
  // The names linked to these, they included.
  const relatedNames = function(names) {
    indexAllNames();
    const related = new Set(), waiting = Array.from(names);
    while (waiting.length) {
      const name = waiting.pop();
      if (related.has(name)) continue;
      related.add(name);
      const parent = logic.idParent(name);
      if (parent !== null && nameIndex.has(parent)) waiting.push(parent);
      const children = childNames.get(name);
      if (children) children.forEach(function(child) { waiting.push(child); });
    }
    return related;
  };
  // The blocks that hold any of the names, in document order. A few are put in order by their
  // places in the page; many, by a pass over the blocks.
  const blocksWithNames = function(names) {
    indexAllNames();
    const holders = new Set();
    names.forEach(function(name) {
      const found = nameIndex.get(name);
      if (found) found.forEach(function(block) { holders.add(block); });
    });
    if (holders.size > 256) return blocks.filter(function(block) { return holders.has(block); });
    return Array.from(holders).sort(function(a, b) {
      return a.nodes[0].compareDocumentPosition(b.nodes[0]) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
    });
  };
  // The headings of blocks as the host is told them, in one string.
  const headingsKey = function(list) {
    let key = '';
    list.forEach(function(block) {
      headingsOf(block).forEach(function(heading) {
        key += heading.tagName + '\u0000' + (heading.id || '') + '\u0000' + headingText(heading).trim() + '\u0001';
      });
    });
    return key;
  };
  // A heading's level and text as reported, found once for each node: a report of a long
  // document's 8,000 headings read them all again, and looked through its whole content for them,
  // while the next keystroke's update and the host's look at the page waited. A node that takes
  // another's content (see morph) is read again.
  const headingEntries = new WeakMap();
  const headingEntry = function(heading) {
    let entry = headingEntries.get(heading);
    if (!entry) headingEntries.set(heading, entry = { level: parseInt(heading.tagName.substring(1), 10), text: headingText(heading).trim() });
    return entry;
  };
  // The headings last sent to the host, as it holds them (level, id and text in document order),
  // and the name of that list; null when the next report goes whole. An update that changes a
  // heading sends the stretch of the list that changed, and the host changes its own list the same
  // way: a long document's 8,000 headings written out and sent at each such keystroke (half a
  // megabyte) cost the page and the host tens of milliseconds, under load over a hundred, while
  // the next look at the page waited.
  let headingsSent = null, headingsName = '', headingsCount = 0;
  const sameHeading = function(a, b) { return a.level === b.level && a.id === b.id && a.text === b.text; };
  const reportedEntry = function(heading) {
    const entry = headingEntry(heading);
    return { level: entry.level, id: heading.id || '', text: entry.text };
  };
  const headingCounts = function() {
    if (!blockHeadings && blocks) blockHeadings = blocks.map(function(block) { return (block.headingNodes || headingsOf(block)).length; });
    return blockHeadings;
  };
  const countHeadings = function(from, to) {
    const counts = headingCounts();
    let count = 0;
    for (let i = from; i < to; i++) count += counts[i];
    return count;
  };
  // The stretch after an update that replaced the blocks from start on (the removed ones held
  // headingsRemoved headings) by blocks holding headingsAdded headings each: the headings before
  // and after those blocks stand as they were. The blocks on the shorter side are counted.
  const narrowed = function(stretch, start, headingsAdded, headingsRemoved) {
    let added = 0;
    headingsAdded.forEach(function(count) { added += count; });
    const others = stretch.total - headingsRemoved;
    const after = start + headingsAdded.length;
    const ahead = start <= blocks.length - after ? countHeadings(0, start) : others - countHeadings(after, blocks.length);
    return { prefix: Math.min(stretch.prefix, ahead), suffix: Math.min(stretch.suffix, others - ahead),
             total: others + added };
  };
  // The headings of the blocks from the one holding heading number from (counted from the
  // document's start) up to number to, as reported; null when the blocks hold fewer than to, or
  // other than total in all.
  const headingsBetween = function(from, to, total) {
    const counts = headingCounts(), list = [];
    let count = 0;
    for (let b = 0; b < counts.length; b++) {
      if (counts[b] && count + counts[b] > from && count < to) {
        const own = blocks[b].headingNodes || headingsOf(blocks[b]);
        for (let i = Math.max(0, from - count); i < own.length && count + i < to; i++) list.push(reportedEntry(own[i]));
      }
      count += counts[b];
    }
    return count === total && list.length === to - from ? list : null;
  };
  const reportHeadings = function(asynchronous, whole) {
    reported = true;
    const before = headingsSent, beforeName = headingsName;
    const stretch = headingsStretch;
    const fromBlocks = !!blocks && !pending;
    let list = null, prefix = 0, suffix = 0, middle = null;
    if (!whole && before && fromBlocks && stretch) {
      // Only the headings between those known to stand are read.
      prefix = Math.min(stretch.prefix, stretch.total, before.length);
      suffix = Math.min(stretch.suffix, stretch.total - prefix, before.length - prefix);
      middle = headingsBetween(prefix, stretch.total - suffix, stretch.total);
    }
    if (middle) {
      list = before.slice(0, prefix).concat(middle, before.slice(before.length - suffix));
    } else {
      const headings = [];
      if (fromBlocks) {
        // The counts are taken on the way, for the next update.
        const counts = blockHeadings ? null : [];
        for (const block of blocks) {
          const own = block.headingNodes || headingsOf(block);
          for (let i = 0; i < own.length; i++) headings.push(own[i]);
          if (counts) counts.push(own.length);
        }
        if (counts) blockHeadings = counts;
      } else {
        headings.push.apply(headings, content.querySelectorAll(headingSelector));
      }
      list = headings.map(reportedEntry);
      prefix = suffix = 0;
    }
    headingsStretch = fromBlocks ? { prefix: Infinity, suffix: Infinity, total: list.length } : null;
    headingsSent = list;
    headingsName = nonce + '.' + headingsCount++;
    const send = asynchronous ? executeInCorvel : executeInCorvelSync;
    if (whole || !before) {
      const nodes = list.map(function(entry) { return { level: entry.level, id: entry.id, text: entry.text, children: [] }; });
      send('headings', JSON.stringify(logic.buildHeadingTree(nodes)), headingsName);
      return;
    }
    // The stretch between the headings that stand at both ends; those known to stand are not
    // compared again.
    let at = prefix, end = 0;
    const most = Math.min(before.length, list.length);
    while (at < most && sameHeading(before[at], list[at])) at++;
    end = Math.min(suffix, most - at);
    while (end < most - at && sameHeading(before[before.length - 1 - end], list[list.length - 1 - end])) end++;
    send('headingsChanged', beforeName, headingsName, at, before.length - at - end,
         JSON.stringify(list.slice(at, list.length - end)));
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
  // Searches are numbered by the host as the find text changes. The newest asked for is the only
  // one worth running (one for a text since typed over takes as long and answers nothing), and the
  // marks shown belong to one number, so that a step to the next match never lands on a mark of an
  // older text.
  let searchWanted = null;
  let searchShown = null;
  // Line ends as the HTML parser leaves them in the payload of a full load. The headings of a load
  // go in the same task as its render, before the page lays out; those of an update once it is
  // drawn. Either way over the channel, not as a call that waits for the host: a long document's
  // headings (half a megabyte for 8,000) took the waiting call about a second to carry, against a
  // tenth over the channel.
  // A text known to hold neither (an edit of the text shown that inserts neither) is not looked
  // through for them: two passes over a megabyte at each keystroke.
  const show = function(markdown, change, headingsNow, normal, edit) {
    const began = performance.now();
    const text = normal ? markdown : markdown.replace(/\r\n?/g, '\n').replace(/\0/g, '');
    if (!(edit && editPayload(edit.at, edit.removed, edit.inserted))) writePayload(text);
    payloadText = text;
    if (edit) joinSoon();
    const wasReported = reported;
    render(text === markdown ? change : undefined);
    if (headingsNow) {
      headingsDue = null;
      reportHeadings(true, true);
    } else if (headingsKept && (wasReported || headingsDue)) {
      // A report still due reads the content as it will then stand; one sent holds.
      reported = wasReported;
      if (wasReported) executeInCorvel('headings', null);
    } else {
      reportHeadingsSoon();
    }
    page.captureLinks();
    // The first blocks' code is coloured in the same task: with every grammar to load and try,
    // that can take longer than the render.
    colourSoon();
    // The time of the last text shown, for a look from outside (the typing probe); one entry kept.
    // A page without the timing interface shows its text all the same.
    if (typeof performance.measure === 'function' && typeof performance.clearMeasures === 'function') {
      performance.clearMeasures('corvel-show');
      performance.measure('corvel-show', { start: began });
    }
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
      completeDue = true;
      try {
        show(markdown, undefined, true);
      } finally {
        librariesReady = ready;
      }
      reportComplete();
      setTimeout(colourSoon, 0);
    },
    // Shows the text that replaces removed characters at the offset with inserted ones, as update
    // would; length is that of the text the caller believes the page holds. False, with nothing
    // changed, when the page holds a text of another length.
    edit: function(length, at, removed, inserted) {
      const text = textShown();
      if (text.length !== length || at < 0 || removed < 0 || at + removed > length) return false;
      const normal = !/[\r\0]/.test(inserted);
      show(text.slice(0, at) + inserted + text.slice(at + removed),
           { at: at, removed: removed, inserted: inserted.length, text: inserted, before: text }, false, normal,
           normal ? { at: at, removed: removed, inserted: inserted } : null);
      return true;
    },
    // Whatever reads the content whole from outside (an export, a print) asks here first, and then
    // has it whole: the rest of a long document in, every code block coloured. A call before the
    // highlighter has loaded waits for it, whichever listener of the document's end of reading it
    // came from.
    settled: function(then) {
      if (!librariesReady) {
        whenLibraries.push(then);
        return;
      }
      settleShown();
      fill();
      colourAll();
      then();
    },
    // The document's HTML, as exported: without the marks of a search, which are the view's.
    html: function() {
      settleShown();
      fill();
      colourAll();
      let root = content;
      if (content.querySelector('mark[data-markjs]')) {
        root = content.cloneNode(true);
        root.querySelectorAll('mark[data-markjs]').forEach(function(mark) { mark.replaceWith.apply(mark, Array.from(mark.childNodes)); });
      }
      if (!grouped) return serialize(root);
      let html = '';
      for (let box = root.firstElementChild; box; box = box.nextElementSibling) html += serialize(box);
      return html;
    },
    // The headings, when no report of the content shown has gone or is due; whole when asked to (a
    // host that lost track of the list its changes apply to), at once.
    headings: function(whole) {
      if (whole) {
        headingsDue = null;
        reportHeadings(true, true);
      } else if (!reported && !headingsDue) {
        reportHeadings();
      }
    },
    // The link is reported as written in the document (its href attribute), not as the page
    // resolves it: the page lives in the temporary folder, and relative links are meant for the
    // document's own. Links kept from the last render are hooked already.
    captureLinks: function() {
      // Nothing rendered since the last look: the host asks again after every update.
      if (linksPending !== null && !linksPending.length) return;
      const roots = linksPending || [content];
      linksPending = [];
      hookLinks(roots);
    },
    // Called as the search is asked for, before its timer: a search older than this one is dropped.
    searchAsked: function(serial) { searchWanted = serial; },
    // The view's search: the marks come 100 ms after the ask (the last of several quick asks decides).
    searchSoon: function(options) {
      page.searchAsked(options.serial);
      setTimeout(function() { page.search(options); }, 100);
    },
    searchClearSoon: function() {
      setTimeout(function() { page.searchClear(); }, 100);
    },
    search: function(options) {
      if (options.serial !== undefined && options.serial !== searchWanted) return;
      fill();
      colourAll();
      marks().unmark();
      marks().mark(options.keyword, options);
      searchShown = options.serial;
      const results = Array.from(content.getElementsByClassName('search-match'));
      results.forEach(function(element, index) {
        if (index == 0) element.scrollIntoView({ behavior: 'smooth' });
        element.classList.add('search-match-' + index);
      });
      executeInCorvelSync('searchResults', results.length, options.serial);
    },
    searchClear: function() { marks().unmark(); searchShown = null; },
    // The document's editor shows: edits may come, and the first should not wait on compiling.
    expectEdits: function() {
      editsExpected = true;
      warmWhenEditsExpected();
    },
    scrollToIndex: function(index, serial) {
      if (serial !== undefined && serial !== searchShown) return;
      const target = content.getElementsByClassName('search-match-' + index)[0];
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    },
    // Back to where the view was before the page was made anew, unless the reader has gone further.
    scrollBackTo: function(y) {
      if (window.scrollY < y - 1) window.scrollTo(0, y);
    },
    // The content's HTML to the host, as the answer to an export, and the answer to an ask whether
    // the page is whole, with the page's address: both once the page has settled.
    sendHtml: function(id) {
      executeInCorvel('html', id, page.html());
    },
    reportSettled: function(serial) {
      executeInCorvel('settled', serial, location.href);
    },
    // The page's own times of its first load, as JSON: when its navigation began, its file was
    // read, its scripts ran and its text showed, and the marks of its first render.
    loadTimes: function() {
      const n = performance.getEntriesByType('navigation')[0] || {};
      const show = performance.getEntriesByName('corvel-show')[0];
      return JSON.stringify({ origin: performance.timeOrigin, responseEnd: n.responseEnd,
        domInteractive: n.domInteractive, domContentLoaded: n.domContentLoadedEventStart,
        load: n.loadEventEnd, showStart: show ? show.startTime : null,
        showEnd: show ? show.startTime + show.duration : null,
        marks: performance.getEntriesByType('mark').map(function(m) { return [m.name, m.startTime]; }) });
    },
    // The element of an id, whatever the writer made it (a raw heading's "Setup" or "step.2"),
    // found as a link's fragment finds it; a heading's text finds the heading of its slug.
    scrollToAnchor: function(id) {
      fill();
      const target = fragmentTarget(id);
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    },
    // A link's fragment (as written after its "#") finds what a browser's would: the element whose
    // id is the fragment, else the first link anchor of that name, for the fragment as the address
    // parser leaves it and then percent-decoded; else the element whose id is the fragment's slug
    // (a heading linked to by its text).
    scrollToFragment: function(fragment) {
      fill();
      const target = fragmentTarget(fragment);
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    },
    // The heading an explorer row names, by its place among those the page reported (in document
    // order) and its id. The heading at that place is it when it carries the id: so two headings
    // of one id are told apart. Else the element a link to the id finds (the text changed since
    // the row was made), else the heading at that place: one whose text leaves no slug has no id.
    scrollToHeading: function(index, id) {
      const target = headingTarget(index, id);
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    },
    // The line of the text shown (counted from 0) where the heading that scrollToHeading goes to
    // starts; -1 when there is no such heading, or its line is not known.
    headingLine: function(index, id) {
      const target = headingTarget(index, id);
      const heading = target && (target.matches(headingSelector) ? target : target.closest(headingSelector));
      const line = heading ? headingLineMap().get(heading) : undefined;
      return line === undefined ? -1 : line;
    },
    // The text of a line of the text shown (counted from 0), without its line end; "" past the end.
    textLine: function(line) {
      const text = textShown();
      if (line < 0) return '';
      let at = 0;
      for (let i = 0; i < line; i++) {
        const end = text.indexOf('\n', at);
        if (end < 0) return '';
        at = end + 1;
      }
      const end = text.indexOf('\n', at);
      return text.slice(at, end < 0 ? text.length : end);
    },
    // Every heading's id and line (-1 when not known), in document order, as the host keeps them
    // while the page rests.
    // None while the second part of a long document is still to come in: its building is not
    // hurried for them.
    headingLines: function() {
      if (pending) return null;
      const lines = headingLineMap();
      return Array.from(content.querySelectorAll(headingSelector), function(heading) {
        const line = lines.get(heading);
        return [heading.id || '', line === undefined ? -1 : line];
      });
    }
  });
  // The heading an explorer row names: the one at its place among the headings when it carries
  // the row's id (which tells apart headings that share an id), else the element of that id, else
  // the one at that place.
  const headingTarget = function(index, id) {
    fill();
    const placed = index >= 0 ? content.querySelectorAll(headingSelector)[index] : undefined;
    let target = placed;
    if (id && !(placed && placed.id === id)) target = fragmentTarget(id) || placed;
    return target;
  };
  // The line each heading of the content starts on, from the tokens that made it: those of its
  // block, or those of the whole text when the content was rendered whole, paired with the headings
  // shown level for level (a heading shown that no token was seen to make has none). One pass over
  // the text: a long document's headings are all placed at once.
  const headingLineMap = function() {
    const found = new Map();
    const shown = content.querySelectorAll(headingSelector);
    if (!lexed) {
      shown.forEach(function(heading) { if (textLines.has(heading)) found.set(heading, textLines.get(heading)); });
      return found;
    }
    const place = function(headings, marks) {
      const lines = logic.alignHeadingLines(Array.from(headings, function(heading) { return Number(heading.tagName.charAt(1)); }), marks);
      headings.forEach(function(heading, i) { if (lines[i] !== undefined) found.set(heading, lines[i]); });
    };
    let line = 0;
    if (blocks) {
      for (const block of blocks) {
        const own = headingsOf(block);
        if (own.length) {
          const start = line;
          place(own, logic.headingLines(block.tokens).map(function(mark) { return { line: start + mark.line, level: mark.level }; }));
        }
        for (const token of block.tokens) line += logic.lineBreaks(token.raw);
      }
      return found;
    }
    const marks = [];
    for (const token of lexed.tokens) {
      for (const within of logic.headingLines([token])) marks.push({ line: line + within.line, level: within.level });
      line += logic.lineBreaks(token.raw);
    }
    place(shown, marks);
    return found;
  };
  const elementWithId = function(id) {
    return Array.from(content.querySelectorAll('[id]')).find(function(el) { return el.id === id; });
  };
  const fragmentTarget = function(fragment) {
    const names = logic.fragmentNames(fragment);
    for (const name of names) {
      // An empty fragment names no element.
      if (name === '') continue;
      const target = elementWithId(name) ||
        Array.from(content.getElementsByTagName('a')).find(function(a) {
          return a.namespaceURI === 'http://www.w3.org/1999/xhtml' && a.getAttribute('name') === name;
        });
      if (target) return target;
    }
    const slug = logic.cleanId(names[names.length - 1]);
    return slug === '' ? undefined : elementWithId(slug);
  };
  const define = function(name, value) {
    Object.defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  };
  define('corvelPage', page);
  // Renders the payload as it then stands.
  define('loadData', function() {
    payloadText = null;
    render();
  });
  // The payload and the content element are parsed already: the document is rendered now, and its
  // headings and links go to the host before the rest of the page has loaded. The code is coloured
  // once the highlighter has loaded.
  completeDue = true;
  // The moments of the first render, for the program's start-up timeline; a page without the
  // timing interface renders all the same.
  const mark = function(name) {
    if (typeof performance.mark === 'function') performance.mark(name);
  };
  mark('corvel-first-render');
  render();
  mark('corvel-first-render-end');
  reportHeadings();
  page.captureLinks();
  reportComplete();
  document.addEventListener('DOMContentLoaded', function() {
    librariesReady = true;
    colourSoon();
    whenLibraries.splice(0).forEach(page.settled);
  });
  // The component library hooks the document's clicks and key presses and releases as it loads,
  // and at each one looks through the whole page for its markup (componentMarkup), once per
  // component, before the event goes on: on a whole 5 MB document a key waited 150-250 ms for it,
  // a click longer. Its hooks are kept whole, but skip that look while no text of the page has
  // held any such markup, when it could find nothing to act on. The hooks it makes later (a
  // dialog it opens) are its own: the document is itself again once the page's scripts have run.
  const gated = new Set(['click', 'keydown', 'keyup']);
  const addListener = EventTarget.prototype.addEventListener;
  Object.defineProperty(document, 'addEventListener', {
    configurable: true,
    writable: true,
    value: function(type, listener, options) {
      if (!gated.has(type) || typeof listener !== 'function') return addListener.call(this, type, listener, options);
      return addListener.call(this, type, function(event) {
        if (componentMarkupSeen) return listener.call(this, event);
      }, options);
    },
  });
  addListener.call(document, 'DOMContentLoaded', function() { delete document.addEventListener; });
})();
