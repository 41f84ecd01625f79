'use strict';
// The CommonMark examples (the commonmark-spec npm package), for the tests that run each of
// them through the rendered page's own path (lexing by blocks, sanitising, the page's decorations)
// and require what marked itself gives for the same text; and the examples where the page differs,
// with the reason.
const assert = require('node:assert');
const path = require('path');
const { createRequire } = require('module');
const { root, loadBlocks, loadMarked } = require('./harness');

const spec = createRequire(path.join(root, 'web', 'package.json'))('commonmark-spec');
// The examples write a tab as "→".
const examples = spec.tests.map((example) => ({ number: example.number, text: example.markdown.replace(/→/g, '\t') }));

// Examples where the page does not show what marked gives, and why. An example listed here that
// comes out the same fails the test too, so that the list stays true.
const differing = new Map([]);

const allowedUris = loadBlocks(loadMarked()).allowedUris;

const check = (results, number, got, want) => {
  results.push({ number, same: got === want, got, want });
};

const verdict = (results) => {
  const wrong = results.filter((r) => r.same === differing.has(r.number));
  assert.deepStrictEqual(wrong.map((r) => ({ example: r.number, listedAsDiffering: differing.has(r.number),
                                              page: r.got, marked: r.want })), []);
};

module.exports = { examples, differing, allowedUris, check, verdict };
