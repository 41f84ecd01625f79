'use strict';
// The headings the host holds after each edit (the explorer's and the outline's tree) must be
// those a fresh page of the text reports: the page tells the host that its headings stand only
// when no heading's level, text, id or place changed.
// Edits one at a time: what this file tests; chains of edits are page-headings-chains.test.js's.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');
const { isReport, reportAfter, follow, treeHeld, edit } = require('./headings');

const base = '# Intro\n\nText one.\n\n## Notes\n\nMore text.\n\n## Notes\n\nEnd <b>here</b>.\n\n- a\n- b\n';

test('after each edit the host holds the headings a fresh page of the text reports', async () => {
  // Each case: an edit (what it replaces, with what), and whether the headings stand after it.
  const cases = [
    { name: 'typing in a paragraph', before: 'Text one.', after: 'Text one!', kept: true },
    { name: 'typing in the last block', before: '- b\n', after: '- bc\n', kept: true },
    { name: 'a space after a heading', before: '# Intro', after: '# Intro ', kept: true },
    { name: 'inline HTML in a paragraph', before: 'End <b>here</b>.', after: 'End <i>here</i>.', kept: true },
    { name: 'a heading renamed, its twin takes its id', before: '## Notes\n\nMore', after: '## Note\n\nMore', kept: false },
    { name: 'a heading made a paragraph', before: '## Notes\n\nMore', after: 'Notes\n\nMore', kept: false },
    { name: 'a heading one level down', before: '# Intro', after: '## Intro', kept: false },
    { name: 'a heading put into a paragraph', before: 'Text one.', after: 'Text\n# one.', kept: false },
    { name: 'a paragraph underlined into a heading', before: 'Text one.', after: 'Text one.\n===', kept: false },
    { name: 'a heading at the start', before: '# Intro', after: '# Start\n\n# Intro', kept: false },
    { name: 'a heading at the end', before: '- b\n', after: '- b\n\n# Last\n', kept: false },
    { name: 'a block of HTML takes the headings\' id', before: 'End <b>here</b>.', after: '<p id="notes">x</p>\n\nEnd.', kept: false },
    { name: 'a fence swallows the headings after it', before: 'Text one.', after: '```\nText one.', kept: false },
    { name: 'the paragraph between two headings taken away', before: 'More text.\n\n', after: '', kept: true },
    { name: 'a heading taken away', before: '## Notes\n\nMore text.\n\n', after: '', kept: false },
    { name: 'a link definition added, a heading renamed with it', before: '# Intro\n\nText one.', after: '# Start\n\nText one.\n\n[r]: /x', kept: false },
  ];
  const wrong = [];
  for (const c of cases) {
    const edited = openPage();
    edited.page.load(base);
    // The host's tree: the last one reported whole.
    const loaded = follow(null, edited.calls);
    const from = edited.calls.length;
    const text = edit(edited, base, c.before, c.after);
    // The host asks after every update, as it does for a render that stopped short.
    edited.page.headings();
    await reportAfter(edited, from);
    const sent = edited.calls.slice(from).filter((call) => isReport(call) && call[1] !== null);
    const held = follow(loaded, edited.calls, from);
    const fresh = openPage();
    fresh.page.load(text);
    const expected = fresh.calls.filter((call) => call[0] === 'headings').pop()[1];
    const kept = sent.length === 0;
    // A changed heading goes as the stretch that changed, never whole again.
    const whole = sent.filter((call) => call[0] === 'headings').length;
    if (treeHeld(held) !== expected || kept !== c.kept || whole || held.refused)
      wrong.push({ name: c.name, kept, whole, held: treeHeld(held), expected });
    assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
    edited.close();
    fresh.close();
  }
  assert.deepStrictEqual(wrong, []);
});

test('an edit that keeps the headings leaves a report still due to go whole', async () => {
  // A heading renamed, then a paragraph typed in before the page has drawn the first edit: the
  // host must still get the new name.
  const edited = openPage();
  edited.page.load(base);
  const from = edited.calls.length;
  let text = edit(edited, base, '# Intro', '# Start');
  text = edit(edited, text, 'Text one.', 'Text one!');
  edited.page.headings();
  const report = await reportAfter(edited, from);
  assert.notStrictEqual(report[1], null);
  assert.deepStrictEqual(follow(follow(null, edited.calls.slice(0, from)), edited.calls, from).list.map((entry) => entry.text),
                         ['Start', 'Notes', 'Notes']);
  assert.deepStrictEqual(edited.errors, []);
  edited.close();
});

test('the report after a heading changed in a long document reads the headings of the changed blocks, not all', async () => {
  // A report that read and compared all 8,000 headings of a long document at each such keystroke
  // held up the next update under load. Counted here: the ids of headings read while the report is
  // made (the render itself is done once the edit returns).
  let text = '# Start\n\n';
  for (let i = 0; i < 3000; i++) text += '## Section ' + i + '\n\nSome *text* ' + i + '.\n\n';
  const edited = openPage();
  // The document's editor shows, as the host tells the page.
  edited.page.expectEdits();
  const loading = edited.calls.length;
  edited.page.load(text);
  // The second part of the text comes in, and the page's work once it is whole is done, before the
  // first key.
  while (!edited.calls.slice(loading).some((call) => call[0] === 'complete')) await new Promise((resolve) => setTimeout(resolve, 2));
  await new Promise((resolve) => edited.window.setTimeout(resolve, 0));
  const held = [follow(null, edited.calls)];
  const { get } = Object.getOwnPropertyDescriptor(edited.window.Element.prototype, 'id');
  let reads = 0;
  Object.defineProperty(edited.window.Element.prototype, 'id', {
    configurable: true,
    get() {
      if (/^H[1-6]$/.test(this.tagName)) reads++;
      return get.call(this);
    },
  });
  const counted = [];
  for (const [before, after] of [['## Section 1500\n', '## Section 1500!\n'], ['## Section 20\n', 'Section 20\n'],
                                 ['## Section 2990\n', '### Section 2990\n']]) {
    const at = text.indexOf(before);
    assert.ok(edited.page.edit(text.length, at, before.length, after));
    text = text.slice(0, at) + after + text.slice(at + before.length);
    const from = edited.calls.length;
    reads = 0;
    edited.page.headings();
    const report = await reportAfter(edited, from);
    counted.push(reads);
    assert.strictEqual(report[0], 'headingsChanged');
    held.push(follow(held[held.length - 1], edited.calls, from));
  }
  const fresh = openPage();
  fresh.page.load(text);
  assert.strictEqual(treeHeld(held[held.length - 1]), fresh.calls.filter((call) => call[0] === 'headings').pop()[1]);
  assert.ok(counted.every((count) => count < 20), String(counted));
  assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
  edited.close();
  fresh.close();
});
