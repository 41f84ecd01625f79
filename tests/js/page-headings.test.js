'use strict';
// The headings the host holds after each edit (the explorer's and the outline's tree) must be
// those a fresh page of the text reports: the page tells the host that its headings stand only
// when no heading's level, text, id or place changed.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');

const base = '# Intro\n\nText one.\n\n## Notes\n\nMore text.\n\n## Notes\n\nEnd <b>here</b>.\n\n- a\n- b\n';

// The report that follows the calls from index on: the page sends an update's once it has drawn it.
const reportAfter = async (opened, from) => {
  for (;;) {
    const found = opened.calls.slice(from).find((call) => call[0] === 'headings');
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
};

const edit = (opened, text, before, after) => {
  const at = text.indexOf(before);
  assert.ok(at >= 0, before);
  assert.ok(opened.page.edit(text.length, at, before.length, after));
  return text.slice(0, at) + after + text.slice(at + before.length);
};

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
  ];
  const wrong = [];
  for (const c of cases) {
    const edited = openPage();
    edited.page.load(base);
    // The host's tree: the last one reported whole.
    let held = JSON.parse(edited.calls.filter((call) => call[0] === 'headings').pop()[1]);
    const from = edited.calls.length;
    const text = edit(edited, base, c.before, c.after);
    // The host asks after every update, as it does for a render that stopped short.
    edited.page.headings();
    const report = await reportAfter(edited, from);
    const whole = edited.calls.slice(from).filter((call) => call[0] === 'headings' && call[1] !== null);
    if (report[1] !== null) held = JSON.parse(report[1]);
    const fresh = openPage();
    fresh.page.load(text);
    const expected = JSON.parse(fresh.calls.filter((call) => call[0] === 'headings').pop()[1]);
    const kept = report[1] === null && whole.length === 0;
    if (JSON.stringify(held) !== JSON.stringify(expected) || kept !== c.kept)
      wrong.push({ name: c.name, kept, held, expected });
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
  assert.deepStrictEqual(JSON.parse(report[1]).map((node) => node.text), ['Start']);
  assert.deepStrictEqual(edited.errors, []);
  edited.close();
});

test('heading ids and reports stay those of a fresh page through a chain of edits, names linked to few and to many headings', async () => {
  // The page finds the headings whose ids an edit can change (slugs and ids of the document's own
  // linked to the edit's by "-<digits>" steps) from what it kept of the blocks across updates (a
  // few are put in order by their places, many by a pass over the blocks), and reports them from
  // what it kept of each heading. "Part" has 300 headings, "Notes" a few, linked to "notes-1".
  const { pageInTurn, sortedAttributes } = require('./harness');
  let text = '# Notes\n\nIntro.\n\n<p id="notes-1">own id</p>\n\n## Notes 1\n\n';
  for (let i = 0; i < 300; i++) text += (i % 50 === 7 ? '## Notes\n\n' : '## Part\n\n') + 'Text ' + i + '.\n\n';
  text += '## Part 2\n\n## Notes-2\n\nEnd.\n';
  const random = (seed) => () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const next = random(61);
  // Each step: what is looked for (its n-th place), what it becomes.
  const edits = [
    ['## Notes\n', '## Note\n'], ['## Note\n', '## Notes\n'], ['## Part\n', '## Notes\n'], ['## Part\n', 'Part\n'],
    ['Text 1', '## Part\n\nText 1'], ['## Notes 1\n', '## Notes\n'], ['<p id="notes-1">', '<p id="part-3">'],
    ['<p id="part-3">', '<p id="notes-1">'], ['## Part\n\n', ''], ['# Notes\n', '# Part\n'], ['Intro.', '## Notes-1'],
    ['## Part 2\n', '## Part two\n'], ['## Part two\n', '## Part 2\n'], ['> ## Notes', '> ## Note'], ['End.', '> ## Notes\n\nEnd.'],
  ];
  const edited = openPage(), fresh = pageInTurn(8);
  edited.page.load(text);
  const reported = (opened) => JSON.parse(opened.calls.filter((call) => call[0] === 'headings' && call[1] !== null).pop()[1]);
  let held = reported(edited);
  const wrong = [];
  for (let step = 0; step < 40; step++) {
    const [before, after] = edits[Math.floor(next() * edits.length)];
    const places = [];
    for (let at = text.indexOf(before); at >= 0; at = text.indexOf(before, at + 1)) places.push(at);
    if (!places.length) continue;
    const at = places[Math.floor(next() * places.length)];
    const from = edited.calls.length;
    assert.ok(edited.page.edit(text.length, at, before.length, after));
    text = text.slice(0, at) + after + text.slice(at + before.length);
    edited.page.headings();
    const report = await reportAfter(edited, from);
    if (report[1] !== null) held = JSON.parse(report[1]);
    const reference = fresh();
    reference.page.load(text);
    if (sortedAttributes(edited.window, edited.page.html()) !== sortedAttributes(reference.window, reference.page.html()) ||
        JSON.stringify(held) !== JSON.stringify(reported(reference)))
      wrong.push({ step, at, before, after });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(edited.errors.concat(fresh.errors), []);
  edited.close();
});
