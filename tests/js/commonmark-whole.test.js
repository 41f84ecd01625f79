'use strict';
// Each CommonMark example, loaded into the rendered page whole, shows what marked gives.
const test = require('node:test');
const assert = require('node:assert');
const { pageInTurn, referenceHtml, normalized, changeBetween } = require('./harness');
const { examples, allowedUris, check, verdict } = require('./commonmark');

test('each example loaded whole shows what marked gives', () => {
  const pages = pageInTurn();
  const results = [];
  for (const example of examples) {
    const { window, page } = pages();
    page.load(example.text);
    check(results, example.number, normalized(window, page.html()),
          normalized(window, referenceHtml(window, example.text, allowedUris)));
  }
  verdict(results);
  assert.deepStrictEqual(pages.errors, []);
});
