'use strict';
// The headings the host holds after each edit (the explorer's and the outline's tree) must be
// those a fresh page of the text reports: the page tells the host that its headings stand only
// when no heading's level, text, id or place changed.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');

const base = '# Intro\n\nText one.\n\n## Notes\n\nMore text.\n\n## Notes\n\nEnd <b>here</b>.\n\n- a\n- b\n';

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
