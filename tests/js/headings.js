'use strict';
// What the tests of the page's heading reports share: how the host follows the reports, as the
// view keeps them, and edits and chains of edits of a page's text.
const assert = require('node:assert');
const { openPage } = require('./harness');

const isReport = (call) => call[0] === 'headings' || call[0] === 'headingsChanged';

// The report that follows the calls from index on: the page sends an update's once it has drawn it.
const reportAfter = async (opened, from) => {
  for (;;) {
    const found = opened.calls.slice(from).find(isReport);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
};

// The tree a list of headings in document order makes: each under the nearest one before it of a
// smaller level.
const treeOf = (list) => {
  const roots = [], stack = [];
  list.forEach((entry) => {
    const node = { level: entry.level, id: entry.id, text: entry.text, children: [] };
    while (stack.length && stack[stack.length - 1].level >= node.level) stack.pop();
    if (stack.length) stack[stack.length - 1].children.push(node); else roots.push(node);
    stack.push(node);
  });
  return roots;
};
const listOf = (tree, list = []) => {
  tree.forEach((node) => { list.push({ level: node.level, id: node.id, text: node.text }); listOf(node.children, list); });
  return list;
};

// What the host holds after the page's reports among the calls from index on, as the view keeps it:
// a whole report replaces the list, a changed stretch that names the list held changes it, and one
// that names another is refused (the host then asks for them whole).
const follow = (held, calls, from = 0) => {
  for (const call of calls.slice(from)) {
    if (call[0] === 'headings' && call[1] !== null) {
      held = { list: listOf(JSON.parse(call[1])), name: call[2], refused: held ? held.refused : 0 };
    } else if (call[0] === 'headingsChanged') {
      const [, base, name, at, removed, added] = call;
      if (!held || base !== held.name || at < 0 || removed < 0 || at + removed > held.list.length) {
        held = { list: held ? held.list : [], name: held ? held.name : '', refused: (held ? held.refused : 0) + 1 };
        continue;
      }
      const list = held.list.slice();
      list.splice(at, removed, ...JSON.parse(added));
      held = { list, name, refused: held.refused };
    }
  }
  return held;
};
const treeHeld = (held) => JSON.stringify(treeOf(held.list));
// The headings a page last reported whole.
const reportedWhole = (opened) => opened.calls.filter((call) => call[0] === 'headings' && call[1] !== null).pop()[1];
// A repeatable series of numbers in [0, 1).
const random = (seed) => () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
// One of the places of before in text, picked by next; -1 when it has none.
const somePlace = (text, before, next) => {
  const places = [];
  for (let at = text.indexOf(before); at >= 0; at = text.indexOf(before, at + 1)) places.push(at);
  return places.length ? places[Math.floor(next() * places.length)] : -1;
};
// A page loaded with text for a chain of edits, pages for the fresh renders to compare with, and
// the host's list after the load.
const openChain = (text) => {
  const { pageInTurn } = require('./harness');
  const edited = openPage(), fresh = pageInTurn(8);
  edited.page.load(text);
  return { edited, fresh, loaded: edited.calls.length, held: follow(null, edited.calls) };
};
// After a chain of edits: every report after the load was a changed stretch of the list the host
// held, and no page met an error.
const assertOnlyStretchesWent = (edited, fresh, held, loaded) => {
  assert.strictEqual(held.refused, 0);
  assert.strictEqual(edited.calls.slice(loaded).filter((call) => call[0] === 'headings' && call[1] !== null).length, 0);
  assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
};

const edit = (opened, text, before, after) => {
  const at = text.indexOf(before);
  assert.ok(at >= 0, before);
  assert.ok(opened.page.edit(text.length, at, before.length, after));
  return text.slice(0, at) + after + text.slice(at + before.length);
};

module.exports = { isReport, reportAfter, follow, treeHeld, reportedWhole, random, somePlace, openChain,
                   assertOnlyStretchesWent, edit };
