'use strict';
// The source editor's find and replace (the library's search with the page's own repairs,
// resources/editor), in Node: the editor page's scripts in a document tree, as the page carries
// them. A regular expression reads the text by characters, so a character beyond U+FFFF is one to
// "." and a class; a pattern the older reading took (needless escapes, a lone brace) still finds
// what it found, and a plain search finds exactly what it found.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const root = path.resolve(__dirname, '..', '..');
const webRequire = createRequire(path.join(root, 'web', 'package.json'));
const { JSDOM } = webRequire('jsdom');
const read = (file) => fs.readFileSync(file, 'utf8');
const library = path.join(root, 'web', 'node_modules', 'ace-builds', 'src-min');
const scripts = [
  read(path.join(library, 'ace.js')),
  read(path.join(library, 'ext-searchbox.js')),
  read(path.join(root, 'resources', 'editor', 'characters.js')),
  read(path.join(root, 'resources', 'editor', 'ace-fixes.js')),
];
const wholeSearch = read(path.join(root, 'resources', 'editor', 'whole-search.js'));

// An editor of a page with the library and the repairs; with the search's own, unless before.
const openEditor = (before) => {
  const dom = new JSDOM('<html><body><div id="editor"></div></body></html>', { runScripts: 'outside-only' });
  const window = dom.window;
  for (const script of before ? scripts : scripts.concat([wholeSearch])) window.eval(script);
  const editor = window.ace.edit('editor');
  editor.$blockScrolling = Infinity;
  return { window, editor, close: () => window.close() };
};
const pages = { now: openEditor(false), before: openEditor(true) };
test.after(() => { pages.now.close(); pages.before.close(); });

// A range as this realm's array (the page's arrays have the page's prototypes).
const plainRange = (r) => [r.start.row, r.start.column, r.end.row, r.end.column];
const ranges = (list) => Array.from(list, plainRange);
const halfCharacter = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

// What the editor does with a search over a text: every match (find all), the matches a find
// and its repeats step through from the start (one round, or until one repeats), and the text
// after a Replace All.
const searchIn = (page, text, options, replacement) => {
  const { editor } = page;
  editor.setValue(text, -1);
  editor.$search.setOptions({});
  const all = ranges(editor.$search.set(Object.assign({ wrap: true }, options)).findAll(editor.session));
  editor.moveCursorTo(0, 0);
  const steps = [];
  // As the search box finds: from the caret as its pattern changes, then on from the match.
  const find = (skipCurrent) => editor.find(options.needle, Object.assign({ wrap: true }, options, { skipCurrent }));
  for (let range = find(false), i = 0; range && i <= all.length + 1; range = find(true), i++) {
    const now = plainRange(editor.getSelectionRange());
    if (steps.length && JSON.stringify(now) === JSON.stringify(steps[0])) break;
    steps.push(now);
  }
  editor.moveCursorTo(0, 0);
  editor.replaceAll(replacement);
  return { all, steps, replaced: editor.getValue() };
};

// Text with no character beyond U+FFFF, where reading by characters changes nothing.
const plainText = [
  'a-b {x} x{2} xx a{,2} ]} \\a e \' " <b> @#%=!:,~_ k p P 8 u12 x4 c\\c / $ word cat B',
  '# Heading one, to me@example.com',
  '- abbey item *one* and [a link](http://example.com/a-b) with **bold** text',
  '<!-- a comment --> ![image](a.png) | cell | cell |',
  '\u0001 \u0008 \u0011 \u001F a\u0002 \u00008 \u0041\u00DF \u03A3\u03C3\u03C2 k s K S \u00C5\u00E5',
  'Tab\there, end.',
].join('\n');

test('a regular expression the older reading took finds and replaces what it did', () => {
  const patterns = [
    // Escapes that stand for the character itself, and braces and brackets on their own.
    'a\\-b', '\\-', '{', 'a{', '}', 'x{2}', '{x}', 'a{,2}', ']', '\\a', '\\e', "\\'", '\\"', '\\<b\\>',
    '\\@', '\\#', '\\%', '\\=', '\\!', '\\:', '\\,', '\\~', '\\_', '\\ ', '\\k', '\\p', '\\P', '\\u12',
    '\\x4', 'c\\\\c', '\\c', '\\8',
    // Octal escapes, back references, ranges from a class escape, control letters in a class.
    '\\1', '(a)\\2', '(x)\\1', '\\08', '\\101', '\\0', '[\\1]', '[\\B]', '[\\w-]', '[\\w-#]', '[#-\\d]',
    '[\\s-\\w]x', '[\\c1]', '[\\c_]', '\\cA', '[\\cH]',
    // A repeated look-ahead.
    '(?=a)*a', '(?=w){2}word', '(?!x)?c',
    // Ordinary patterns.
    '\\/', '\\$', 'a|b', '^#+ ', '\\d+', '\\bword\\b', '[^a-z ]', '.', '(\\w+)@(\\w+)', 'a.c',
    '^\\s*[-*+] ', '\\[([^\\]]+)\\]\\(([^)]+)\\)', '^#{1,6} ', '\\*\\*(.+?)\\*\\*',
    '<!--.*?-->', '!\\[.*?\\]', '\\|', 'x*', '\\t', '[\\u0041-\\u005A]', '\\u00DF', '(?<=a)-', 'S', 'k', '\\w+',
  ];
  for (const pattern of patterns) {
    for (const caseSensitive of [false, true]) {
      const options = { needle: pattern, regExp: true, caseSensitive };
      const before = searchIn(pages.before, plainText, options, '<$&>');
      const now = searchIn(pages.now, plainText, options, '<$&>');
      const label = pattern + (caseSensitive ? ' (case sensitive)' : '');
      assert.ok(before.all.length > 0, label + ': the pattern found nothing before: not a case');
      assert.deepStrictEqual(now, before, label);
      // Each is read by characters, in its own form or one with the same meaning.
      assert.ok(pages.now.editor.$search.$options.re.unicode, label + ' is read by characters');
    }
  }
});

test('a case-insensitive regular expression finds what it found, and the other cases Unicode gives', () => {
  // The Kelvin sign is a capital k, the long s a small s, the angstrom sign a capital a with a ring.
  const text = plainText + '\n\u212A \u017F \u212B';
  for (const pattern of ['k', 's', '\u00E5', '[ks]', '\\w+', '\\bk\\b']) {
    const before = searchIn(pages.before, text, { needle: pattern, regExp: true }, '<$&>');
    const now = searchIn(pages.now, text, { needle: pattern, regExp: true }, '<$&>');
    for (const range of before.all)
      assert.ok(now.all.some((r) => JSON.stringify(r) === JSON.stringify(range)), pattern + ' finds ' + range);
  }
  const found = searchIn(pages.now, text, { needle: 'k', regExp: true }, '<$&>');
  assert.ok(found.replaced.endsWith('<\u212A> \u017F \u212B'), JSON.stringify(found.replaced));
});

test('a plain search finds what it found, beside characters beyond U+FFFF too', () => {
  const text = plainText + '\n\uD83D\uDE00 a\uD835\uDC00b \uD840\uDC00-\uD83D\uDE00\uD83D\uDE00 $1 (x) [y] \\ .*';
  const needles = ['a', 'a-b', 'k', 's', 'S', '\u00DF', '\u03C3', '.', '.*', '$1', '(x)', '[y]', '\\', '{x}',
    'word', 'Heading one', '\uD83D\uDE00', '\uD835\uDC00b', '\uD840\uDC00-', 'ab'];
  for (const needle of needles) {
    for (const caseSensitive of [false, true]) {
      for (const wholeWord of [false, true]) {
        const options = { needle, caseSensitive, wholeWord };
        const label = JSON.stringify(options);
        assert.deepStrictEqual(searchIn(pages.now, text, options, '[$&]'),
          searchIn(pages.before, text, options, '[$&]'), label);
      }
    }
  }
});

test('a regular expression matches a character beyond U+FFFF whole', () => {
  // [pattern, text, what Replace All with "<$&>" gives]; "@" stands for the character.
  const cases = [
    ['Q.', 'Q@q', '<Q@>q'],
    ['^.', '@R', '<@>R'],
    ['[^a]S', 'a@S', 'a<@S>'],
    ['.', 'f@@z', '<f><@><@><z>'],
    ['\\S+', 'x@ @y', '<x@> <@y>'],
    ['(.)(.)', '@b', '<@b>'],
    ['.$', 'ab@', 'ab<@>'],
    ['[@]', 'a@b', 'a<@>b'],
    ['@{2}', '@@@', '<@@>@'],
    ['x*', '@', '<>@<>'],
    ['\\-.', '-@', '<-@>'],
    ['{.}', '{@}', '<{@}>'],
    // The offsets of matches of a pattern with named groups (the library read the line there).
    ['(?<n>.)\\k<n>', 'a@@b', 'a<@@>b'],
  ];
  for (const character of ['\u{1F600}', '\u{1D400}', '\u{20000}']) {
    for (const [pattern, text, replaced] of cases) {
      const at = (s) => s.split('@').join(character);
      const label = pattern + ' over ' + at(text);
      const result = searchIn(pages.now, at(text), { needle: at(pattern), regExp: true }, '<$&>');
      assert.strictEqual(result.replaced, at(replaced), label);
      const line = at(text);
      for (const [, start, , end] of result.all.concat(result.steps)) {
        assert.ok(!halfCharacter.test(line.slice(0, start)) && !halfCharacter.test(line.slice(start, end)),
          label + ': a match at ' + start + '-' + end + ' holds half a character');
      }
      assert.ok(result.steps.length > 0 && result.steps.length === result.all.length ||
                result.all.some((r) => r[1] === r[3]), label + ': find steps over every match');
    }
  }
  // The groups of a replacement put the characters back whole, in their new order.
  assert.strictEqual(searchIn(pages.now, '\u{1F600}b\u{1D400}', { needle: '(.)(.)(.)', regExp: true }, '$3$2$1').replaced,
    '\u{1D400}b\u{1F600}');
});

test('an expression that would split a character, given as it is, finds and replaces nothing in it', () => {
  // The library takes a ready expression as it comes: read by code units, its matches inside a
  // character are none, and a replacement that would leave half of one is not made.
  const { window, editor } = pages.now;
  const text = 'a\u{1F600}b';
  editor.setValue(text, -1);
  const found = ranges(editor.$search.set({ needle: new window.RegExp('.', 'g'), regExp: true, wrap: true }).findAll(editor.session));
  assert.deepStrictEqual(found, [[0, 0, 0, 1], [0, 3, 0, 4]]);
  editor.moveCursorTo(0, 0);
  editor.replaceAll('<$&>');
  assert.strictEqual(editor.getValue(), '<a>\u{1F600}<b>');
  editor.setValue(text, -1);
  editor.$search.set({ needle: new window.RegExp('(.)(.)', 'g') });
  editor.replaceAll('$2$1');
  assert.ok(!halfCharacter.test(editor.getValue()), JSON.stringify(editor.getValue()));
});

test('a block selection holds whole characters', () => {
  const { editor } = pages.now;
  const character = '\u{1F600}';
  editor.setValue(['b1@@@z', 'b2@@@z', 'b3  @@z'].join('\n').split('@').join(character), -1);
  // From between the halves of the first character of the first line to between those of the
  // second character of the last, in screen columns (each character two).
  editor.selection.moveToPosition({ row: 0, column: 3 });
  for (const range of editor.selection.rectangularRangeBlock({ row: 2, column: 7 }, { row: 0, column: 3 }))
    editor.selection.addRange(range);
  assert.strictEqual(editor.getSelectedText(), ['@@', '@@', ' @'].join('\n').split('@').join(character));
  // A cursor added on the line above, over the middle of a character, lands before it.
  editor.setValue('ab' + character + '\nabc', -1);
  editor.exitMultiSelectMode();
  editor.selection.moveToPosition({ row: 1, column: 3 });
  editor.selectMoreLines(-1);
  assert.deepStrictEqual(ranges(editor.selection.rangeList.ranges), [[0, 2, 0, 2], [1, 3, 1, 3]]);
});
