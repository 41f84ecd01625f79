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
