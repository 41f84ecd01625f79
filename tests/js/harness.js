'use strict';
// The rendered page's scripts in Node: the libraries and the page's own scripts from the places the
// program reads them (web/node_modules, resources/page), run as the page runs them.
//
//   loadMarked()       the marked library the page inlines, as a fresh copy
//   loadBlocks(marked) the page's logic that needs no layout (blocks.js), bound to that marked
//   pageInTurn()       a function giving a page for each use, opened anew every few uses
//   openPage(text, { beforeParse, afterPage })
//                      a document tree (jsdom) holding the page's content and payload elements and
//                      running its scripts as script elements, in the page's order; gives the
//                      window, its corvelPage and the calls the page made to the host (a
//                      "complete" call with the content's text as it stood, last); beforeParse
//                      (optional) is given the window once the host's side is in it, before the
//                      page is read; afterPage (optional) is a script's text run after the page's
//                      own, where the page's libraries follow them
//   referenceHtml(window, text)
//                      what marked itself (a fresh instance, no page extensions) gives for the
//                      text, through the page's sanitiser with the page's settings
//   sortedAttributes(window, html)
//                      the HTML with each element's attributes in name order
//   markupOf(box)      the markup of the nodes under box as the HTML parser reads them back
//   normalized(window, html)
//                      the HTML without what the page adds around marked's (heading classes, ids
//                      and anchors; table wrappers and classes)
//   shownNodes(window) the nodes the page shows, out of the containers it groups them in, in a box
//   exportedBody(window, html, doctype)
//                      the nodes of the body of the HTML file the program exports for the page's
//                      HTML, as a browser reads it, in a box; read as a standards-mode document
//                      when doctype is true
const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const root = path.resolve(__dirname, '..', '..');
const web = path.join(root, 'web', 'node_modules');
const webRequire = createRequire(path.join(root, 'web', 'package.json'));

const read = (file) => fs.readFileSync(file, 'utf8');
const texts = {
  purify: read(path.join(web, 'dompurify', 'dist', 'purify.min.js')),
  marked: read(path.join(web, 'marked', 'lib', 'marked.umd.js')),
  styleText: read(path.join(root, 'resources', 'page', 'style-text.js')),
  blocks: read(path.join(root, 'resources', 'page', 'blocks.js')),
  render: read(path.join(root, 'resources', 'page', 'render.js')),
};

// The library's package says "type": "module", so its UMD file is run as the page runs it, as a
// script, with a module object of its own to fill in.
const loadMarked = () => {
  const module = { exports: {} };
  new Function('module', 'exports', texts.marked)(module, module.exports);
  return module.exports;
};

const loadBlocks = (marked) => require(path.join(root, 'resources', 'page', 'blocks.js'))(marked);

// "<" in a script's text cannot end the element early once written "<\/": as the program writes
// every inlined script.
const scriptElement = (text) => '<script>' + text.replace(/<\/(script)/gi, '<\\/$1') + '</script>';

let JSDOM = null, VirtualConsole = null;
const openPage = (markdown = '', options = {}) => {
  if (!JSDOM) ({ JSDOM, VirtualConsole } = webRequire('jsdom'));
  const calls = [];
  const escaped = markdown.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  // Without a doctype, as the program writes its page.
  const html = '<html><head><meta charset="utf-8"></head><body>' +
    '<div id="content" class="markdown-body"></div>' +
    '<div id="raw-markdown-payload" style="display:none !important;">' + escaped + '</div>' +
    scriptElement(texts.purify) + scriptElement(texts.marked) + scriptElement(texts.styleText) + scriptElement(texts.blocks) +
    scriptElement(texts.render) + (options.afterPage ? scriptElement(options.afterPage) : '') + '</body></html>';
  const errors = [];
  const result = { window: null, page: null, calls, errors, close: null };
  // What the page writes to its console stays out of the test's output; its errors are kept.
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('error', (...args) => result.errors.push(args.join(' ')));
  // The tree's own complaints about style sheets it cannot read (a document's <style>) are not the
  // page's.
  virtualConsole.on('jsdomError', (error) => {
    if (!/parse CSS/.test(error.message)) result.errors.push(String(error.stack || error));
  });
  const dom = new JSDOM(html, {
    virtualConsole,
    runScripts: 'dangerously',
    pretendToBeVisual: true,
    beforeParse(window) {
      // The host's side of the page: calls are kept; the highlighter is not loaded, so code stays
      // as rendered; the engine's observer of the viewport sees nothing come near it.
      // A report that the text is whole keeps what the page then held.
      window.executeInCorvel = (...args) => {
        if (args[0] === 'complete') args.push(window.document.getElementById('content').textContent);
        calls.push(args);
      };
      window.executeInCorvelSync = (...args) => { calls.push(args); return ''; };
      window.hljs = { getLanguage: () => true, highlightElement: () => {}, listLanguages: () => [], configure: () => {} };
      window.IntersectionObserver = class { observe() {} unobserve() {} disconnect() {} };
      window.scrollTo = () => {};
      window.addEventListener('error', (event) => result.errors.push(String(event.error || event.message)));
      if (options.beforeParse) options.beforeParse(window);
    },
  });
  const window = dom.window;
  return Object.assign(result, { window, page: window.corvelPage, close: () => window.close() });
};

// A page for one use after another, opened anew after every few: each document the page parses
// (the sanitiser's, the parser's) has the tree's selector engine add listeners to the window, which
// then slow every later one down. Errors of every page opened are kept together.
const pageInTurn = (uses = 40) => {
  let current = null, used = 0;
  const errors = [];
  const next = () => {
    if (!current || used === uses) {
      if (current) current.close();
      current = openPage();
      current.errors = errors;
      used = 0;
    }
    used++;
    return current;
  };
  next.errors = errors;
  return next;
};

const pageClasses = {
  TABLE: ['table', 'table-striped', 'table-hover', 'table-bordered'],
  TH: ['text-center', 'text-end', 'text-start'],
  TD: ['text-center', 'text-end', 'text-start'],
};

// The markup of the nodes under box as the HTML parser reads them back: a line break that starts the
// text of a "pre", "textarea" or "listing" is written twice, since the parser drops the first (the
// tree's serialiser writes it once).
const markupOf = (box) => {
  const doubled = Array.from(box.querySelectorAll('pre, textarea, listing'), (element) => element.firstChild)
    .filter((first) => first && first.nodeType === 3 && first.data.startsWith('\n'));
  doubled.forEach((text) => text.insertData(0, '\n'));
  const html = box.innerHTML;
  doubled.forEach((text) => text.deleteData(0, 1));
  return html;
};

const normalized = (window, html) => {
  const box = window.document.createElement('div');
  box.innerHTML = html;
  box.querySelectorAll('.heading-node').forEach((heading) => {
    heading.querySelectorAll('a.header-anchor').forEach((anchor) => anchor.remove());
    heading.removeAttribute('class');
    heading.removeAttribute('id');
    heading.normalize();
    const first = heading.firstChild, last = heading.lastChild;
    if (first && first.nodeType === 3) first.nodeValue = first.nodeValue.replace(/^\n {2}/, '');
    if (last && last.nodeType === 3) last.nodeValue = last.nodeValue.replace(/\n {2}\n$/, '');
  });
  box.querySelectorAll('div.table-responsive').forEach((wrapper) => wrapper.replaceWith(...wrapper.childNodes));
  box.querySelectorAll('table, th, td').forEach((element) => {
    element.classList.remove(...pageClasses[element.nodeName]);
    if (element.getAttribute('class') === '') element.removeAttribute('class');
  });
  return markupOf(box);
};

// The HTML with every element's attributes in name order: an edit that keeps an element gives it
// the new attributes in the order it had them, which means nothing.
const sortedAttributes = (window, html) => {
  const box = window.document.createElement('div');
  box.innerHTML = html;
  box.querySelectorAll('*').forEach((element) => {
    const attributes = Array.from(element.attributes, (a) => [a.name, a.value]).sort((a, b) => (a[0] < b[0] ? -1 : 1));
    attributes.forEach(([name]) => element.removeAttribute(name));
    attributes.forEach(([name, value]) => element.setAttribute(name, value));
  });
  return markupOf(box);
};

// The sanitiser parses what it is given as a whole document: the page gives it the HTML in a document
// in standards mode whose body is open already, and so does this.
const referenceHtml = (window, text, allowedUris) => {
  const marked = new window.marked.Marked();
  const html = marked.parse(text.replace(/\r\n?/g, '\n').replace(/\0/g, ''));
  const fragment = window.DOMPurify.sanitize('<!DOCTYPE html><body>' + html,
                                             { ALLOWED_URI_REGEXP: allowedUris, RETURN_DOM_FRAGMENT: true });
  const box = window.document.createElement('div');
  box.appendChild(fragment);
  return markupOf(box);
};

// The nodes the page shows, out of the containers it groups them in.
const shownNodes = (window) => {
  const content = window.document.getElementById('content');
  const box = window.document.createElement('div');
  const grouped = content.classList.contains('grouped');
  for (const child of Array.from(content.childNodes)) {
    for (const node of grouped ? Array.from(child.childNodes) : [child]) box.appendChild(node.cloneNode(true));
  }
  return box;
};

// The file's text as the program writes it (MarkdownFile::HTMLFileText).
const exportedBody = (window, html, doctype = false) => {
  const body = new window.DOMParser().parseFromString((doctype ? '<!DOCTYPE html>' : '') + '<meta charset="utf-8">\n<body>' + html,
                                                      'text/html').body;
  const box = window.document.createElement('div');
  box.append(...body.childNodes);
  return box;
};

// The one change that turns a text into another: the offset, how many characters go, what comes.
const changeBetween = (before, after) => {
  let at = 0;
  while (at < before.length && at < after.length && before[at] === after[at]) at++;
  let end = 0;
  while (end < before.length - at && end < after.length - at &&
         before[before.length - 1 - end] === after[after.length - 1 - end]) end++;
  return { at, removed: before.length - at - end, inserted: after.slice(at, after.length - end) };
};

module.exports = { root, loadMarked, loadBlocks, openPage, pageInTurn, referenceHtml, markupOf, normalized, sortedAttributes,
                   changeBetween, shownNodes, exportedBody };
