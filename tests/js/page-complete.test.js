'use strict';
// The page tells the host once the whole of a loaded text is in it ("complete"), once per load: for
// a long document rendered in two parts only after the second part, which the host logs as the
// document being complete.
const test = require('node:test');
const assert = require('node:assert');
const { openPage } = require('./harness');

// Past 96 KB the page renders in two parts; the last paragraph is in the second.
const longText = () => {
  let text = '# Long\n\nStart.\n\n';
  for (let i = 0; i < 2000; i++) text += 'Paragraph ' + i + ' of a document long enough to come in two parts.\n\n';
  return text + 'The last paragraph.\n';
};
const completes = (page) => page.calls.filter((call) => call[0] === 'complete');
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
// The second part is sanitised in slices, each a task of its own: turns of the loop until the page
// has reported more than count, or has had every turn it could need.
const completeAfter = async (page, count) => {
  for (let i = 0; i < 10000 && completes(page).length <= count; i++) await tick();
};

test('the page reports the text complete once, when its last block is in the page', async () => {
  const deep = '>'.repeat(200) + ' too deep\n\nThe last paragraph.\n';
  const cases = [
    { name: 'short, rendered whole', text: '# Short\n\nThe last paragraph.\n', parts: false },
    { name: 'long, in two parts', text: longText(), parts: true },
    { name: 'shown as text', text: deep, parts: false },
  ];
  for (const { name, text, parts } of cases) {
    // As a fresh page reads its text, and as a page made ready ahead is given one.
    for (const how of ['fresh', 'load']) {
      const page = openPage(how === 'fresh' ? text : '');
      // A page made ready ahead has reported its own empty text.
      const before = how === 'fresh' ? 0 : completes(page).length;
      if (how === 'load') page.page.load(text);
      assert.strictEqual(completes(page).length - before, parts ? 0 : 1, name + ', ' + how + ': at the render');
      await completeAfter(page, before);
      await tick();
      const reported = completes(page).slice(before);
      assert.strictEqual(reported.length, 1, name + ', ' + how);
      assert.ok(reported[0][2].includes('The last paragraph.'), name + ', ' + how + ': reported before the end was in');
      // Updates and the host's later requests report nothing more.
      page.page.update(text + '\nMore.\n');
      page.page.html();
      await tick();
      assert.strictEqual(completes(page).length - before, 1, name + ', ' + how + ': after an update');
      assert.deepStrictEqual(page.errors, []);
      page.close();
    }
  }
});

test('an update ahead of the second part still reports the loaded text complete, with its end in', async () => {
  const page = openPage();
  const text = longText();
  const before = completes(page).length;
  page.page.load(text);
  page.page.update(text.replace('Start.', 'Started.'));
  const reported = completes(page).slice(before);
  assert.strictEqual(reported.length, 1);
  assert.ok(reported[0][2].includes('The last paragraph.'));
  await tick();
  assert.strictEqual(completes(page).length - before, 1);
  page.close();
});

// The edit path is compiled ahead (a sample run through the sanitiser among other things) only for
// a document whose editor shows: one that is only read never needs it.
test('the page prepares its edit path once its text is whole and edits are expected, and once', async () => {
  const warmUps = (seen) => seen.filter((html) => html.includes('<i>f</i>')).length;
  for (const when of ['before the load', 'after the text is whole']) {
    const page = openPage('');
    await tick();
    const seen = [];
    const sanitize = page.window.DOMPurify.sanitize;
    page.window.DOMPurify.sanitize = function(html, ...rest) {
      seen.push(String(html));
      return sanitize.call(this, html, ...rest);
    };
    if (when === 'before the load') page.page.expectEdits();
    const before = completes(page).length;
    page.page.load(longText());
    await completeAfter(page, before);
    assert.strictEqual(completes(page).length - before, 1, when);
    await tick();
    if (when !== 'before the load') {
      assert.strictEqual(warmUps(seen), 0, when + ': prepared before edits were expected');
      page.page.expectEdits();
      await tick();
    }
    assert.ok(warmUps(seen) > 0, when + ': not prepared');
    const prepared = warmUps(seen);
    page.page.expectEdits();
    await tick();
    assert.strictEqual(warmUps(seen), prepared, when + ': prepared twice');
    assert.deepStrictEqual(page.errors, []);
    page.close();
  }
});

// Whatever reads the content whole from outside (an export, a print) asks the page to settle first
// and then has every code block coloured: also when it asks while the page is still being read,
// from a listener of the document's end of reading that came before the page's own (a script of
// the host's that reached a page not yet at its render script), and when an edit came before the
// second part of a long document was in.
test('whatever reads the whole content has every code block coloured, however early it asks', async () => {
  let text = '# Code\n\n';
  for (let i = 0; i < 260; i++) {
    text += 'Paragraph ' + i + ' of a document long enough to come in two parts, with its code. '.repeat(5) + '\n\n';
    if (i % 20 === 0) text += '```js\nlet x' + i + ' = ' + i + ';\n```\n\n';
  }
  text += '```js\nlet last = 1;\n```\n';
  const coloured = (window, html) => {
    const box = window.document.createElement('div');
    box.innerHTML = html;
    const codes = Array.from(box.querySelectorAll('pre code'));
    return { codes: codes.length, uncoloured: codes.filter((code) => !code.classList.contains('hljs')).length };
  };
  for (const when of ['ahead of the page', 'after an edit in the first part']) {
    let html = null, readingWhenAsked = null;
    const page = openPage(text, {
      beforeParse(window) {
        window.hljs.highlightElement = (code) => {
          code.dataset.highlighted = 'yes';
          code.classList.add('hljs');
        };
        if (when !== 'ahead of the page') return;
        window.document.addEventListener('DOMContentLoaded', () => {
          readingWhenAsked = true;
          window.corvelPage.settled(() => { html = window.corvelPage.html(); });
        });
      },
    });
    if (when !== 'ahead of the page') {
      page.page.edit(page.window.document.getElementById('raw-markdown-payload').textContent.length, 2, 0, 'Edited ');
      page.page.settled(() => { html = page.page.html(); });
    }
    for (let i = 0; i < 10 && html === null; i++) await tick();
    assert.ok(html !== null, when + ': never answered');
    if (when === 'ahead of the page') assert.ok(readingWhenAsked, when);
    const { codes, uncoloured } = coloured(page.window, html);
    assert.strictEqual(codes, 14, when);
    assert.strictEqual(uncoloured, 0, when);
    assert.ok(html.includes('let last'), when + ': the second part is in');
    assert.deepStrictEqual(page.errors, [], when);
    page.close();
  }
});

// Far headings, raw HTML, paragraphs that start a container and ones that cannot, lists, tables
// and code: a text whose containers each hold a mix.
const mixedText = () => {
  let text = '# Start\n\nFirst paragraph.\n\n';
  for (let i = 0; i < 1400; i++) {
    text += 'Paragraph ' + i + ' with *emphasis* and a [link](#x' + i + ') in a long document.\n\n';
    if (i % 37 === 0) text += '## Heading ' + i + '\n\n';
    if (i % 53 === 0) text += '<div class="raw" id="raw' + i + '"><p>raw ' + i + '</p></div>\n\n';
    if (i % 41 === 0) text += '- item ' + i + '\n- item\n\n| a | b |\n|---|---|\n| ' + i + ' | x |\n\n';
    if (i % 29 === 0) text += '```js\nlet v' + i + ' = ' + i + ';\n```\n\n';
    if (i % 31 === 0) text += '<p align="center">centred ' + i + '</p>\n\n';
  }
  return text + '### The end\n\nThe last paragraph.\n';
};
const containers = (window) => Array.from(window.document.getElementById('content').children, (box) => box.outerHTML);
const headingIds = (window) =>
  Array.from(window.document.getElementById('content').querySelectorAll('h1, h2, h3'), (heading) => heading.id);

// The code blocks past the first few are coloured by a chain of short tasks once the page is idle.
// While the page is hidden (its view gave way to the source) the chain waits, and it goes on once
// the page shows again; whatever reads the content meanwhile still gets it all coloured.
test('the idle colouring waits while the page is hidden and goes on once it shows', async () => {
  let text = '# Code\n\n';
  for (let i = 0; i < 120; i++) text += 'Block ' + i + '.\n\n```js\nlet x' + i + ' = ' + i + ';\n```\n\n';
  let state = 'visible', coloured = 0;
  const page = openPage(text, {
    beforeParse(window) {
      Object.defineProperty(window.document, 'visibilityState', { configurable: true, get: () => state });
      window.hljs.highlightElement = (code) => {
        coloured++;
        code.dataset.highlighted = 'yes';
        code.classList.add('hljs');
      };
      // Every look at the clock finds ten milliseconds gone: the chain colours a block a task.
      const now = window.performance.now.bind(window.performance);
      let ahead = 0;
      window.performance.now = () => now() + (ahead += 10);
    },
  });
  const turnsUntil = async (done) => { for (let i = 0; i < 20000 && !done(); i++) await tick(); };
  const show = (shown) => {
    state = shown ? 'visible' : 'hidden';
    page.window.document.dispatchEvent(new page.window.Event('visibilitychange'));
  };
  // The first blocks are coloured with the render, the others by the chain.
  await turnsUntil(() => coloured > 25);
  show(false);
  const whenHidden = coloured;
  assert.ok(whenHidden < 120, 'the chain was over before the page was hidden');
  for (let i = 0; i < 300; i++) await tick();
  assert.ok(coloured <= whenHidden + 1, 'coloured while hidden: ' + (coloured - whenHidden));
  show(true);
  await turnsUntil(() => coloured === 120);
  assert.strictEqual(coloured, 120);
  // Hidden again before an edit's new block is coloured: an export asked then still gets it coloured.
  show(false);
  page.page.update(text + '```js\nlet more = 1;\n```\n');
  let html = null;
  page.page.settled(() => { html = page.page.html(); });
  await turnsUntil(() => html !== null);
  assert.ok(html !== null, 'the export was never answered');
  assert.ok(html.includes('let more'));
  assert.ok(!/class="[^"]*language-js(?![^"]*hljs)[^"]*"/.test(html), 'an uncoloured block in the export');
  assert.deepStrictEqual(page.errors, []);
  page.close();
});

// A long document's second part goes into the page's containers slice by slice while the first
// part stays shown; a caller that needs the content whole at once (an export) has it grouped in
// one go instead. Both must give the same content, container for container: later edits find
// their blocks by the containers. The text mixes what the grouping turns on: headings and raw
// HTML far down (shown with the first part), paragraphs that start a container and ones that
// cannot (with attributes), lists, tables, code and stray inline HTML.
test('a long document filled slice by slice gets the same containers as one filled at once', async () => {
  const text = mixedText();
  const sliced = openPage(text);
  // Before the second part is in, every heading shows already, in document order.
  assert.strictEqual(completes(sliced).length, 0);
  const idsWhileFilling = headingIds(sliced.window);
  await completeAfter(sliced, 0);
  assert.strictEqual(completes(sliced).length, 1);
  assert.deepStrictEqual(headingIds(sliced.window), idsWhileFilling);

  const atOnce = openPage(text);
  atOnce.page.html();
  assert.ok(atOnce.window.document.getElementById('content').classList.contains('grouped'));
  const expected = containers(atOnce.window);
  assert.ok(expected.length > 10, 'the text is long enough to be grouped');
  assert.deepStrictEqual(containers(sliced.window), expected);
  // Asked for whole after a few slices, with some blocks in containers out of the page already.
  const midway = openPage(text);
  let slices = 0;
  const sanitize = midway.window.DOMPurify.sanitize;
  midway.window.DOMPurify.sanitize = function(...args) {
    slices++;
    return sanitize.apply(this, args);
  };
  for (let i = 0; i < 1000 && slices < 1; i++) await tick();
  assert.ok(slices >= 1, 'no slice ran');
  assert.strictEqual(completes(midway).length, 0, 'the fill was over before it was asked for whole');
  midway.page.html();
  assert.deepStrictEqual(containers(midway.window), expected);
  assert.deepStrictEqual(midway.errors, []);
  midway.close();
  // An edit after the fill finds its blocks in the containers the slices made.
  sliced.page.update(text.replace('Paragraph 700 ', 'Edited paragraph 700 '));
  assert.ok(sliced.window.document.getElementById('content').textContent.includes('Edited paragraph 700'));
  assert.deepStrictEqual(sliced.errors, []);
  assert.deepStrictEqual(atOnce.errors, []);
  sliced.close();
  atOnce.close();
});

// At the end of a long document's fill its containers go into the page a few at a time, each after
// those already in, and the first part's blocks move into them from where they were shown: the
// page never holds the whole content's insertion in one task.
test('the containers of a long document go into the page over several tasks, its headings in order after each', async () => {
  const text = mixedText();
  const atOnce = openPage(text);
  atOnce.page.html();
  const expected = containers(atOnce.window);
  const ids = headingIds(atOnce.window);
  atOnce.close();
  // Every look at the clock finds the task's time spent: once the first part's start is in, each
  // task puts one container in.
  const hurried = (window) => {
    const now = window.performance.now.bind(window.performance);
    let ahead = 0;
    window.performance.now = () => now() + (ahead += 25);
  };
  // In the page are containers with the text's start and first-part blocks still waiting for theirs.
  const partlyIn = (page) => {
    const shown = page.window.document.getElementById('content').textContent;
    return shown.includes('Paragraph 700 ') && !shown.includes('Paragraph 1399 ');
  };
  const sliced = openPage(text, { beforeParse: hurried });
  let partly = 0;
  for (let i = 0; i < 20000 && completes(sliced).length === 0; i++) {
    await tick();
    if (partlyIn(sliced)) partly++;
    assert.deepStrictEqual(headingIds(sliced.window), ids);
  }
  assert.strictEqual(completes(sliced).length, 1);
  assert.ok(partly > 1, 'the containers went in at once');
  assert.deepStrictEqual(containers(sliced.window), expected);
  // Asked for whole with some containers in: the rest go in at once, and no task of the old chain
  // changes the content after.
  const midway = openPage(text, { beforeParse: hurried });
  for (let i = 0; i < 20000 && !partlyIn(midway); i++) await tick();
  assert.ok(partlyIn(midway), 'no container went in before the last');
  midway.page.html();
  assert.deepStrictEqual(containers(midway.window), expected);
  for (let i = 0; i < 200; i++) await tick();
  assert.deepStrictEqual(containers(midway.window), expected);
  assert.strictEqual(completes(midway).length, 1);
  assert.deepStrictEqual(sliced.errors, []);
  assert.deepStrictEqual(midway.errors, []);
  sliced.close();
  midway.close();
});

// The component library loaded after the page's scripts hooks the document's clicks and keys and
// looks through the whole page at each: its hooks skip that while no text the page rendered held
// its markup, and run as before once one has. What hooks the document after the page has loaded
// is not held back.
test('the component library hears clicks and keys once a text of the page holds its markup', async () => {
  const library = "window.heard = []; ['click', 'keydown', 'keyup', 'focusin'].forEach(function(type) {" +
    " document.addEventListener(type, function(event) { window.heard.push(event.type); }, true); });";
  const send = (page) => {
    const { window } = page;
    window.heard.length = 0;
    const target = window.document.querySelector('#content p');
    target.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    target.dispatchEvent(new window.KeyboardEvent('keydown', { bubbles: true, key: 'a' }));
    target.dispatchEvent(new window.KeyboardEvent('keyup', { bubbles: true, key: 'a' }));
    target.dispatchEvent(new window.FocusEvent('focusin', { bubbles: true }));
    return Array.from(window.heard).sort();
  };
  const all = ['click', 'focusin', 'keydown', 'keyup'];
  const plain = '# Plain\n\nNo components here.\n';
  const page = openPage(plain, { afterPage: library });
  await tick();
  assert.deepStrictEqual(send(page), ['focusin']);
  const later = [];
  page.window.document.addEventListener('keydown', () => later.push('keydown'));
  send(page);
  assert.deepStrictEqual(later, ['keydown'], 'a hook made after the page loaded');
  // An edit that brings markup in lets the library hear from then on, also once it is gone.
  page.page.update(plain + '\n<button type="button" data-bs-dismiss="alert">Close</button>\n');
  assert.deepStrictEqual(send(page), all);
  page.page.update(plain);
  assert.deepStrictEqual(send(page), all);
  assert.deepStrictEqual(page.errors, []);
  page.close();
  for (const markup of ['<button type="button" data-bs-toggle="collapse" data-bs-target="#more">More</button>',
                        '<div class="dropdown-menu"><a class="dropdown-item" href="#x">x</a></div>',
                        '<button type="button" data-bs-slide="next">Next</button>']) {
    const other = openPage('# Components\n\n' + markup + '\n\nText.\n', { afterPage: library });
    await tick();
    assert.deepStrictEqual(send(other), all, markup);
    other.close();
  }
});
