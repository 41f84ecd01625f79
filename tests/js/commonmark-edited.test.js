'use strict';
// Each CommonMark example, reached in the rendered page by an edit of the example before it,
// shows what marked gives.
const test = require('node:test');
const assert = require('node:assert');
const { pageInTurn, referenceHtml, normalized, changeBetween } = require('./harness');
const { examples, allowedUris, check, verdict } = require('./commonmark');

test('each example reached by an edit of the one before shows what marked gives', () => {
  const pages = pageInTurn();
  const results = [];
  for (let i = 1; i < examples.length; i++) {
    const { window, page } = pages();
    const before = examples[i - 1].text, after = examples[i].text;
    page.load(before);
    const change = changeBetween(before, after);
    assert.ok(page.edit(before.length, change.at, change.removed, change.inserted));
    check(results, examples[i].number, normalized(window, page.html()),
          normalized(window, referenceHtml(window, after, allowedUris)));
  }
  verdict(results);
  assert.deepStrictEqual(pages.errors, []);
});
