'use strict';
// Style text that a document carries into the rendered page and its HTML export (a style attribute,
// a style element, an SVG presentation attribute), read as the engine reads it: what hides an
// address, an import or a font from a reader that looks at the characters (a comment's "/*" inside
// a string, an escape, a string left open) is refused whole, and style that fetches nothing from
// elsewhere shows as written. The reading itself follows the tokens of the CSS syntax, compared
// with an independent tokenizer.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { pathToFileURL } = require('url');
const { createRequire } = require('module');
const { root, loadMarked, loadBlocks, openPage } = require('./harness');
const styleText = require('../../resources/page/style-text.js');

const blocks = loadBlocks(loadMarked());

// Style attributes that fetch from another machine or from the disk, or spell something the rule
// cannot read: each is dropped from its element.
const hostileAttributes = [
  ['a comment opened and closed inside strings', "background:url('a/*'),url(//evil.example/s),url('*/b')"],
  ['the same in custom properties', "--a:'/*';background:url(file:///etc/hostname);--b:'*/'"],
  ['an escape between strings that hold a comment', "content:'/*'; background-image: u\\72l(//evil.example/e); x:'*/'"],
  ['a comment inside double quotes', 'content:"/*";background:url(//evil.example/d);x:"*/"'],
  ['an escaped quote inside a string', "content:'a\\'/*';background:url(//evil.example/q);x:'*/'"],
  ['a comment opened inside a string and never closed', "content:'/*';background:url(//evil.example/o)"],
  ['a string left open at the end', "background:url('//evil.example/open"],
  ['an address left open at the end', 'background:url(//evil.example/open'],
  ['upper-case url', 'background:URL(//evil.example/u)'],
  ['url with blanks and line breaks around the address', 'background:url(\n  //evil.example/n \t\n)'],
  ['url with a string after blanks', 'background:url(  "//evil.example/w" )'],
  ['a host with backslashes in a string', "background:url('\\\\\\\\evil.example\\\\x.png')"],
  ['a comment between url and its parenthesis', "background:url/**/('//evil.example/k')"],
  ['an escape in a function name', 'background:\\75 rl(//evil.example/e)'],
  ['an escape inside an address', 'background:url(/\\2f evil.example/e)'],
  ['an escape inside a string', "background:image-set('\\2f\\2f evil.example/e' 1x)"],
  ['a custom property holding url()', '--x:url(//evil.example/c);background:var(--x)'],
  ['a custom property holding an address var() puts into a function', "--a:'//evil.example/v';background-image:image-set(var(--a) 1x)"],
  ['image-set with a string', "background-image:image-set('//evil.example/i' 1x)"],
  ['the prefixed image-set', 'background-image:-webkit-image-set(url(file:///etc/hostname) 1x, "//evil.example/j" 2x)'],
  ['src() with a string', "background-image:src('//evil.example/r')"],
  ['an address the engine gives up on', 'background:url(//evil.example/b c)'],
  ['a scheme the page refuses', 'cursor:url(smb://evil.example/c), auto'],
];
// Style elements that import, load a font or fetch from elsewhere: each is emptied.
const hostileSheets = [
  ['an import behind a comment opened inside a string', '@charset "/*"; @import url(//evil.example/t); .z{content:"*/"}'],
  ['a font behind a comment opened inside a string', '@charset "/*"; @font-face{src:url(//evil.example/f.woff)} .z{content:"*/"}'],
  ['an import in upper case', "@IMPORT 'sheet.css';"],
  ['an import spelt with an escape', '@\\69mport url(sheet.css);'],
  ['a font from beside the document', '@font-face{font-family:"F";src:url(f.woff)}'],
  ['a rule behind a comment that is never closed', '.a{content:"/*"} .b{background:url(file:///etc/hostname)}'],
];

// Style that fetches nothing from elsewhere: it shows, written as it was.
const harmlessAttributes = [
  ['colours and sizes', 'color: red; background-color: #fff; margin: 0 1em; border: 1px solid rgb(1, 2, 3)'],
  ['fonts by name', 'font-family: "Helvetica Neue", Arial, sans-serif; font-weight: 600'],
  ['custom properties with plain values', '--accent: #c00; --gap: 4px; color: var(--accent); padding: calc(var(--gap) * 2)'],
  ['a picture held in the document', 'background: url(data:image/png;base64,AAAA)'],
  ['a picture beside the document', "background-image: url('local.png')"],
  ['a picture in a folder, quoted with blanks', 'background-image: url( "pictures/a b.png" )'],
  ['a web picture', 'background: url(https://example.com/p.png) no-repeat'],
  ['picture sets beside the document', 'background-image: -webkit-image-set(url(a.png) 1x, url(b.png) 2x)'],
  ['text that looks like a comment or an import', 'content: "/* not a comment */"; quotes: "@import" "x"'],
  ['a comment', 'color: red /* brand colour */; /* url(//evil.example/x) */ margin: 0'],
];
const harmlessSheets = [
  ['rules and media', '.note { color: #333 } @media print { .note { color: black } }'],
  ['text that names an import', '.note::before { content: "@import"; color: green }'],
  ['pictures beside the document and held in it', '.a { background: url(a.png) } .b { background: url("data:image/svg+xml,%3Csvg%3E") }'],
];

const content = (window) => window.document.getElementById('content');
const attribute = (value) => value.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
// What of the page's export is style: every style attribute and style element's text.
const styleIn = (window, html) => {
  const box = window.document.createElement('div');
  box.innerHTML = html;
  return Array.from(box.querySelectorAll('[style], style'),
                    (element) => (element.localName === 'style' ? element.textContent : element.getAttribute('style')));
};

test('style that hides an address, an import, a font or an escape from a reader of its characters is refused whole', () => {
  const judged = hostileAttributes.concat(hostileSheets).filter(([, text]) => blocks.styleAllowed(text));
  assert.deepStrictEqual(judged.map(([name]) => name), []);

  // In the page and its export: the attribute is gone, the element empty.
  const { window, page, errors, close } = openPage();
  const markup = hostileAttributes.map(([, style], i) => '<p class="case-' + i + '" style="' + attribute(style) + '">s' + i + '</p>')
    .concat(hostileSheets.map(([, sheet], i) => '<p>x</p><style class="sheet-' + i + '">' + sheet + '</style>'));
  page.load(markup.join('\n\n') + '\n');
  const wrong = [];
  hostileAttributes.forEach(([name], i) => {
    const element = content(window).querySelector('.case-' + i);
    if (!element || element.hasAttribute('style')) wrong.push(name);
  });
  hostileSheets.forEach(([name], i) => {
    const element = content(window).querySelector('.sheet-' + i);
    if (element && element.textContent !== '') wrong.push(name);
  });
  assert.deepStrictEqual(wrong, []);
  const exported = styleIn(window, page.html()).filter((style) => !/^contain-intrinsic-size/.test(style) && style !== '');
  assert.deepStrictEqual(exported, []);
  assert.deepStrictEqual(errors, []);
  close();
});

test('an SVG style element holding elements is emptied: the engine reads its own text alone', () => {
  const { window, page, close } = openPage();
  page.load("<svg><style><g>'</g>@import url(//evil.example/g);<g>'</g></style></svg>\n\n" +
            '<svg><style><g></g>rect { fill: red }</style></svg>\n\n<svg><style>rect { fill: blue }</style></svg>\n');
  const sheets = Array.from(content(window).querySelectorAll('style'), (element) => element.innerHTML);
  assert.deepStrictEqual(sheets, ['', '', 'rect { fill: blue }']);
  close();
});

test('style that fetches nothing from elsewhere shows as written, in the page and its export', () => {
  const judged = harmlessAttributes.concat(harmlessSheets).filter(([, text]) => !blocks.styleAllowed(text));
  assert.deepStrictEqual(judged.map(([name]) => name), []);

  const { window, page, errors, close } = openPage();
  const markup = harmlessAttributes.map(([, style], i) => '<p class="case-' + i + '" style="' + attribute(style) + '">s' + i + '</p>')
    .concat(harmlessSheets.map(([, sheet], i) => '<p>x</p><style class="sheet-' + i + '">' + sheet + '</style>'))
    .concat(['<svg><rect fill="url(#shade)" mask="url(\'m.svg#a\')" width="1" height="1"/></svg>']);
  page.load(markup.join('\n\n') + '\n');
  const lost = [];
  harmlessAttributes.forEach(([name, style], i) => {
    const element = content(window).querySelector('.case-' + i);
    if (!element || element.getAttribute('style') !== style) lost.push(name);
  });
  harmlessSheets.forEach(([name, sheet], i) => {
    const element = content(window).querySelector('.sheet-' + i);
    if (!element || element.textContent !== sheet) lost.push(name);
  });
  const rect = content(window).querySelector('rect');
  if (!rect || rect.getAttribute('fill') !== 'url(#shade)' || rect.getAttribute('mask') !== "url('m.svg#a')") lost.push('SVG shapes');
  assert.deepStrictEqual(lost, []);
  const exported = styleIn(window, page.html());
  for (const [name, text] of harmlessAttributes.concat(harmlessSheets)) assert.ok(exported.includes(text), name);
  assert.deepStrictEqual(errors, []);
  close();
});

// An independent tokenizer of the CSS syntax (the document tree's own, a development dependency):
// the same tokens, values and places for texts made of the pieces where readers go wrong.
test('style text is split into the tokens of the CSS syntax', async () => {
  const webRequire = createRequire(path.join(root, 'web', 'package.json'));
  const { tokenize } = await import(pathToFileURL(webRequire.resolve('@csstools/css-tokenizer')).href);
  const pieces = ['url(', 'URL(', 'u\\72l(', 'image-set(', ' ', '\n', '\t', '"', "'", '\\', '\\\n', '/*', '*/', '/', '*', '(', ')',
    '{', '}', '[', ']', ',', ';', ':', '@', '@import', '#', '-', '--', '-->', '<!--', '+', '.', '1', 'e', 'E', '5', '%', 'a', 'x',
    'px', '\\41', '\\ffffff', '\\0', '\\d800', '\u00e9', '\u{1F600}', '!', '\u0001', '\u007f'];
  // Comments, bad tokens and numbers are compared by their kind and place alone; the others by
  // their value too, the dimensions by their text. White space by its kind alone: where the blanks
  // after "url(" and before a string start, readers differ (the engine drops them), not where they
  // end.
  const byValue = new Set(['string', 'url', 'ident', 'function', 'at-keyword', 'hash', 'delim']);
  const names = { ':': 'colon', ';': 'semicolon', ',': 'comma' };
  const theirs = (text) => tokenize({ css: text }).filter((token) => token[0] !== 'EOF-token').map((token) => {
    const type = token[0].replace(/-token$/, '');
    const value = type === 'dimension' ? token[1] : byValue.has(type) ? String(token[4].value) : '';
    return type === 'whitespace' ? type : type + ' ' + JSON.stringify(value) + ' @' + token[2];
  });
  const ours = (text) => styleText.tokens(text).map((token) => {
    const type = names[token.type] || token.type;
    const value = type === 'dimension' ? text.slice(token.start, token.end) : byValue.has(type) ? token.value : '';
    return type === 'whitespace' ? type : type + ' ' + JSON.stringify(value) + ' @' + token.start;
  });
  let seed = 7;
  const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  const wrong = [];
  for (let i = 0; i < 30000 && wrong.length < 5; i++) {
    let text = '';
    for (let n = 1 + Math.floor(next() * 12); n > 0; n--) text += pieces[Math.floor(next() * pieces.length)];
    const want = theirs(text).join('\n'), got = ours(text).join('\n');
    if (want !== got) wrong.push({ text, want, got });
  }
  assert.deepStrictEqual(wrong, []);
});
