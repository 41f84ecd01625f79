'use strict';
// The line the page gives for each heading is the line of the text where that heading is written,
// however it is written and whichever of several like headings it is: the source editor goes there
// when the heading's row is chosen.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');

// Each heading's text ends in "@" and the number of the line it starts on (counted from 0); a
// heading the page shows whose text names no line is wrong too.
const linesWrong = (window, page) => {
  const wrong = [];
  const shown = window.document.getElementById('content').querySelectorAll('h1, h2, h3, h4, h5, h6');
  // All at once, as the host keeps them while the page rests, and one at a time.
  const all = page.headingLines();
  if (all.length !== shown.length) wrong.push(`${all.length} lines for ${shown.length} headings`);
  shown.forEach((heading, index) => {
    const named = /@(\d+)/.exec(heading.textContent);
    const line = page.headingLine(index, heading.id);
    const listed = all[index] || [];
    if (!named || line !== Number(named[1]) || listed[0] !== heading.id || listed[1] !== line)
      wrong.push(`${index} "${heading.textContent.trim()}": ${line}, listed ${JSON.stringify(listed)}`);
  });
  return { wrong, count: shown.length };
};

const kinds = [
  '# Plain @0',
  '',
  '## The `names(...)` form @2',
  '',
  '## *Emphasis* and **strong** @4',
  '',
  '## A [link](https://example.com "title") @6',
  '',
  '## Back\\slash \\* escapes @8',
  '',
  '## Entities &amp; &copy; &#35; @10',
  '',
  'Setext heading',
  'on two lines @12',
  '=============',
  '',
  'Setext two @16',
  '---',
  '',
  '<h2 id="raw">Raw heading @19</h2>',
  '',
  '<div>',
  '<h3>Raw heading inside a block @22</h3>',
  '<!-- <h2>not a heading</h2> -->',
  '<h3>Second raw heading @24</h3>',
  '</div>',
  '',
  '> ## Quoted heading @27',
  '>',
  '> ## Second quoted @29',
  '',
  '- item',
  '',
  '  ## Heading in an item @33',
  '- ## Heading as an item @34',
  '',
  '```',
  '## Not a heading, in code',
  '```',
  '',
  '## Twin @40',
  '',
  'Text.',
  '',
  '## Twin @40',
  '',
  '## Closed ## @46',
].join('\n');

// Raw headings in table cells (a header cell on the table's first line, a body cell on its own),
// a setext heading in a quote, a raw heading inline in a paragraph.
const cells = [
  '',
  '| <h4>Header cell @?</h4> | b |',
  '|---|---|',
  '| x | y |',
  '| z | <h5>Body cell @?</h5> |',
  '',
  '> Setext in a quote @?',
  '> ---',
  '',
  'Text <h5>Inline raw @?</h5> more.',
  '',
  '## After the cells @?',
].join('\n');

// A block of raw HTML that holds a heading of the Markdown between its tags: the text is rendered
// whole.
const details = [
  '',
  '<details>',
  '<summary>More</summary>',
  '',
  '## Inside details @?',
  '',
  '</details>',
  '',
  '## After details @?',
].join('\n');

const linesOf = (window) => linesWrong(window, window.corvelPage);

test('each heading gives the line it is written on, whatever its markup', () => {
  const cases = [
    { name: 'as typed', text: kinds },
    { name: 'after a long stretch of other blocks', text: 'Lead.\n\n'.repeat(200) + kinds },
    { name: 'with CR LF line ends', text: kinds.replace(/\n/g, '\r\n') },
    { name: 'with headings in table cells', text: kinds + cells },
    { name: 'with headings in table cells, after a long stretch', text: 'Lead.\n\n'.repeat(200) + kinds + cells },
    { name: 'beside a details block', text: kinds + details + cells },
    { name: 'beside a details block, after a long stretch', text: 'Lead.\n\n'.repeat(200) + details + kinds + cells },
    // A line too deep for the renderer has the page show the whole text as text, with its ATX
    // headings.
    { name: 'shown as text', text: '> '.repeat(300) + 'deep\n\n# Top @?\n\ntext\n\n## Below @?\n', asText: true },
  ];
  for (const c of cases) {
    // The setext heading's marker is on its second line; it starts on the line above.
    const text = c.text.split(/\r?\n/).map((line, i, all) => line.replace(/@\d+|@\?/, () =>
      '@' + (all[i + 1] !== undefined && /^=+\r?$/.test(all[i + 1]) && /^Setext heading/.test(all[i - 1] || '') ? i - 1 : i)))
      .join(c.text.includes('\r\n') ? '\r\n' : '\n');
    const opened = openPage(text);
    const result = linesOf(opened.window);
    assert.deepStrictEqual(result.wrong, [], c.name);
    assert.ok(result.count >= (c.asText ? 2 : 17), `${c.name}: ${result.count} headings shown`);
    assert.deepStrictEqual(opened.errors, [], c.name);
  }
});

test('a heading keeps its line as the text is edited above and around it', () => {
  const opened = openPage(kinds);
  const wrong = [];
  let text = kinds;
  // Each edit, then every heading's line: lines put in above all of them, a heading typed between
  // the twins, a line taken out of a quote.
  const edits = [
    { before: '# Plain', after: 'New lead.\n\n# Plain' },
    { before: 'Text.\n', after: 'Text.\n\n## Typed @?\n' },
    { before: '> ## Quoted heading @27\n>\n', after: '> ## Quoted heading @27\n' },
  ];
  for (const e of edits) {
    const at = text.indexOf(e.before);
    assert.ok(at >= 0, e.before);
    assert.ok(opened.page.edit(text.length, at, e.before.length, e.after));
    text = text.slice(0, at) + e.after + text.slice(at + e.before.length);
    const lines = text.split('\n');
    const shown = opened.window.document.getElementById('content').querySelectorAll('h1, h2, h3, h4, h5, h6');
    shown.forEach((heading, index) => {
      const marker = /@(\d+|\?)/.exec(heading.textContent)[0];
      // Twins are told apart by their order.
      const written = lines.map((line, i) => (line.includes(marker) ? i : -1)).filter((i) => i >= 0);
      const twin = Array.from(shown).slice(0, index).filter((h) => h.textContent.includes(marker)).length;
      const setext = /^=+$/.test(lines[written[twin] + 1] || '') && /^Setext heading/.test(lines[written[twin] - 1] || '');
      const expected = written[twin] - (setext ? 1 : 0);
      const line = opened.page.headingLine(index, heading.id);
      if (line !== expected) wrong.push(`after "${e.after.trim()}": ${index} "${heading.textContent.trim()}" ${line}, not ${expected}`);
    });
  }
  assert.deepStrictEqual(wrong, []);
});

test('a row whose heading is gone, or that names none, gives no line', () => {
  const { window } = openPage('# One\n\ntext\n');
  assert.strictEqual(window.corvelPage.headingLine(5, 'missing'), -1);
  assert.strictEqual(window.corvelPage.headingLine(-1, ''), -1);
  assert.strictEqual(window.corvelPage.headingLine(-1, 'one'), 0);
});

test('a heading tag the page does not show as one is no heading, and leaves the others their lines', () => {
  const cases = [
    '# Top @0\n\n<textarea>\n<h2>text of a field</h2>\n</textarea>\n\n## After @6\n\n### Third @8\n',
    '# Top @0\n\n<script>\n<h2>in a script</h2>\n</script>\n\n## After @6\n',
    '# Top @0\n\n<h2 title="<h3>">In an attribute @2</h2>\n\n## After @4\n',
    '# Top @0\n\n<div>\n<H3 class=x>Upper case @3</H3><!-- <h2>x</h2> -->\n<h4\nid="y">Split tag @4</h4>\n</div>\n\n## After @8\n',
  ];
  for (const text of cases) {
    const opened = openPage(text);
    assert.deepStrictEqual(linesOf(opened.window).wrong, [], text);
  }
});

test('headings shown and made are paired level for level, around those that differ', () => {
  const { loadMarked, loadBlocks } = require('./harness');
  const logic = loadBlocks(loadMarked());
  const marks = (...pairs) => pairs.map(([line, level]) => ({ line, level }));
  const cases = [
    { levels: [1, 2, 3], marks: marks([0, 1], [4, 2], [9, 3]), lines: [0, 4, 9] },
    // A heading shown that no token made, at the start, in the middle and at the end.
    { levels: [2, 1, 2, 3], marks: marks([0, 1], [4, 2], [9, 3]), lines: [undefined, 0, 4, 9] },
    { levels: [1, 4, 2, 3], marks: marks([0, 1], [4, 2], [9, 3]), lines: [0, undefined, 4, 9] },
    { levels: [1, 2, 3, 5], marks: marks([0, 1], [4, 2], [9, 3]), lines: [0, 4, 9, undefined] },
    // A heading made that the page does not show.
    { levels: [1, 3], marks: marks([0, 1], [4, 2], [9, 3]), lines: [0, 9] },
    { levels: [1, 2, 4, 2], marks: marks([0, 1], [3, 2], [5, 3], [8, 2]), lines: [0, 3, undefined, 8] },
    { levels: [], marks: marks([0, 1]), lines: [] },
    { levels: [2], marks: [], lines: [undefined] },
  ];
  for (const c of cases)
    assert.deepStrictEqual(logic.alignHeadingLines(c.levels, c.marks), c.lines, JSON.stringify(c.levels));
  // Thousands of headings that differ in the middle are paired at both ends at once.
  const many = Array.from({ length: 5000 }, (_, i) => 1 + (i % 6));
  const made = many.map((level, i) => ({ line: i * 2, level }));
  const shown = many.slice(0, 2500).concat([1], many.slice(2500));
  const lines = logic.alignHeadingLines(shown, made);
  assert.strictEqual(lines[0], 0);
  assert.strictEqual(lines[5000], 9998);
  assert.strictEqual(lines.filter((line) => line === undefined).length, 1);
});
