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

const linesOf = (window) => linesWrong(window, window.corvelPage);

test('each heading gives the line it is written on, whatever its markup', () => {
  const cases = [
    { name: 'as typed', text: kinds },
    { name: 'after a long stretch of other blocks', text: 'Lead.\n\n'.repeat(200) + kinds },
    { name: 'with CR LF line ends', text: kinds.replace(/\n/g, '\r\n') },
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
