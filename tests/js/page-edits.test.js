'use strict';
// Real documents nobody here wrote (the README files of the web libraries' packages) through the
// rendered page: edited in place, block by block, the page must show what a fresh page of the
// same text shows; a long document rendered in two parts must come out as rendered at once.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { root, openPage, pageInTurn, sortedAttributes, changeBetween } = require('./harness');

const modules = path.join(root, 'web', 'node_modules');
const readmes = () => {
  const found = [];
  const look = (folder) => {
    for (const name of fs.readdirSync(folder).sort()) {
      const file = path.join(folder, name, 'README.md');
      if (name.startsWith('@')) look(path.join(folder, name));
      // The page holds a text with its line ends as "\n" (as the HTML parser leaves them).
      else if (fs.existsSync(file)) found.push({ name, text: fs.readFileSync(file, 'utf8').replace(/\r\n?/g, '\n') });
    }
  };
  look(modules);
  return found;
};

const random = (seed) => () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

// Each document's first 8 KB or so (up to a blank line), so that the test takes seconds.
const start = (text) => {
  const end = text.indexOf('\n\n', 8 * 1024);
  return end < 0 ? text : text.slice(0, end + 1);
};

test('real documents edited in place show what a fresh page of the text shows', () => {
  const documents = readmes().map((d) => ({ name: d.name, text: start(d.text) }));
  assert.ok(documents.length >= 20, documents.length + ' documents');
  const next = random(47);
  const pieces = ['', 'x', ' ', '\n', '\n\n', '# ', '- ', '> ', '```\n', '*', '`', '[', '](x)', '<b>', '|', '\r\n', 'y\r'];
  const edited = pageInTurn(6), fresh = pageInTurn(20);
  const wrong = [];
  for (const document of documents) {
    let text = document.text;
    const { window, page } = edited();
    page.load(text);
    // A chain of edits, compared with a fresh page after the second and the last: a block the page
    // got wrong stays wrong until it is rendered again.
    for (let i = 1; i <= 5; i++) {
      const at = Math.floor(next() * text.length);
      const removed = Math.min(text.length - at, Math.floor(next() * 40));
      const inserted = pieces[Math.floor(next() * pieces.length)];
      assert.ok(page.edit(text.length, at, removed, inserted));
      // The page takes line ends as the HTML parser would ("\r\n" and a lone "\r" each one "\n").
      text = (text.slice(0, at) + inserted + text.slice(at + removed)).replace(/\r\n?/g, '\n');
      // The page's payload holds the text as edited (it takes each edit in place).
      if (window.document.getElementById('raw-markdown-payload').textContent !== text)
        wrong.push({ document: document.name, edit: i, payload: true });
      if (i !== 2 && i !== 5) continue;
      const reference = fresh();
      reference.page.load(text);
      if (sortedAttributes(window, page.html()) !== sortedAttributes(reference.window, reference.page.html()))
        wrong.push({ document: document.name, edit: i, at, removed, inserted });
    }
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
});

test('a long document rendered in two parts comes out as rendered by blocks at once', () => {
  // Past 96 KB the page shows the document's start and its headings first, the rest a moment later.
  const documents = readmes().map((d) => d.text);
  let text = '';
  for (let i = 0; text.length < 200 * 1024; i++) text += documents[i % documents.length] + '\n\n';
  const half = text.lastIndexOf('\n\n# ', text.length / 2) + 1;
  assert.ok(half > 0);

  // Loaded whole: in two parts. Its headings go to the host before the rest is in the page.
  const parts = openPage();
  const before = parts.calls.length;
  parts.page.load(text);
  const headings = parts.calls.slice(before).filter((call) => call[0] === 'headings');
  assert.strictEqual(headings.length, 1);
  const count = (tree) => tree.reduce((n, node) => n + 1 + count(node.children), 0);
  const reported = count(JSON.parse(headings[0][1]));

  // Reached by an edit that adds the second half: the blocks added are rendered with the others.
  const blocks = openPage();
  blocks.page.load(text.slice(0, half));
  assert.ok(blocks.page.edit(half, half, 0, text.slice(half)));

  const html = parts.page.html();
  assert.strictEqual(html, blocks.page.html());
  assert.strictEqual(reported, parts.window.document.querySelectorAll('#content :is(h1, h2, h3, h4, h5, h6)').length);
  assert.deepStrictEqual(parts.errors.concat(blocks.errors), []);
});

test('edits around raw HTML nested near the bound show what a fresh page of the text shows', () => {
  // Raw HTML nested past the bound is shown as text, the whole text's; what an edit leaves of the
  // tokens must come out as a fresh page gives it, on either side of the bound.
  const nested = (depth) => '<div>'.repeat(depth) + 'deep' + '</div>'.repeat(depth);
  const text = (depth, extra = '') =>
    'Intro <b>bold</b>.\n\n' + nested(depth) + '\n\nMiddle <i>it</i>.\n\n' + extra + '<span>x</span> end.\n';
  // Each case: the text loaded, then the texts it is edited into, one after another.
  const cases = [
    { name: 'typing beside HTML nested past the bound', texts: [text(130), text(130).replace('Middle', 'Midle'), text(130).replace('Intro', 'Outro')] },
    { name: 'nesting brought under the bound and back', texts: [text(130), text(100), text(130), text(100)] },
    { name: 'elements left open before nesting under the bound', texts: [text(100), text(100).replace('Intro', '<section>'.repeat(30) + 'Intro'), text(100), text(100).replace('Intro', '<section>'.repeat(28) + 'Intro')] },
    { name: 'templates nested past their bound and back', texts: [text(1).replace('<div>deep', '<div>' + '<template>'.repeat(65) + 'deep' + '</template>'.repeat(65)),
                                                             text(1).replace('<div>deep', '<div>' + '<template>'.repeat(60) + 'deep' + '</template>'.repeat(60)),
                                                             text(1).replace('<div>deep', '<div>' + '<template>'.repeat(65) + 'deep' + '</template>'.repeat(65))] },
    { name: 'typing beside HTML nested under the bound', texts: [text(128), text(128).replace('end', 'the end')] },
  ];
  const edited = pageInTurn(6), fresh = pageInTurn(20);
  const wrong = [];
  for (const c of cases) {
    const { window, page } = edited();
    let shown = c.texts[0];
    page.load(shown);
    for (let i = 1; i < c.texts.length; i++) {
      const next = c.texts[i];
      const { at, removed, inserted } = changeBetween(shown, next);
      assert.ok(page.edit(shown.length, at, removed, inserted));
      shown = next;
      const reference = fresh();
      reference.page.load(shown);
      if (sortedAttributes(window, page.html()) !== sortedAttributes(reference.window, reference.page.html()))
        wrong.push({ name: c.name, edit: i });
    }
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
});

test('a loaded text shows what an update to it shows, every block through the sanitiser', () => {
  // Blocks of every kind, with elements of more than one attribute (a link's title, a heading's
  // anchor, a task's box, a cell's alignment and class), then blocks the sanitiser changes. None is
  // taken for safe by its Markdown: an address is what the HTML parser makes of it.
  const plain = '# Title\n\nSome *text*, `code` and a [link](https://example.com/a "Tip").\n\n' +
    '- [x] done\n- [ ] open\n\n3. three\n\n| a | b |\n| :- | -: |\n| 1 | 2 |\n\n> quote\n\n```js\nlet a = 1;\n```\n';
  const cases = [
    { text: plain, sanitised: [] },
    { text: plain + '\n<div onclick="x()">raw</div>\n\n[bad](javascript&colon;alert(1))\n\n## After\n',
      sanitised: ['onclick', 'javascript'] },
  ];
  for (const { text, sanitised } of cases) {
    const loaded = openPage('x');
    const seen = [];
    const sanitize = loaded.window.DOMPurify.sanitize;
    loaded.window.DOMPurify.sanitize = function(html, ...rest) {
      seen.push(html);
      return sanitize.call(this, html, ...rest);
    };
    loaded.page.load(text);
    const passed = seen.join('');
    ['Title', 'Tip', 'done', 'three', 'align', 'quote', 'let a = 1'].concat(sanitised)
      .forEach((part) => assert.ok(passed.includes(part), part));
    assert.ok(!loaded.page.html().includes('javascript'));
    // A page that reaches the same text by an update shows the same.
    const updated = openPage('x');
    updated.page.update(text);
    assert.strictEqual(loaded.page.html(), updated.page.html());
    assert.deepStrictEqual(loaded.errors.concat(updated.errors), []);
  }
});

test('a loaded text has its code coloured from the top', async () => {
  // The middle block's language name is one no grammar has.
  const text = '```js\none\n```\n\n```a/b\ntwo\n```\n\n' + Array.from({ length: 25 }, (_, i) => '```js\n' + i + '\n```\n').join('\n');
  const { window, page, errors } = openPage('x');
  const coloured = [];
  window.hljs.highlightElement = (code) => { coloured.push(code.textContent.trim()); code.dataset.highlighted = 'yes'; };
  page.load(text);
  while (coloured.length < 27) await new Promise((resolve) => setImmediate(resolve));
  assert.deepStrictEqual(coloured, ['one', 'two'].concat(Array.from({ length: 25 }, (_, i) => String(i))));
  assert.deepStrictEqual(errors, []);
});

// Code written as raw HTML may mark the parts of a syntax with elements of its own: the page shows
// it as written, loaded, updated and edited, and exports it so; every other block is coloured, by
// the highlighter the page loads.
test('code that holds elements of the document keeps them; other code is coloured', async () => {
  const highlighter = fs.readFileSync(path.join(modules, '@highlightjs', 'cdn-assets', 'highlight.min.js'), 'utf8');
  const syntax = 'let <em>PATTERN</em> = <em>EXPRESSION</em>;';
  const text = 'Syntax:\n\n<pre><code>' + syntax + '</code></pre>\n\n```js\nconst x = 1;\n```\n\n' +
    '<pre><code class="language-js">const y = 2;</code></pre>\n\nAfter <pre><code>if <b>COND</b> {}</code></pre>\n';
  const edited = text.replace('PATTERN', 'PATTERNS');
  const cases = [
    { how: 'loaded', start: text },
    { how: 'updated', start: 'Before.\n', update: text },
    { how: 'edited inside the block', start: text, update: edited },
    { how: 'edited elsewhere', start: text, update: text.replace('Syntax', 'The syntax') },
  ];
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
  for (const { how, start, update } of cases) {
    const { window, page, errors } = openPage(start, { beforeParse(window) { window.eval(highlighter); } });
    if (update !== undefined) {
      const change = changeBetween(start, update);
      assert.ok(page.edit(start.length, change.at, change.removed, change.inserted), how);
    }
    let html = null;
    page.settled(() => { html = page.html(); });
    for (let i = 0; i < 100 && html === null; i++) await tick();
    assert.ok(html !== null, how + ': never answered');
    const shown = (update === undefined ? start : update).includes('PATTERNS') ? syntax.replace('PATTERN', 'PATTERNS') : syntax;
    const box = window.document.createElement('div');
    box.innerHTML = html;
    for (const [where, root] of [['page', window.document.getElementById('content')], ['export', box]]) {
      const codes = Array.from(root.querySelectorAll('pre code'));
      assert.strictEqual(codes.length, 4, how + ', ' + where);
      assert.strictEqual(codes[0].innerHTML, shown, how + ', ' + where);
      assert.strictEqual(codes[3].innerHTML, 'if <b>COND</b> {}', how + ', ' + where);
      for (const code of [codes[0], codes[3]]) assert.ok(!code.classList.contains('hljs'), how + ', ' + where);
      for (const code of [codes[1], codes[2]]) {
        assert.ok(code.classList.contains('hljs') && code.querySelector('.hljs-keyword'), how + ', ' + where + ': ' + code.outerHTML);
      }
    }
    assert.deepStrictEqual(errors, [], how);
    window.close();
  }
});
