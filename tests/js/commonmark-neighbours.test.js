'use strict';
// Each CommonMark example, edited in place inside a document of its neighbours.
const test = require('node:test');
const assert = require('node:assert');
const { pageInTurn, changeBetween } = require('./harness');
const { examples } = require('./commonmark');

// Inside a document of its neighbours the edit is re-lexed from the tokens around it, and only the
// blocks it changed are rendered again: the page must then show what a fresh page of the same text
// shows. (The neighbours may run into the example, an open fence or raw HTML left open, so what
// the fresh page shows is compared with marked only for each example alone, in the other tests.)
test('each example edited in place among its neighbours shows what a fresh page of the text shows', () => {
  const editedPages = pageInTurn(), freshPages = pageInTurn();
  const wrong = [];
  const reach = 3;
  const near = (from, to) => examples.slice(Math.max(0, from), Math.max(0, to)).map((e) => e.text).join('\n');
  for (let i = 1; i < examples.length; i++) {
    const edited = editedPages(), fresh = freshPages();
    const head = near(i - 1 - reach, i - 1) + '\n', tail = '\n' + near(i + 1, i + 1 + reach);
    const before = head + examples[i - 1].text + tail, after = head + examples[i].text + tail;
    edited.page.load(before);
    const change = changeBetween(before, after);
    assert.ok(edited.page.edit(before.length, change.at, change.removed, change.inserted));
    fresh.page.load(after);
    const got = edited.page.html(), want = fresh.page.html();
    if (got !== want) wrong.push({ example: examples[i].number, edited: got, fresh: want });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(editedPages.errors.concat(freshPages.errors), []);
});
