'use strict';
// The rendered page's logic that needs no layout (resources/page/blocks.js), with the marked the
// page inlines: the re-lex of an edit against a lexer pass over the whole text, which blocks an
// edit replaces, the rules for raw HTML and for lines of many containers, and heading ids.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { createRequire } = require('module');
const { root, loadMarked, loadBlocks, openPage, changeBetween } = require('./harness');

const marked = loadMarked();
const blocks = loadBlocks(marked);
blocks.register();

const spec = createRequire(path.join(root, 'web', 'package.json'))('commonmark-spec');
const examples = spec.tests.map((example) => example.markdown.replace(/→/g, '\t'));

const shape = (tokens) => tokens.map((token) => token.type + ':' + token.raw);
const lexed = (text) => ({ text, tokens: marked.lexer(text) });
const relexTo = (before, after) => {
  const change = changeBetween(before, after);
  return blocks.relex(lexed(before), after, { at: change.at, removed: change.removed, inserted: change.inserted.length });
};

// A small deterministic generator: the same edits on every run.
const random = (seed) => () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

test('an edit re-lexed around its place gives the tokens of a lexer pass over the whole text', () => {
  const document = examples.join('\n');
  const next = random(46);
  const pieces = ['', 'x', '\n', '\n\n', '# ', '- ', '> ', '```\n', '    ', '*', '<div>', '|', '1. ', '---\n'];
  let relexed = 0;
  const wrong = [];
  for (let i = 0; i < 400; i++) {
    const at = Math.floor(next() * document.length);
    const removed = Math.floor(next() * 12);
    const inserted = pieces[Math.floor(next() * pieces.length)];
    const after = document.slice(0, at) + inserted + document.slice(at + removed);
    const result = blocks.relex(lexed(document), after, { at, removed, inserted: inserted.length });
    if (!result) continue;
    relexed++;
    if (shape(result.tokens).join('\0') !== shape(marked.lexer(after)).join('\0'))
      wrong.push({ at, removed, inserted });
  }
  assert.deepStrictEqual(wrong, []);
  // Most edits of a long text are re-lexed in place (the others are near a definition, or change
  // the tokens at the ends of the stretch): the test would prove little otherwise.
  assert.ok(relexed > 200, 're-lexed ' + relexed + ' of 400');
});

test('an edit is not re-lexed where it may change the link definitions', () => {
  const around = 'one\n\ntwo\n\nthree\n\nfour\n\nfive\n\n';
  const cases = [
    // [text before, text after]
    [around + '[a]: /x\n\nsix\n\n[a]\n', around + '[a]: /y\n\nsix\n\n[a]\n'],
    [around + 'six\n\n[a]\n', around + '[a]: /y\n\nsix\n\n[a]\n'],
    [around + '[a]: /x\n\nsix\n\n[a]\n', around + 'six\n\n[a]\n'],
    // A definition next to the edit, not in it.
    [around + '[a]: /x\nsix\n\n[a]\n\nseven\n', around + '[a]: /x\nsix!\n\n[a]\n\nseven\n'],
  ];
  for (const [before, after] of cases) assert.strictEqual(relexTo(before, after), null, JSON.stringify(after));
  // Far from every definition the edit is re-lexed.
  const far = '[a]: /x\n\n' + around + 'six\n\nseven\n\neight\n\nnine\n';
  assert.ok(relexTo(far, far.replace('seven', 'seventh')));
});

// The definitions inside a quote or a list item count as much as those at the top level: the lexer
// collects them into the same links.
test('an edit of a definition inside a quote or a list is not re-lexed with the old definitions', () => {
  const around = 'one\n\ntwo\n\nthree\n\nfour\n\nfive\n\n';
  for (const [before, after] of [
    [around + '> [a]: /x\n\nsix\n\n[a]\n', around + '> [a]: /y\n\nsix\n\n[a]\n'],
    [around + '- [a]: /x\n\nsix\n\n[a]\n', around + '- [a]: /y\n\nsix\n\n[a]\n'],
    [around + '> [a]: /x\n\nsix\n\n[a]\n', around + 'six\n\n[a]\n'],
    [around + 'six\n\n[a]\n', around + '> - [a]: /y\n\nsix\n\n[a]\n'],
    [around + 'six\n\n[a]: /top\n\n[a]\n', around + '> [a]: /quoted\n\nsix\n\n[a]: /top\n\n[a]\n'],
  ]) {
    assert.strictEqual(relexTo(before, after), null, JSON.stringify(after));
  }
  // A quote or a list without a definition is re-lexed in place.
  const quoted = around + '> quoted [a]\n\nsix\n\nseven\n\n[a]: /x\n';
  assert.ok(relexTo(quoted, quoted.replace('> quoted', '> quoted again')));
});

test('the blocks an update replaces are those between the unchanged ones at both ends', () => {
  const keyed = (keys) => keys.split('').map((key) => ({ key }));
  const cases = [
    // old, new, [start, endOld, endNew]
    ['abc', 'abc', [3, 3, 3]],
    ['abc', 'axc', [1, 2, 2]],
    ['abc', 'abxc', [2, 2, 3]],
    ['abc', 'ac', [1, 2, 1]],
    ['abc', 'xyz', [0, 3, 3]],
    ['', 'ab', [0, 0, 2]],
    ['ab', '', [0, 2, 0]],
    // A repeated block is kept once at the start, not matched twice.
    ['aa', 'a', [1, 2, 1]],
  ];
  for (const [before, after, expected] of cases) {
    const span = blocks.changed(keyed(before), keyed(after));
    assert.deepStrictEqual([span.start, span.endOld, span.endNew], expected, before + ' -> ' + after);
  }
});

// The blocks after a regroup: those kept before start and from endOld on, the groups made between.
const regroupedList = (old, regrouped) =>
  old.slice(0, regrouped.start)
    .concat(regrouped.made.slice(regrouped.start - regrouped.first, regrouped.endNew - regrouped.first), old.slice(regrouped.endOld));

test('the groups of a re-lexed text are those of the whole text, with the blocks around kept', () => {
  const before = 'one\n\ntwo\n\nthree\nmore\n\nfour\n\nfive\n\nsix\n\nseven\n';
  const cases = [
    // [text after, blocks taken out, blocks put in]
    // Made again from the same tokens, the blocks around the edit compare equal: only those that
    // changed are taken out, though their neighbours were grouped anew.
    [before.replace('three\nmore', 'three\n\nmore'), 1, 3],
    [before.replace('four', 'fourth'), 1, 1],
    [before.replace('four\n\n', ''), 2, 0],
    [before.replace('one', 'once'), 1, 1],
  ];
  for (const [after, out, put] of cases) {
    const old = blocks.group(marked.lexer(before));
    const relexed = relexTo(before, after);
    assert.ok(relexed, after);
    const regrouped = blocks.regroup(old, relexed, old.reduce((n, g) => n + g.tokens.length, 0));
    assert.ok(regrouped, after);
    assert.deepStrictEqual(regroupedList(old, regrouped).map((g) => g.key), blocks.group(marked.lexer(after)).map((g) => g.key));
    assert.deepStrictEqual([regrouped.endOld - regrouped.start, regrouped.endNew - regrouped.start], [out, put], after);
    // Every block put in is one made anew; the others are the very ones shown.
    for (let i = regrouped.start; i < regrouped.endNew; i++) assert.ok(!old.includes(regroupedList(old, regrouped)[i]));
  }
});

test('the starts of the tokens and blocks kept across a chain of edits are those of the text edited', () => {
  // Each edit re-lexes and regroups from what the last one left (as the page does), never from a
  // pass over the whole text: a start moved wrongly would put a later edit in the wrong tokens.
  // Examples without link definitions, near which nothing is re-lexed.
  const document = examples.filter((example) => !example.includes(']:')).slice(0, 300).join('\n');
  const next = random(53);
  const pieces = ['', 'x', '\n', '\n\n', '# ', '- ', '> ', '```\n', '    ', '*', '|', '1. ', '---\n', 'word '.repeat(40)];
  let text = document;
  let lexed = { text, tokens: marked.lexer(text), starts: null };
  let groups = blocks.group(lexed.tokens), groupStarts = null;
  let kept = 0;
  const wrong = [];
  for (let i = 0; i < 300; i++) {
    const at = Math.floor(next() * text.length);
    const removed = Math.min(text.length - at, Math.floor(next() * (next() < 0.03 ? 600 : 12)));
    const inserted = pieces[Math.floor(next() * pieces.length)];
    const after = text.slice(0, at) + inserted + text.slice(at + removed);
    const count = lexed.tokens.length;
    // Every other edit gives the characters put in, which are then read with the text before.
    const change = i % 2 ? { at, removed, inserted: inserted.length, text: inserted } : { at, removed, inserted: inserted.length };
    if (i % 2 && blocks.deepAround(after, { at, removed, inserted: inserted.length }) !== blocks.deepAround(after, change, text))
      wrong.push({ edit: i, deepAround: true });
    const relexed = blocks.relex(lexed, after, change);
    const regrouped = relexed && blocks.regroup(groups, relexed, count, groupStarts);
    if (regrouped) {
      kept++;
      const fresh = regrouped.made.slice(regrouped.start - regrouped.first, regrouped.endNew - regrouped.first);
      blocks.spliceList(groups, regrouped.start, regrouped.endOld, fresh);
      groupStarts = regrouped.starts;
      blocks.spliceStarts(groupStarts, regrouped.start, regrouped.endOld, fresh.map((g) => g.tokens.length),
                          relexed.end - relexed.to);
      lexed = { text: after, tokens: relexed.tokens, starts: relexed.starts };
    } else {
      lexed = { text: after, tokens: marked.lexer(after), starts: null };
      groups = blocks.group(lexed.tokens);
      groupStarts = null;
    }
    text = after;
    const whole = marked.lexer(text);
    const tokenStarts = blocks.startsOf(whole.length, (n) => whole[n].raw.length);
    const blockStarts = blocks.startsOf(groups.length, (n) => groups[n].tokens.length);
    if (shape(lexed.tokens).join('\0') !== shape(whole).join('\0') ||
        groups.map((g) => g.key).join('\0') !== blocks.group(whole).map((g) => g.key).join('\0') ||
        (lexed.starts && String(lexed.starts.array.subarray(0, lexed.starts.length)) !== String(tokenStarts.array.subarray(0, whole.length))) ||
        (lexed.starts && lexed.starts.total !== text.length) ||
        (groupStarts && String(groupStarts.array.subarray(0, groupStarts.length)) !== String(blockStarts.array.subarray(0, groups.length))) ||
        (groupStarts && groupStarts.total !== whole.length))
      wrong.push({ edit: i, at, removed, inserted });
  }
  assert.deepStrictEqual(wrong, []);
  assert.ok(kept > 150, 'kept ' + kept + ' of 300');
});

test('a list and its starts change in place, past the room they had and with long runs put in', () => {
  const lengths = [3, 1, 4, 1, 5];
  const list = ['a', 'b', 'c', 'd', 'e'];
  const starts = blocks.startsOf(lengths.length, (i) => lengths[i]);
  const check = (label) => {
    let at = 0;
    const expected = lengths.map((length) => { const start = at; at += length; return start; });
    assert.deepStrictEqual(Array.from(starts.array.subarray(0, starts.length)), expected, label);
    assert.strictEqual(starts.total, at, label);
    assert.strictEqual(list.length, lengths.length, label);
  };
  const cases = [
    // [from, to, lengths put in]
    [1, 3, [2, 2, 2]],
    [0, 0, [7]],
    [lengths.length, lengths.length, [1, 1]],
    [2, lengths.length, []],
    [0, 2, Array.from({ length: 20000 }, (_, i) => i % 3)],
    [100, 19990, [9]],
    [0, 1, []],
  ];
  for (const [from, to, added] of cases) {
    const shift = added.reduce((a, b) => a + b, 0) - lengths.slice(from, to).reduce((a, b) => a + b, 0);
    blocks.spliceStarts(starts, from, to, added, shift);
    blocks.spliceList(list, from, to, added.map((n) => 'x' + n));
    lengths.splice(from, to - from, ...added);
    check(from + '-' + to + ' +' + added.length);
  }
});

test('raw HTML stays in its block only when it closes what it opens', () => {
  const cases = [
    ['<div>x</div>', true],
    ['<div><span>x</span></div>', true],
    ['<br><img src="a.png">', true],
    ['<!-- note -->', true],
    ['<a title="x > y">z</a>', true],
    ['<div>', false],
    ['</div>', false],
    ['<div><span></div></span>', false],
    ['<!-- open', false],
    ['<style>p{}</style>', false],
    ['<script></script>', false],
    ['<title>x</title>', false],
    ['<div title="a < b">x</div>', true],
    ['<div>a < b</div>', true],
    ['<div title="a', false],
    ['<div>x</div', false],
    ['<!doctype html>', false],
  ];
  for (const [html, expected] of cases) assert.strictEqual(blocks.selfContained(html), expected, html);
});

test('a line opening more lists or quotes than the bound has the whole text shown as text', () => {
  const bound = blocks.maxContainers;
  const deep = '- '.repeat(bound + 1) + 'x';
  const cases = [
    ['shallow', '- '.repeat(bound) + 'x', false],
    ['deep list', deep, true],
    ['deep quote', '>'.repeat(bound + 1) + ' x', true],
    ['deep ordered list', '1. '.repeat(bound + 1) + 'x', true],
    ['a rule, not lists', '- '.repeat(bound + 1), false],
    ['in a fenced block', '```\n' + deep + '\n```', false],
    ['in an unclosed fenced block', 'text\n\n~~~\n' + deep, false],
    ['in an indented block', '    ' + deep, false],
    ['after a closed fence', '```\ncode\n```\n' + deep, true],
    ['in a fence inside a list', '- ```\n  ' + deep + '\n  ```', true],
  ];
  for (const [name, text, expected] of cases)
    assert.strictEqual(blocks.tooDeep(text, blocks.deepLines(text)), expected, name);
});

test('heading slugs and ids', () => {
  const slugs = [
    ['Hello World', 'hello-world'],
    ['  Spaced   out  ', 'spaced-out'],
    ['C++ & <em>Rust</em>!', 'c-rust'],
    ['under_score and-dash', 'under_score-and-dash'],
    ['Café', 'caf'],
    ['<b>', ''],
    ['a < b', 'a-b'],
  ];
  for (const [text, slug] of slugs) assert.strictEqual(blocks.cleanId(text), slug, text);
  assert.deepStrictEqual(blocks.uniqueIds(['intro', 'intro', 'intro-1', '', undefined, 'intro', 'x', '']),
                         ['intro', 'intro-1', 'intro-1-1', '', undefined, 'intro-2', 'x', '']);
  // Ids the document gives its own elements are given to no heading.
  assert.deepStrictEqual(blocks.uniqueIds(['overview', 'details', 'details', 'x'], ['overview', 'details-1']),
                         ['overview-1', 'details', 'details-2', 'x']);
  // A heading's slug from the text it shows: markup and escapes are gone from it already, and "<"
  // is a character like any other.
  for (const [text, slug] of [['if a<b then c', 'if-ab-then-c'], ['f() -> Promise<Object>', 'f---promiseobject'],
                              ['A & B', 'a-b']])
    assert.strictEqual(blocks.slugOf(text), slug, text);
});

// An update gives ids again only to the headings whose stem an edit touched: that is sound only if
// the ids of each stem, given among the headings and document ids of that stem alone, are those
// given among all of them. Slugs made of a few stems, "-<digits>" groups and the ids such groups
// make, so that generated ids and written ones collide often.
test('the ids of each group of linked names are those given among all headings', () => {
  // Names (slugs and the document's own ids) are linked where one is the other with one
  // "-<digits>" more; the page gives ids again only to the headings of the groups an edit touches.
  const stems = ['a', 'a-', 'b2', '-1', 'x-y', '1'];
  const tails = ['', '-1', '-2', '-1-1', '-01', '-1-', '-10', '-1-2', '-2-1'];
  let seed = 7;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return Math.floor(seed / 2147483648 * n); };
  const pick = () => stems[next(stems.length)] + tails[next(tails.length)];
  for (const [id, parent] of [['intro-1-2', 'intro-1'], ['a--1', 'a-'], ['-5-1', '-5'], ['-5', null], ['5', null],
                              ['x-01', 'x'], ['a-1-', null], ['', null], ['-'.repeat(2000) + '1', '-'.repeat(1999)]])
    assert.strictEqual(blocks.idParent(id), parent, id);
  for (let round = 0; round < 300; round++) {
    const slugs = Array.from({ length: 1 + next(30) }, () => (next(10) ? pick() : next(2) ? '' : undefined));
    const taken = Array.from({ length: next(5) }, pick);
    const whole = blocks.uniqueIds(slugs, taken);
    // Each name's group: the names reached through parents and children that are held.
    const held = new Set(slugs.filter((slug) => slug !== undefined).concat(taken));
    const group = new Map();
    const root = (name) => (group.get(name) === name ? name : root(group.get(name)));
    held.forEach((name) => group.set(name, name));
    held.forEach((name) => {
      const parent = blocks.idParent(name);
      if (parent !== null && held.has(parent)) group.set(root(name), root(parent));
    });
    const byGroup = slugs.map(() => undefined);
    new Set(slugs.filter((slug) => slug !== undefined).map(root)).forEach((key) => {
      const mine = [];
      slugs.forEach((slug, index) => { if (slug !== undefined && root(slug) === key) mine.push(index); });
      const ids = blocks.uniqueIds(mine.map((index) => slugs[index]), taken.filter((id) => root(id) === key));
      mine.forEach((index, n) => { byGroup[index] = ids[n]; });
    });
    assert.deepStrictEqual(byGroup, whole, JSON.stringify({ slugs, taken }));
  }
});

test('consecutive top-level text tokens stay one block', () => {
  const tokens = [{ type: 'paragraph', raw: 'p' }, { type: 'text', raw: 'a' }, { type: 'text', raw: 'b' },
                  { type: 'space', raw: '\n' }, { type: 'text', raw: 'c' }];
  const groups = blocks.group(tokens);
  assert.deepStrictEqual(groups.map((g) => g.tokens.length), [1, 2, 1, 1]);
  assert.notStrictEqual(groups[1].key, blocks.group([tokens[1]])[0].key);
});

// Through the page: a heading shows its inline Markdown, and its id and the text the explorer lists
// come from what it shows; ids the document writes in its HTML are given to no heading.
test('headings are named by the text they show and give way to the document\'s ids', () => {
  const { window, page, calls, errors, close } = openPage();
  page.load('<a id="overview"></a>\n\n## Overview\n\n# foo *bar*\n\n## `f() -> Promise<Object>`\n\nAfter.\n\n' +
            '## child\\_process &amp; if a<b then c\n');
  const reports = calls.filter((call) => call[0] === 'headings');
  const tree = JSON.parse(reports[reports.length - 1][1]);
  const flat = [];
  const walk = (nodes) => nodes.forEach((node) => { flat.push([node.level, node.id, node.text]); walk(node.children); });
  walk(tree);
  assert.deepStrictEqual(flat, [
    [2, 'overview-1', 'Overview'],
    [1, 'foo-bar', 'foo bar'],
    [2, 'f---promiseobject', 'f() -> Promise<Object>'],
    [2, 'child_process-if-ab-then-c', 'child_process & if a<b then c'],
  ]);
  const content = window.document.getElementById('content');
  assert.strictEqual(content.querySelectorAll('h1 em, h2 code').length, 2);
  // The paragraph after the code heading is no part of it.
  assert.strictEqual(content.querySelectorAll('h1 p, h2 p').length, 0);
  assert.deepStrictEqual(errors, []);
  close();
});

// Code that names no language goes to the first of the grammars that fit it best, so the order it
// tries them in must not depend on the order they were loaded in.
test('code is tried against the grammars in one order whatever order they came in', () => {
  const expected = ['css', 'javascript', 'python', 'corvel', 'abnf', 'clean', 'elixir', 'haskell'];
  for (const loaded of [['corvel', 'javascript', 'abnf', 'clean', 'css', 'elixir', 'haskell', 'python'],
                        ['haskell', 'elixir', 'python', 'corvel', 'css', 'clean', 'abnf', 'javascript']])
    assert.deepStrictEqual(blocks.detectionOrder(loaded), expected, loaded.join());
});
