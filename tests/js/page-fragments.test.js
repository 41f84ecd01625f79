'use strict';
// Where the page scrolls for a link's fragment, and for a heading of the explorer found by its
// place: a fragment finds what a browser's finds, whatever the letter case of the ids or anchors
// the writer placed, and a heading written wholly in other scripts, which has no id, is reached all
// the same.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');

// The element the page scrolled to, or null, after each call.
const scrolledBy = (page, call) => {
  const scrolled = [];
  page.window.Element.prototype.scrollIntoView = function() { scrolled.push(this); };
  call();
  assert.ok(scrolled.length <= 1);
  return scrolled.length ? scrolled[0] : null;
};
const describe = (element) => {
  if (!element) return 'nothing';
  const attributes = ['id', 'name'].filter((name) => element.hasAttribute(name))
    .map((name) => name + '=' + element.getAttribute(name));
  return element.nodeName.toLowerCase() + (attributes.length ? '[' + attributes.join(',') + ']' : '') +
    (/^H\d$/.test(element.nodeName) ? ':' + element.firstChild.nodeValue.trim() : '');
};

const document = [
  '# Hello World', '',
  'See [1](#temporaries) and [the tree](#module_symbol-tree_SymbolTree).', '',
  '<a name="dup"></a>', '',
  '## Intro', '',
  '<a name="Intro"></a>', '',
  '<div id="module_symbol-tree_SymbolTree">tree</div>', '',
  '<div id="dup">id</div>', '',
  'Text <a name="temporaries"></a> here.', '',
  '<span id="Café">café</span> <span id="a%20b">encoded</span> <span id="a b">plain</span>', '',
  '<a name="Ünïcode name"></a>', '',
  '<svg><a name="in-svg"></a></svg>', '',
  '## Part Two', '',
].join('\n');

test('a fragment finds the exact id, then the anchor of that name, then the heading of its slug', () => {
  const { window, page, errors } = openPage(document);
  const cases = [
    ['temporaries', 'a[name=temporaries]'],
    ['module_symbol-tree_SymbolTree', 'div[id=module_symbol-tree_SymbolTree]'],
    ['module_symbol-tree_symboltree', 'nothing'],
    ['dup', 'div[id=dup]'],
    ['Intro', 'a[name=Intro]'],
    ['intro', 'h2[id=intro]:Intro'],
    ['Hello World', 'h1[id=hello-world]:Hello World'],
    ['Hello%20World', 'h1[id=hello-world]:Hello World'],
    ['hello-world', 'h1[id=hello-world]:Hello World'],
    ['PART-two', 'h2[id=part-two]:Part Two'],
    ['Café', 'span[id=Café]'],
    ['Caf%C3%A9', 'span[id=Café]'],
    ['caf%c3%a9', 'nothing'],
    ['a%20b', 'span[id=a%20b]'],
    ['a b', 'span[id=a%20b]'],
    ['%C3%9Cn%C3%AFcode%20name', 'a[name=Ünïcode name]'],
    ['Ünïcode name', 'a[name=Ünïcode name]'],
    ['in-svg', 'nothing'],
    ['%E0%A4', 'nothing'],
    ['', 'nothing'],
    ['nowhere', 'nothing'],
  ];
  const wrong = [];
  for (const [fragment, expected] of cases) {
    const found = describe(scrolledBy({ window }, () => page.scrollToFragment(fragment)));
    if (found !== expected) wrong.push({ fragment, expected, found });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(errors, []);
  window.close();
});

test('a heading is reached by its place among those reported, whether or not it has an id', () => {
  const text = '# 日本語の見出し\n\nText.\n\n## Русский заголовок\n\n### Ελληνικά\n\n## ???\n\n## 中文 and Latin\n\n' +
    '# 한국어\n\n<h2>raw</h2>\n';
  const { window, page, calls, errors } = openPage(text);
  const reported = JSON.parse(calls.filter((call) => call[0] === 'headings').pop()[1]);
  const flat = [];
  const walk = (nodes) => nodes.forEach((node) => { flat.push(node); walk(node.children); });
  walk(reported);
  assert.deepStrictEqual(flat.map((node) => [node.id, node.text]), [
    ['', '日本語の見出し'], ['', 'Русский заголовок'], ['', 'Ελληνικά'], ['', '???'], ['and-latin', '中文 and Latin'],
    ['', '한국어'], ['', 'raw'],
  ]);
  flat.forEach((node, index) => {
    const target = scrolledBy({ window }, () => page.scrollToHeading(index));
    assert.ok(target && target.textContent.includes(node.text), index + ': ' + describe(target));
  });
  assert.strictEqual(scrolledBy({ window }, () => page.scrollToHeading(flat.length)), null);
  assert.deepStrictEqual(errors, []);
  window.close();
});

// A heading the writer gave an id of its own in raw HTML (capitals, dots, letters of other scripts,
// one another element or heading has too) is reached from its row, by the id and the row's place,
// as is a heading of the page's own id and one without an id. ScrollTo with an id finds the exact
// id first and then the heading of the id's slug.
test('a row reaches its heading whatever id the writer gave it', () => {
  const text = [
    '<div id="clash">an element first</div>', '',
    '<h2 id="Setup">Setup</h2>', '',
    '<h2 id="step.2">Step</h2>', '',
    '<h2 id="plain">Plain</h2>', '',
    '<h2 id="dup">Dup one</h2>', '',
    '<h2 id="dup">Dup two</h2>', '',
    '## Twin', '',
    '## Twin', '',
    '<h2 id="Ünïcode">Ünïcode</h2>', '',
    '## Ελληνικά', '',
    '<h2 id="clash">Clash</h2>', '',
  ].join('\n');
  const { window, page, calls, errors } = openPage(text);
  const reported = JSON.parse(calls.filter((call) => call[0] === 'headings').pop()[1]);
  assert.deepStrictEqual(reported.map((node) => [node.id, node.text]), [
    ['Setup', 'Setup'], ['step.2', 'Step'], ['plain', 'Plain'], ['dup', 'Dup one'], ['dup', 'Dup two'],
    ['twin', 'Twin'], ['twin-1', 'Twin'], ['Ünïcode', 'Ünïcode'], ['', 'Ελληνικά'], ['clash', 'Clash'],
  ]);
  const headings = Array.from(window.document.querySelectorAll('#content h2'));
  const wrong = [];
  reported.forEach((node, index) => {
    const target = scrolledBy({ window }, () => page.scrollToHeading(index, node.id));
    if (target !== headings[index]) wrong.push({ index, id: node.id, found: describe(target) });
  });
  // Without its place (a row that has none), or with a place the text no longer has, the id finds
  // the element a link to it finds.
  const byId = [
    ['Setup', 'h2[id=Setup]:Setup'], ['step.2', 'h2[id=step.2]:Step'], ['twin-1', 'h2[id=twin-1]:Twin'],
    ['Ünïcode', 'h2[id=Ünïcode]:Ünïcode'], ['dup', 'h2[id=dup]:Dup one'], ['clash', 'div[id=clash]'],
    ['nowhere', 'nothing'],
  ];
  for (const [id, expected] of byId) {
    for (const index of [-1, 99]) {
      const found = describe(scrolledBy({ window }, () => page.scrollToHeading(index, id)));
      if (found !== expected) wrong.push({ index, id, expected, found });
    }
  }
  // ScrollTo with an anchor: the exact id first, then the heading of its slug.
  const anchors = [
    ['Setup', 'h2[id=Setup]:Setup'], ['step.2', 'h2[id=step.2]:Step'], ['plain', 'h2[id=plain]:Plain'],
    ['Ünïcode', 'h2[id=Ünïcode]:Ünïcode'], ['Twin', 'h2[id=twin]:Twin'], ['twin-1', 'h2[id=twin-1]:Twin'],
    ['setup', 'nothing'], ['', 'nothing'],
  ];
  for (const [id, expected] of anchors) {
    const found = describe(scrolledBy({ window }, () => page.scrollToAnchor(id)));
    if (found !== expected) wrong.push({ anchor: id, expected, found });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(errors, []);
  window.close();
});
