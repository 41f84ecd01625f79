'use strict';
// The source editor runs a regular expression in a worker first (resources/editor/search-guard.js):
// one that backtracks without end is stopped there and never holds up the page, and every other
// search finds, counts and replaces exactly what it did when it ran on the page alone. In Node, the
// editor page's scripts in a document tree, and the worker a thread running the same program.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { Worker } = require('worker_threads');
const { createRequire } = require('module');

const root = path.resolve(__dirname, '..', '..');
const webRequire = createRequire(path.join(root, 'web', 'package.json'));
const { JSDOM } = webRequire('jsdom');
const read = (file) => fs.readFileSync(file, 'utf8');
const library = path.join(root, 'web', 'node_modules', 'ace-builds', 'src-min');
const own = (name) => read(path.join(root, 'resources', 'editor', name));
const aceText = read(path.join(library, 'ace.js'));
const scripts = [aceText, read(path.join(library, 'ext-searchbox.js')), own('characters.js'), own('ace-fixes.js'),
  own('whole-search.js')];

// A worker as the page has one, on a thread: messages both ways, terminate, and a count of the
// checks it was given.
const threadPrelude = [
  "const { parentPort } = require('worker_threads');",
  'globalThis.self = globalThis;',
  'self.postMessage = (message) => parentPort.postMessage(message);',
  "parentPort.on('message', (message) => self.onmessage && self.onmessage({ data: message }));",
].join('\n');
const threads = new Set();
let checksPosted = 0;
let workersMade = 0;
class ThreadWorker {
  constructor(program) {
    workersMade += 1;
    this.thread = new Worker(threadPrelude + '\n' + program, { eval: true });
    threads.add(this.thread);
    this.thread.on('message', (data) => this.onmessage && this.onmessage({ data }));
    this.thread.on('error', (error) => this.onerror && this.onerror(error));
  }
  postMessage(message) {
    if (message.check !== undefined) checksPosted += 1;
    this.thread.postMessage(message);
  }
  terminate() {
    threads.delete(this.thread);
    this.thread.terminate();
  }
}

// An editor with the search box; guarded: with the guard and its worker, else as the page ran
// its searches before.
const openEditor = (guarded) => {
  const dom = new JSDOM('<html><body><div id="editor" style="width:800px;height:600px"></div></body></html>',
    { runScripts: 'outside-only', pretendToBeVisual: true });
  const window = dom.window;
  for (const script of guarded ? scripts.concat([own('search-guard.js')]) : scripts) window.eval(script);
  const editor = window.ace.edit('editor');
  editor.$blockScrolling = Infinity;
  let guard = null;
  if (guarded) {
    guard = window.ace.require('ace/quendrel/search-guard');
    const program = guard.workerProgram(aceText, [own('characters.js'), own('whole-search.js'), own('search-worker.js')]);
    guard.setWorkerMaker(() => new ThreadWorker(program));
  }
  window.ace.require('ace/ext/searchbox').Search(editor, true);
  return { window, editor, box: editor.searchBox, guard, close: () => window.close() };
};
const pages = { guarded: openEditor(true), before: openEditor(false) };
test.after(() => {
  pages.guarded.close();
  pages.before.close();
  for (const thread of threads) thread.terminate();
});

// Waits until a condition holds, checking as the event loop turns; fails after a minute.
const until = async (condition, what) => {
  const deadline = Date.now() + 60000;
  while (!condition()) {
    if (Date.now() > deadline) assert.fail('no ' + what + ' within a minute');
    await new Promise((resolve) => setImmediate(resolve));
  }
};
const settled = (page) => until(() => !page.guard || page.guard.waiting(page.editor) === 0, 'end of the searches');

const plainRange = (r) => [r.start.row, r.start.column, r.end.row, r.end.column];
// The box set to an expression with its options, as the user sets it.
const setBox = (page, needle, options) => {
  const { box } = page;
  box.searchInput.value = needle;
  box.regExpOption.checked = options.regExp !== false;
  box.caseSensitiveOption.checked = !!options.caseSensitive;
  box.wholeWordOption.checked = !!options.wholeWord;
  box.replaceInput.value = options.replacement || '';
};
// What the box shows and does for a search over a text: the steps of its find (and their counts),
// find all, and the text after Replace All.
const boxSearch = async (page, text, needle, options) => {
  const { editor, box } = page;
  editor.setValue(text, -1);
  setBox(page, needle, options);
  box.find(false, false);
  await settled(page);
  const steps = [[plainRange(editor.getSelectionRange()), box.searchCounter.textContent]];
  for (let i = 0; i < 6; i++) {
    box.findNext();
    await settled(page);
    steps.push([plainRange(editor.getSelectionRange()), box.searchCounter.textContent]);
  }
  editor.moveCursorTo(0, 0);
  box.findAll();
  await settled(page);
  const all = Array.from(editor.selection.getAllRanges ? editor.selection.getAllRanges() : [], plainRange);
  editor.exitMultiSelectMode();
  editor.moveCursorTo(0, 0);
  box.show(needle, true);
  setBox(page, needle, options);
  box.replaceAll();
  await settled(page);
  return { steps, all, replaced: editor.getValue() };
};

const runaway = 'a'.repeat(40);
const sample = ['# Heading one, to me@example.com', '- item *one* with [a link](http://x.org/a-b) 12 34',
  runaway + 'c', 'a\u{1F600}b \u{1D400}\u{1D400} \u00C5\u00E5 k K', '', 'Tab\there, end. aaa,bbb,ccc'].join('\n');

test('an expression that backtracks without end is stopped in the worker, and the editor goes on', async () => {
  const page = pages.guarded;
  const { editor, box, window, guard } = page;
  editor.setValue(sample, -1);
  editor.moveCursorTo(0, 0);
  // An ordinary expression first: what is refused after it never takes its place.
  setBox(page, 'a+', {});
  box.find(false, false);
  await settled(page);
  assert.strictEqual(box.searchCounter.textContent, '1 of 8');
  editor.navigateTo(0, 0);
  setBox(page, '(a+)+b', {});
  // The page answers while the expression runs: its own timer comes before the verdict.
  let pageAnswered = false;
  window.setTimeout(() => { pageAnswered = true; }, 0);
  const checksBefore = checksPosted;
  box.find(false, false);
  await until(() => box.searchCounter.textContent === guard.REFUSED, 'word in the box');
  assert.ok(pageAnswered, 'the page answered while the search ran');
  assert.ok(box.searchBox.classList.contains('ace_nomatch'));
  assert.deepStrictEqual(plainRange(editor.getSelectionRange()), [0, 0, 0, 0], 'the caret stays');
  // The same expression over the same text is refused at once; so are its find all and Replace All.
  const checks = checksPosted - checksBefore;
  box.findNext();
  box.findAll();
  box.replaceInput.value = 'x';
  box.replaceAll();
  await settled(page);
  assert.strictEqual(checksPosted - checksBefore, checks, 'the verdict was kept');
  assert.strictEqual(editor.getValue(), sample, 'nothing was replaced');
  assert.strictEqual(box.searchCounter.textContent, guard.REFUSED);
  // So are the editor's own steps (the keys of find next, the host's find all of the same).
  editor.findNext();
  assert.strictEqual(editor.findAll('(a+)+b'), 0);
  await settled(page);
  assert.deepStrictEqual(plainRange(editor.getSelectionRange()), [0, 0, 0, 0]);
  // A key typed then reaches the text.
  editor.insert('typed ');
  assert.ok(editor.getValue().startsWith('typed # Heading'));
  // The other expressions go on working, on a worker made anew.
  setBox(page, 'a{3},', {});
  box.find(false, false);
  await settled(page);
  assert.strictEqual(box.searchCounter.textContent, '1 of 1');
  assert.deepStrictEqual(plainRange(editor.getSelectionRange()), [5, 15, 5, 19]);
});

test('the worker reads the text as it is edited: an edit that makes the expression run away is caught', async () => {
  const page = pages.guarded;
  const { editor, box, guard } = page;
  editor.setValue('first line\naaaa c\nlast line', -1);
  setBox(page, '(a+)+b', {});
  box.find(false, false);
  await settled(page);
  assert.strictEqual(box.searchCounter.textContent, '0 of 0');
  // Edits of every kind between the searches: typed, removed, lines joined and split, undone.
  editor.moveCursorTo(1, 0);
  editor.insert('a'.repeat(20));
  editor.session.remove({ start: { row: 0, column: 0 }, end: { row: 0, column: 6 } });
  editor.moveCursorTo(2, 4);
  editor.insert('\nnew\nlines');
  editor.undo();
  editor.moveCursorTo(1, 0);
  editor.insert('a'.repeat(40 - editor.session.getLine(1).indexOf(' ')));
  assert.strictEqual(editor.session.getLine(1), runaway + ' c');
  box.findNext();
  await until(() => box.searchCounter.textContent === guard.REFUSED, 'word in the box');
  // The worker's copy is the page's text: counts over the edited text are those of the page alone.
  pages.before.editor.setValue(editor.getValue(), -1);
  for (const needle of ['a+', '^\\w+', 'line$', '\\n', '[^a]']) {
    for (const { editor: each, box: itsBox } of [page, pages.before]) {
      each.moveCursorTo(2, 1);
      itsBox.searchInput.value = needle;
      itsBox.regExpOption.checked = true;
      itsBox.find(false, false);
    }
    await settled(page);
    assert.strictEqual(box.searchCounter.textContent, pages.before.box.searchCounter.textContent, needle);
    assert.deepStrictEqual(plainRange(editor.getSelectionRange()), plainRange(pages.before.editor.getSelectionRange()), needle);
  }
});

test('every other search finds, counts and replaces what it did without the worker', async () => {
  // [needle, options]: expressions, plain needles (which never wait for the worker), whole words,
  // case, groups in the replacement, expressions spanning lines and empty matches.
  const cases = [
    ['a', { regExp: false }], ['.*', { regExp: false, replacement: '[$&]' }], ['k', { regExp: false, caseSensitive: true }],
    ['item', { regExp: false, wholeWord: true }],
    ['a+', {}], ['\\w+', { replacement: '<$&>' }], ['(\\w+)@(\\w+)', { replacement: '$2@$1' }], ['.', {}],
    ['^', { replacement: '> ' }], ['x*', {}], ['[^a]S', {}], ['\\d+', { caseSensitive: true }], ['k', { wholeWord: true }],
    ['\\s+$', {}], ['one\\n', {}], ['(?<w>a)\\k<w>', { replacement: '[$<w>]' }], ['\\u{1F600}', {}], ['[', {}],
    ['(a|aa)+c', {}], ['(.*,)*x', {}],
  ];
  for (const [needle, options] of cases) {
    const label = needle + ' ' + JSON.stringify(options);
    const guarded = await boxSearch(pages.guarded, sample, needle, options);
    const before = await boxSearch(pages.before, sample, needle, options);
    assert.deepStrictEqual(guarded, before, label);
  }
  assert.ok(checksPosted > 0);
});

test('a plain search runs at once, with no worker', () => {
  const page = openEditor(true);
  try {
    const made = workersMade;
    page.editor.setValue(sample, -1);
    setBox(page, 'item', { regExp: false });
    page.box.find(false, false);
    assert.strictEqual(page.box.searchCounter.textContent, '1 of 1');
    assert.strictEqual(page.guard.waiting(page.editor), 0);
    assert.strictEqual(workersMade, made);
  } finally {
    page.close();
  }
});

test('the steps of a find through its matches run the expression in the worker once', async () => {
  const page = pages.guarded;
  const { editor, box } = page;
  editor.setValue(sample, -1);
  editor.moveCursorTo(0, 0);
  setBox(page, '[a-z]+', {});
  box.find(false, false);
  await settled(page);
  const checks = checksPosted;
  const seen = [];
  for (let i = 0; i < 10; i++) {
    box.findNext();
    assert.strictEqual(page.guard.waiting(editor), 0, 'a step runs at once');
    seen.push(plainRange(editor.getSelectionRange()));
  }
  assert.strictEqual(checksPosted, checks);
  assert.strictEqual(new Set(seen.map(String)).size, 10);
  // An edit starts a new version of the text: the next step runs the expression there first.
  editor.insert('x');
  box.findNext();
  await settled(page);
  assert.strictEqual(checksPosted, checks + 1);
});
