'use strict';
// The page bounds its own work against hostile text: the inline rules that look ahead have a
// budget for each inline text, and raw HTML that nests too deep is shown as text. Neither may
// touch an ordinary document, however long: the page shows what marked and the sanitiser give.
// Only the block that is truly pathological is shown otherwise, and the blocks around it are
// exact. The page's HTML export reads back as the page shows it.
const test = require('node:test');
const assert = require('node:assert');
const { loadMarked, loadBlocks, openPage, pageInTurn, referenceHtml, normalized, changeBetween, shownNodes, exportedBody } =
  require('./harness');
const { examples, allowedUris } = require('./commonmark');

// The first place two token lists differ (type and source of each token, and of the tokens inside
// it), or null.
const firstDifference = (a, b, where = '') => {
  if (a.length !== b.length) return where + ' ' + a.length + ' tokens, not ' + b.length;
  for (let i = 0; i < a.length; i++) {
    if (a[i].type !== b[i].type || a[i].raw !== b[i].raw || a[i].text !== b[i].text)
      return where + '/' + i + ': ' + JSON.stringify([a[i].type, a[i].raw.slice(0, 80)]) + ' for ' +
        JSON.stringify([b[i].type, b[i].raw.slice(0, 80)]);
    for (const key of ['tokens', 'items']) {
      if (!a[i][key] !== !b[i][key]) return where + '/' + i + ': ' + key;
      const inner = a[i][key] && firstDifference(a[i][key], b[i][key], where + '/' + i);
      if (inner) return inner;
    }
    if (a[i].type === 'table') {
      const cells = (t) => t.header.concat(...t.rows);
      const inner = firstDifference(cells(a[i]).map((c) => ({ type: 'cell', raw: c.text, tokens: c.tokens })),
                                    cells(b[i]).map((c) => ({ type: 'cell', raw: c.text, tokens: c.tokens })), where + '/' + i);
      if (inner) return inner;
    }
  }
  return null;
};

// The page's lexer (the library with the page's bounds) and the library alone.
const pageLexer = () => {
  const marked = loadMarked();
  loadBlocks(marked).register();
  return (text) => marked.lexer(text);
};
const plainLexer = () => {
  const marked = new (loadMarked().Marked)();
  return (text) => marked.lexer(text);
};

// Blocks that ordinary documents are made of, each with the inline constructs the bounds look at:
// emphasis, links, code spans, raw tags, and the stray "*", "[", "<" and "`" of prose.
const ordinaryBlocks = [
  (i) => 'Paragraph ' + i + ' starts with *emphasis* and goes on\nwith **strong words**, a `code span` and\n' +
    'a [link](https://example.com/' + i + ') to somewhere,\nthen ends here.\n',
  (i) => '## Section ' + i + ' with `code` and *stress*\n',
  (i) => '- item ' + i + ' with a [link][ref]\n- [ ] task with <kbd>Ctrl</kbd>+<kbd>C</kbd>\n  - nested *item* and 2 * 3 = 6\n',
  (i) => '| name | value |\n|---|--:|\n| *a' + i + '* | `b` |\n| [c](https://example.com/c "t") | a < b and b > a |\n',
  (i) => '> Quoted text with a footnote marker [1], a stray * star and\n> a stray [bracket and `unclosed code.\n',
  (i) => '```js\nconst a' + i + ' = b * c; // [not](a link)\n```\n',
  (i) => 'Mail someone@example.com or see https://example.com/' + i + ' and www.example.com; ~~gone~~ and_snake_case_words.\n',
  (i) => '<details><summary>More ' + i + '</summary>\n\nInside *details*.\n\n</details>\n',
];
const ordinaryDocument = (size) => {
  let text = '[ref]: https://example.com/ref\n\n';
  for (let i = 0; text.length < size; i++) text += ordinaryBlocks[i % ordinaryBlocks.length](i) + '\n';
  return text;
};
// Prose hard-wrapped into one paragraph of many lines.
const wrappedParagraph = (lines) => {
  let text = '';
  for (let i = 0; i < lines; i++) text += 'Line ' + i + ' has *some* text and a [link](https://example.com/' + i + ') in it.\n';
  return text;
};

test('ordinary documents of any size and long wrapped paragraphs are lexed as the library lexes them', () => {
  const cases = [
    { name: 'blocks of every kind, 3 MB', text: ordinaryDocument(3 * 1024 * 1024) },
    { name: 'a wrapped paragraph of 3,000 lines', text: wrappedParagraph(3000) },
    { name: 'a wrapped paragraph of 30,000 lines', text: wrappedParagraph(30000) },
    { name: 'a cell of 170 KB', text: '| a |\n|---|\n| ' + wrappedParagraph(2400).replace(/\n/g, ' ') + ' |\n' },
    { name: 'a heading of 170 KB', text: '# ' + wrappedParagraph(2400).replace(/\n/g, ' ') + '\n' },
  ];
  const page = pageLexer(), plain = plainLexer();
  const wrong = [];
  for (const { name, text } of cases) {
    const difference = firstDifference(page(text), plain(text));
    if (difference) wrong.push({ name, difference });
  }
  assert.deepStrictEqual(wrong, []);
});

// What the sanitiser gives for marked's HTML of the text, and what the page shows, both as the
// parser reads them.
const shownAndWanted = (opened, text) => {
  opened.page.load(text);
  return { shown: normalized(opened.window, opened.page.html()),
           wanted: normalized(opened.window, referenceHtml(opened.window, text, allowedUris)) };
};

test('long wrapped paragraphs and documents of many unclosed anchors show what marked and the sanitiser give', () => {
  const anchors = (count) => {
    let text = '# Converted\n\n';
    for (let i = 0; i < count; i++) {
      text += '<a name="s' + i + '">\n\nSection ' + i + ': press <kbd>Enter</kbd>, then <b>wait</b>' +
        (i % 10 === 0 ? ' and <a href="#s0">go back</a>' : '') + '.\n\n';
    }
    return text + 'The end with <kbd>Esc</kbd>.\n';
  };
  const cases = [
    { name: 'a paragraph of 300 wrapped lines', text: '# Notes\n\n' + wrappedParagraph(300) + '\nAfter *it*.\n' },
    { name: 'a paragraph of 3,000 wrapped lines', text: wrappedParagraph(3000) },
    { name: '150 anchors never closed', text: anchors(150) },
    { name: '1,500 anchors never closed', text: anchors(1500) },
    { name: 'anchors, buttons and headings that close their own kind', text:
      ('<button>b\n\n<nobr>n\n\n<h3>h\n\n').repeat(200) + '<kbd>k</kbd> *end*\n' },
  ];
  const pages = pageInTurn(2);
  const wrong = [];
  for (const { name, text } of cases) {
    const { shown, wanted } = shownAndWanted(pages(), text);
    if (shown !== wanted) wrong.push({ name, shown: shown.slice(-400), wanted: wanted.slice(-400) });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});

// Ordinary blocks before and after one that is hostile: the page shows the ones around exactly as
// marked and the sanitiser give them alone, and the hostile block in the tree it makes of it.
test('only the block that is truly pathological is shown otherwise', () => {
  const before = ordinaryDocument(4 * 1024), after = '\n' + ordinaryDocument(2 * 1024) + '\nThe last *paragraph*.\n';
  const cases = [
    { name: 'emphasis never closed', block: '*a'.repeat(100000), kept: 'em' },
    { name: 'underscores never closed', block: '_a'.repeat(100000), kept: 'em' },
    { name: 'brackets never closed', block: '['.repeat(200000), kept: 'a' },
    { name: 'code spans of growing length never closed', block: Array.from({ length: 600 }, (_, i) => '`'.repeat(i + 1) + 'x').join(' '), kept: 'code' },
    { name: 'raw HTML nested 200 deep', block: '<div>'.repeat(200) + 'deep' + '</div>'.repeat(200), kept: 'div' },
    { name: 'templates nested 100 deep', block: '<template>'.repeat(100) + 'deep', kept: 'template' },
  ];
  const pages = pageInTurn(1);
  const wrong = [];
  for (const { name, block, kept } of cases) {
    const opened = pages();
    opened.page.load(before + '\n' + block + '\n' + after);
    const shown = normalized(opened.window, opened.page.html());
    const start = normalized(opened.window, referenceHtml(opened.window, before, allowedUris));
    const end = normalized(opened.window, referenceHtml(opened.window, after, allowedUris));
    if (!shown.startsWith(start)) wrong.push({ name, part: 'before' });
    if (!shown.endsWith(end)) wrong.push({ name, part: 'after' });
    // The hostile block's own source is shown, and far fewer of its elements than it asks for.
    const box = opened.window.document.createElement('div');
    box.innerHTML = shown.slice(start.length, shown.length - end.length);
    if (box.querySelectorAll(kept).length > 200) wrong.push({ name, part: 'the block', elements: box.querySelectorAll(kept).length });
    if (box.textContent.length < block.length / 4) wrong.push({ name, part: 'the block', text: box.textContent.length });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});

test('raw HTML nested too deep is shown as text in its own block alone', () => {
  const text = (depth) => '<kbd>first</kbd> *one*\n\n' + '<section>'.repeat(depth) + 'deep' + '</section>'.repeat(depth) +
    '\n\n<b>last</b> <a name="x">anchor</a>\n';
  const { window, page } = openPage();
  const content = window.document.getElementById('content');
  for (const [depth, sections] of [[140, 0], [100, 100], [1400, 0], [128, 128]]) {
    page.load(text(depth));
    assert.strictEqual(content.querySelectorAll('section').length, sections, depth + ' deep');
    assert.strictEqual(content.textContent.includes('<section><section>'), sections === 0, depth + ' deep');
    assert.deepStrictEqual(Array.from(content.querySelectorAll('kbd, b, a[name]'), (e) => e.textContent), ['first', 'last', 'anchor']);
  }
  window.close();
});

// The export read back, as written (without a doctype, as the page) and as a standards-mode
// document would read it, against the nodes the page shows. Text the page holds in pieces reads back
// whole.
const exportDifferences = (window, page) => {
  const shown = shownNodes(window);
  shown.normalize();
  const html = page.html();
  return [false, true].filter((doctype) => {
    const body = exportedBody(window, html, doctype);
    body.normalize();
    return !body.isEqualNode(shown);
  }).map((doctype) => ({ mode: doctype ? 'standards' : 'as written', exported: exportedBody(window, html, doctype).innerHTML,
                         shown: shown.innerHTML }));
};

// Forms the parser reads one way inside a page without a doctype and another in standards mode, and
// forms a fragment and a whole document read otherwise; the content the sanitiser takes an element
// out of.
const parserForms = [
  ['a table inside a paragraph', '<p>A<table><tr><td>B</td></tr></table>C</p>\n'],
  ['a table written inline in a paragraph', 'Some *text* <table><tr><td>x</td></tr></table> and **more**.\n'],
  ['a table inside a link inside a paragraph', '<a href="x">a<table><tr><td><a href="y">b</a></td></tr></table></a>\n'],
  ['a table inside a link inside a div', '<div><a href="x">a<table><tr><td><a href="y">b</a></td></tr></table></a></div>\n'],
  ['a table inside a paragraph inside a cell', '<table><tr><td><p>a<table><tr><td>b</td></tr></table>c</p></td></tr></table>\n'],
  ['a heading holding a table', '# Head <table><tr><td>x</td></tr></table>\n'],
  ['a link inside a link, through an element taken out', '<a href="x">a<object><a href="y">b</a></object>c</a>\n'],
  ['a paragraph inside a paragraph, through an element taken out', '<div><p>a<object><p>b</p></object>c</p></div>\n'],
  ['a table inside a paragraph, through an element taken out', '<div><p>a<object><table><tr><td>b</td></tr></table></object>c</p></div>\n'],
  ['a table inside a marquee inside a paragraph', '<p>A<marquee><table><tr><td>B</td></tr></table></marquee>C</p>\n'],
  ['a rule inside a paragraph', '<p>A<hr>B</p>\n'],
  ['a list inside a paragraph', '<p>A<ul><li>x</li></ul>B</p>\n\nText <ol><li>y</li></ol> after.\n'],
  ['a style sheet first', '<style>p { color: red }</style>\n\nText.\n'],
  ['white space before the first element', '   <div>x</div>\n\nText.\n'],
  ['a frameset first', '<frameset><frame src="x"></frameset>\n\nText.\n'],
  ['a pre starting with a blank line', '<pre>\n\nfirst line after a blank one\n</pre>\n'],
  ['a textarea starting with blank lines', '<textarea>\n\n\n*kept*</textarea>\n'],
  ['a listing inside a div', '<div><listing>\n\nx</listing></div>\n'],
  ['fenced code starting with a blank line', '```\n\ncode\n```\n'],
  ['a form the parser closes one way and its markup another', '<form><math><mtext></form><form>\n'],
  ['a form inside a table inside a form', '<form><table><tr><td><form><input></form></td></tr></table></form>\n'],
  // What a table inside a heading or a list item leaves beside it: the parser puts a heading or an
  // item written inside the table into the outer one, which its markup does not give again.
  ['a heading inside a table inside a heading', '<h1>A<table><h2>B</table>C</h1>\n'],
  ['an item inside a table inside an item', '<ul><li>A<table><li>B</table></ul>\n'],
  ['a heading inside a table inside a Markdown heading', '# A <table><h2>B</table>\n'],
  ['an item inside a table inside a Markdown item', '- A <table><li>B</table>\n'],
  ['a heading after rows inside a table inside a heading', '<h3>A<table><tr><td>x</td></tr><h6>B</table>C</h3>\n\nText.\n'],
  ['an item inside a second table inside an ordered item', '<ol><li>A<table><tr><td>x</td></tr></table><table><li>B</table>C</li></ol>\n'],
  ['an item inside a table inside a numbered Markdown item', '1. A <table><li>B</table>\n2. C\n'],
  ['an item inside a table inside an item of a quote', '> - A <table><li>B</table>\n> - C\n'],
  ['a heading inside a table inside a Markdown heading inside an item', '- ## A <table><h4>B</table>\n'],
  ['a term inside a table inside a term', '<dl><dt>A<table><dd>B</table></dl>\n'],
  ['an item inside a table inside a heading inside an item', '<ul><li><h2>A<table><li>B</table></h2></ul>\n'],
];

test('the HTML export read back is the page, rendered whole and through edits', () => {
  const cases = parserForms.concat(examples.map((example) => ['example ' + example.number, example.text]));
  const pages = pageInTurn(20);
  const wrong = [];
  for (const [name, text] of cases) {
    const { window, page } = pages();
    page.load(text);
    for (const difference of exportDifferences(window, page)) wrong.push(Object.assign({ name, how: 'loaded' }, difference));
  }
  // Put in between two paragraphs by one edit, reached by typing its last character, and edited
  // inside: the blocks the edit changes are rendered alone.
  for (const [name, text] of parserForms) {
    const inside = text.indexOf('>') + 1;
    const edits = [
      { how: 'pasted', before: 'Before.\n\nAfter.\n', after: 'Before.\n\n' + text + '\nAfter.\n' },
      { how: 'typed', before: 'Before.\n\n' + text.slice(0, -2), after: 'Before.\n\n' + text },
      { how: 'edited inside', before: text.slice(0, inside) + 'x' + text.slice(inside), after: text },
    ];
    for (const { how, before, after } of edits) {
      const { window, page } = pages();
      page.load(before);
      const change = changeBetween(before, after);
      assert.ok(page.edit(before.length, change.at, change.removed, change.inserted));
      for (const difference of exportDifferences(window, page)) wrong.push(Object.assign({ name, how }, difference));
    }
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});
