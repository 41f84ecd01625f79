'use strict';
// The headings the host holds after each edit (the explorer's and the outline's tree) must be
// those a fresh page of the text reports: the page tells the host that its headings stand only
// when no heading's level, text, id or place changed.
// Chains of edits, each compared with a fresh page of the text at every step: what this file tests;
// single edits are page-headings.test.js's.
const test = require('node:test');
const assert = require('node:assert');
const { follow, treeHeld, reportedWhole, reportAfter, random, somePlace, openChain, assertOnlyStretchesWent } =
  require('./headings');

test('heading ids and reports stay those of a fresh page through a chain of edits, names linked to few and to many headings', async () => {
  // The page finds the headings whose ids an edit can change (slugs and ids of the document's own
  // linked to the edit's by "-<digits>" steps) from what it kept of the blocks across updates (a
  // few are put in order by their places, many by a pass over the blocks), and reports them from
  // what it kept of each heading. "Part" has 300 headings, "Notes" a few, linked to "notes-1".
  const { sortedAttributes } = require('./harness');
  let text = '# Notes\n\nIntro.\n\n<p id="notes-1">own id</p>\n\n## Notes 1\n\n';
  for (let i = 0; i < 300; i++) text += (i % 50 === 7 ? '## Notes\n\n' : '## Part\n\n') + 'Text ' + i + '.\n\n';
  text += '## Part 2\n\n## Notes-2\n\nEnd.\n';
  const next = random(61);
  // Each step: what is looked for (its n-th place), what it becomes.
  const edits = [
    ['## Notes\n', '## Note\n'], ['## Note\n', '## Notes\n'], ['## Part\n', '## Notes\n'], ['## Part\n', 'Part\n'],
    ['Text 1', '## Part\n\nText 1'], ['## Notes 1\n', '## Notes\n'], ['<p id="notes-1">', '<p id="part-3">'],
    ['<p id="part-3">', '<p id="notes-1">'], ['## Part\n\n', ''], ['# Notes\n', '# Part\n'], ['Intro.', '## Notes-1'],
    ['## Part 2\n', '## Part two\n'], ['## Part two\n', '## Part 2\n'], ['> ## Notes', '> ## Note'], ['End.', '> ## Notes\n\nEnd.'],
  ];
  const { edited, fresh, loaded, held: loadedHeld } = openChain(text);
  let held = loadedHeld;
  const wrong = [];
  for (let step = 0; step < 40; step++) {
    const [before, after] = edits[Math.floor(next() * edits.length)];
    const at = somePlace(text, before, next);
    if (at < 0) continue;
    const from = edited.calls.length;
    assert.ok(edited.page.edit(text.length, at, before.length, after));
    text = text.slice(0, at) + after + text.slice(at + before.length);
    edited.page.headings();
    await reportAfter(edited, from);
    held = follow(held, edited.calls, from);
    const reference = fresh();
    reference.page.load(text);
    if (sortedAttributes(edited.window, edited.page.html()) !== sortedAttributes(reference.window, reference.page.html()) ||
        treeHeld(held) !== reportedWhole(reference))
      wrong.push({ step, at, before, after });
  }
  assert.deepStrictEqual(wrong, []);
  assertOnlyStretchesWent(edited, fresh, held, loaded);
  edited.close();
});

test('edits that come before the report of the last one still leave the host the headings of a fresh page', async () => {
  // The page reads only the headings the updates since its last report may have changed; several
  // updates may come between two reports, far apart or overlapping, and some render the whole text
  // (a link definition changed) or give ids again to headings outside the blocks they replaced.
  let text = '# Top\n\n[ref]: https://example.org/a\n\n';
  for (let i = 0; i < 60; i++) text += (i % 20 === 3 ? '## Same\n\n' : '## Part ' + i + '\n\n') + 'Text ' + i + ' [x][ref].\n\n';
  text += '## End\n\nLast.\n';
  const next = random(7);
  // What is looked for (one of its places), what it becomes.
  const edits = [
    ['## Part 1', '## Part one'], ['## Part one', '## Part 1'], ['## Same\n', 'Same\n'], ['Text 4', '## Same\n\nText 4'],
    ['## Part', '### Part'], ['### Part', '## Part'], ['# Top\n', 'Top\n'], ['Top\n', '# Top\n'], ['Last.', 'Last.\n\n## End'],
    ['## End\n\n', ''], ['Text 2', '## Part 2\n\nText 2'], ['Text 5', 'Text 5!'], ['https://example.org/a', 'https://example.org/b'],
    ['Text 3', '```\nText 3'], ['```\n', ''], ['## Same\n\n', ''],
    // The whole text rendered, a heading renamed with it.
    ['# Top\n\n[ref]: https://example.org/a', '# Tip\n\n[ref]: https://example.org/c'],
    ['# Tip\n\n[ref]: https://example.org/c', '# Top\n\n[ref]: https://example.org/a'],
  ];
  const { edited, fresh, loaded, held: loadedHeld } = openChain(text);
  let held = loadedHeld;
  const wrong = [];
  for (let step = 0; step < 40; step++) {
    const from = edited.calls.length;
    const count = 1 + Math.floor(next() * 4);
    const done = [];
    for (let n = 0; n < count; n++) {
      const [before, after] = edits[Math.floor(next() * edits.length)];
      const at = somePlace(text, before, next);
      if (at < 0) continue;
      assert.ok(edited.page.edit(text.length, at, before.length, after));
      text = text.slice(0, at) + after + text.slice(at + before.length);
      done.push([before, after, at]);
    }
    edited.page.headings();
    // The page's report goes after the frame that shows the updates; this waits for that frame too.
    await new Promise((resolve) => edited.window.requestAnimationFrame(() => edited.window.setTimeout(resolve, 0)));
    held = follow(held, edited.calls, from);
    const reference = fresh();
    reference.page.load(text);
    if (treeHeld(held) !== reportedWhole(reference)) wrong.push({ step, done });
  }
  assert.deepStrictEqual(wrong, []);
  assertOnlyStretchesWent(edited, fresh, held, loaded);
  edited.close();
});
