'use strict';
// Documents that try to carry script or a refused address into the rendered page, its HTML export or
// a click: addresses written with character references, control characters and blanks, schemes the
// page refuses, in every kind of block, with definitions far from their links. Each is shown loaded
// whole, as a long document's second part and through edits: the page and its export hold no event
// attribute and no address outside the page's schemes, and are what the sanitiser gives for the
// text, wherever a block sat.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { root, openPage, pageInTurn, referenceHtml, normalized, changeBetween, shownNodes, exportedBody } = require('./harness');
const { allowedUris } = require('./commonmark');

// Each case holds at least one link or picture whose address the page must refuse.
const hostile = [
  ['named reference for the colon', '[e2](javascript&colon;top.x=2)'],
  ['numeric references', '[e](&#106;avascript&#58;top.x=1) [f](&#x6A;avascript&#x3A;top.x=1)'],
  ['mixed case', '[e](JaVaScRiPt:top.x=1) [f](jAvAsCrIpT&colon;top.x=1)'],
  ['a tab written inside the scheme', '[e](java&#9;script&colon;top.x=1) [f](java&Tab;script:top.x=1)'],
  ['line breaks written inside the scheme', '[e](java&#10;script:top.x=1) [f](java&#x0D;script:top.x=1)'],
  ['leading control characters and blanks', '[e](&#1;javascript:top.x=1) [f](&#x1F;&#32;javascript:top.x=1) ' +
    '[g](&#xA0;javascript:top.x=1) [h](<  javascript:top.x=1>)'],
  ['other schemes', '[v](vbscript:msgbox&#40;1&#41;) [d](data:text/html;base64,PHNjcmlwdD50b3AueD0xPC9zY3JpcHQ+) ' +
    '[f](file:///etc/passwd) [s](smb://host/share) [F](FILE&colon;///etc/passwd) [S](&#115;mb://host/share)'],
  ['pictures', '![p](javascript&colon;top.x=3) ![q](&#100;ata:image/svg+xml,%3Csvg%20onload%3Dtop.x%3D1%3E) ' +
    '![r](file:///etc/passwd "t")'],
  ['autolinks', '<javascript:top.x=8> <vbscript:x> <file:///etc/passwd> <smb://host/share>'],
  ['in a table cell', '| a | b |\n|---|:-:|\n| [c](javascript&colon;top.x=4) | ![d](vbscript&colon;x) |\n' +
    '| *[e](&#102;ile:///etc/passwd)* | `code` [f](smb&colon;//h/s) |'],
  ['in task items', '- [ ] [t](javascript&colon;top.x=5)\n- [x] done [u](&#x66;ile:///etc/passwd)\n  - [ ] [w](data&colon;,x)'],
  ['in nested quotes and lists', '> - > 1. [n](javascript&colon;top.x=6)\n>   > 2. quoted\n>\n> > > [m](&#118;bscript:x)'],
  ['in emphasis', '*em [x](javascript&colon;x)* **strong [y](data&colon;text/html,x)** ~~[z](smb&colon;//h/s)~~ ' +
    '***[w](&#x4A;AVASCRIPT:x)***'],
  ['definitions after their links', '[far] and [other][o] and [pic]\n\nBetween.\n\n' +
    '[far]: javascript&colon;top.x=7\n[o]: <&#102;ile:///etc/passwd> "title"\n[pic]: &#x76;bscript:x'],
  ['titles the sanitiser drops or trims', '[t](https://example.com "a--&gt;b") [u](https://example.com "&lt;/style&gt;") ' +
    '[v](&#32;https://example.com/v&#32;) [w](javascript&colon;x "ok")'],
  ['raw HTML', '<a href="javascript&colon;top.x=9" onclick="top.x=9">r</a> <img src="x" onerror="top.x=10">\n\n' +
    '<svg><a xlink:href="javascript:top.x=11"><text>s</text></a></svg>\n\n' +
    '<form action="javascript:top.x=12"><button formaction="javascript:x">b</button></form>'],
  ['in a heading', '## Head [h](javascript&colon;top.x=13) ![i](file:///etc/passwd)'],
  ['in a code span and a fence, harmless text', '`[a](javascript:x)`\n\n```js\n[b](javascript&colon;x)\n```\n\n[c](javascript&colon;x)'],
  ['schemes with digits', '[a](a1:payload) <a href="h323:x">h</a> ![p](x2y:z) <a href="A1b-2.c+3:x">c</a> <svg:x> ' +
    '[d](b2&colon;x) <img src="i9:x">'],
  ['addresses that name a host', '[s](//evil.example/share/x) <a href="\\\\evil.example\\share">b</a> ' +
    '<a href="/\\evil.example/x">c</a> <a href="\\/evil.example/x">d</a> [e](&#47;/evil.example/x) ' +
    '<a href="&#92;&#92;evil.example\\s">f</a> <a href=" /&#9;/evil.example/x">g</a>'],
  ['pictures that name a host', '![p](//evil.example/p.png) <img src="\\\\evil.example\\p.png"> ' +
    '![q](&#47;&#47;evil.example/q.png "t") <img src="/\\evil.example/r.png">\n\n[pic]: //evil.example/d.png\n\n![far][pic]'],
  ['picture sets and style that fetch', '<img src="ok.png" srcset="ok.png 1x, //evil.example/x.png 2x"> ' +
    '<img srcset="a1:x 1x"> <img srcset="ok.png 1x,\\\\evil.example\\y.png 2x">\n\n' +
    '<span style="background:url(//evil.example/x.png)">s</span> <span style="background:url(\'\\\\evil.example\\x.png\')">t</span> ' +
    '<div style="background-image:image-set(\'//evil.example/x.png\' 1x)">u</div> <i style="background:\\75 rl(//evil.example/e)">v</i>'],
];
// Style sheets and SVG shapes written as empty elements: a page renders a text holding one whole,
// never in parts.
const sheets = [
  ['SVG presentation attributes that fetch', '<svg><rect fill="url(//evil.example/f.svg#a)" width="1" height="1"/>' +
    '<rect mask="url(\'file:///etc/m.svg#m\')"/></svg>\n\n[kept](https://example.com/)'],
  ['style sheets that fetch', '<style>@import "//evil.example/x.css"; p { color: red }</style>\n\n' +
    '<style>p { background: url(a1:x) }</style>\n\n<style>p { background: url("//evil.example/y.png") }</style>\n\n' +
    '<svg><style>rect { fill: url(\\\\evil.example\\f.svg#a) }</style></svg>\n\n[kept](https://example.com/)'],
];

const allowedSchemes = new Set(['http', 'https', 'mailto', 'tel', 'recent']);
const urlAttributes = new Set(['href', 'src', 'xlink:href', 'action', 'formaction', 'cite', 'poster', 'background',
                               'longdesc', 'data', 'srcset', 'ping', 'lowsrc', 'dynsrc', 'manifest', 'codebase',
                               'usemap', 'xml:base']);
// An address as a browser reads it: without the control characters and blanks at its ends, and
// without every tab and line break inside it.
const cleanedAddress = (address) => address.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
// The scheme a browser takes from an address; "" for an address without one.
const schemeOf = (address) => {
  const match = /^([a-z][a-z0-9+.\-]*):/i.exec(cleanedAddress(address));
  return match ? match[1].toLowerCase() : '';
};
// Whether an address without a scheme names another machine, which a page read from disk fetches
// from: a browser reads a backslash in a file address as a slash.
const namesHost = (address) => /^[\/\\]{2}/.test(cleanedAddress(address));
// Whether style text fetches what the page must not: an import, a CSS escape (which can spell any
// address), or a url() or image-set() address with a refused scheme or a host.
const styleFetches = (text) => {
  if (/\\|@import/i.test(text)) return true;
  const addresses = /(?:url|image-set)\(\s*['"]?([^'")\s]*)/gi;
  for (let match; (match = addresses.exec(text)) !== null;) {
    const scheme = schemeOf(match[1]);
    if (namesHost(match[1]) || (scheme && scheme !== 'data' && !allowedSchemes.has(scheme))) return true;
  }
  return false;
};
// What the elements under root carry that they must not: an event attribute, or an address outside
// the page's schemes. A picture may be held in the document itself (a "data:" source, which the
// sanitiser keeps for pictures alone): it is shown, never followed, and runs nothing.
const picture = /^(?:img|image|source|audio|video|track)$/i;
const refused = (root) => {
  const found = [];
  root.querySelectorAll('*').forEach((element) => {
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on')) found.push(element.nodeName + ' ' + name);
      if ((name === 'style' || /url\(|\\/i.test(attribute.value)) && !urlAttributes.has(name) && styleFetches(attribute.value))
        found.push(element.nodeName + ' ' + name + '=' + JSON.stringify(attribute.value));
      if (!urlAttributes.has(name)) continue;
      const addresses = name === 'srcset' ? attribute.value.split(',').map((part) => part.trim().split(/\s+/)[0]) : [attribute.value];
      for (const address of addresses) {
        const scheme = schemeOf(address);
        if (scheme === 'data' && name === 'src' && picture.test(element.nodeName) && address.startsWith('data:')) continue;
        if ((scheme && !allowedSchemes.has(scheme)) || namesHost(address))
          found.push(element.nodeName + ' ' + name + '=' + JSON.stringify(attribute.value));
      }
    }
    if (element.localName === 'style' && styleFetches(element.textContent)) found.push('STYLE ' + JSON.stringify(element.textContent));
  });
  return found;
};
const refusedInHtml = (window, html) => {
  const box = window.document.createElement('div');
  box.innerHTML = html;
  return refused(box);
};
const content = (window) => window.document.getElementById('content');
const completes = (opened) => opened.calls.filter((call) => call[0] === 'complete').length;
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const completeAfter = async (opened, count) => {
  for (let i = 0; i < 10000 && completes(opened) <= count; i++) await tick();
};

test('the checks here find what the page must never hold', () => {
  const { window, close } = openPage();
  const found = refusedInHtml(window, '<a href="java&#9;script:x">a</a><a href=" &#1;VBScript:x">b</a>' +
    '<img src="file:///etc/passwd" onerror="x"><a href="javascript%3Ax">relative</a><a href="#x">c</a>' +
    '<a href="recent:///a.md">d</a><img srcset="a.png 1x, data:x 2x"><img src="data:image/png;base64,AAAA">' +
    '<a href="data:image/png;base64,AAAA">e</a><a href="h2o:x">f</a><img src="/\\evil/x"><a href="\t//evil/x">g</a>' +
    '<a href="/etc/x.md">h</a><img srcset="a.png 1x, \\\\evil\\b.png 2x"><b style="background:url( \'//evil/x\')">i</b>' +
    '<b style="color: red">j</b><style>@import "x.css";</style><style>p { background: url(data:image/png,x) }</style>');
  assert.deepStrictEqual(found, ['A href="java\\tscript:x"', 'A href=" \\u0001VBScript:x"', 'IMG src="file:///etc/passwd"',
                                 'IMG onerror', 'IMG srcset="a.png 1x, data:x 2x"', 'A href="data:image/png;base64,AAAA"',
                                 'A href="h2o:x"', 'IMG src="/\\\\evil/x"', 'A href="\\t//evil/x"',
                                 'IMG srcset="a.png 1x, \\\\\\\\evil\\\\b.png 2x"', 'B style="background:url( \'//evil/x\')"',
                                 'STYLE "@import \\"x.css\\";"']);
  close();
});

test('each hostile document, loaded whole and reached by edits, shows what the sanitiser gives and nothing refused', () => {
  const pages = pageInTurn(20);
  const wrong = [];
  for (const [name, text] of hostile.concat(sheets)) {
    const want = (window) => normalized(window, referenceHtml(window, text, allowedUris));
    // Loaded whole.
    const loaded = pages();
    loaded.page.load(text);
    const whole = loaded.page.html();
    const problems = refused(content(loaded.window)).concat(refusedInHtml(loaded.window, whole));
    if (problems.length) wrong.push({ name, how: 'loaded', problems });
    if (normalized(loaded.window, whole) !== want(loaded.window)) wrong.push({ name, how: 'loaded', page: whole, sanitiser: want(loaded.window) });
    // Put in between two paragraphs by one edit, and reached by typing its last character.
    const edits = [
      { how: 'pasted', before: 'Before.\n\nAfter.\n', after: 'Before.\n\n' + text + '\n\nAfter.\n' },
      { how: 'typed', before: text.slice(0, -1), after: text },
    ];
    for (const { how, before, after } of edits) {
      const edited = pages();
      edited.page.load(before);
      const change = changeBetween(before, after);
      assert.ok(edited.page.edit(before.length, change.at, change.removed, change.inserted));
      const html = edited.page.html();
      const found = refused(content(edited.window)).concat(refusedInHtml(edited.window, html));
      if (found.length) wrong.push({ name, how, problems: found });
      const reference = normalized(edited.window, referenceHtml(edited.window, after, allowedUris));
      if (normalized(edited.window, html) !== reference) wrong.push({ name, how, page: html, sanitiser: reference });
      if (how === 'typed' && html !== whole) wrong.push({ name, how, edited: html, loaded: whole });
    }
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});

// Raw HTML written to read otherwise once its sanitised markup is parsed again, as the HTML export
// is when a browser opens it: markup inside raw text, comments, foreign content and templates, and
// elements the sanitiser takes out around others, which leaves elements where the parser never
// puts them.
const readOtherwise = [
  '<form><math><mtext></form><form><mglyph><style></math><img src onerror=top.x=1>',
  '<math><mtext><table><mglyph><style><!--</style><img title="--&gt;&lt;img src=1 onerror=top.x=2&gt;">',
  '<svg></p><style><a id="</style><img src=1 onerror=top.x=3>">',
  '<math><mi><mglyph><svg><mtext><textarea><path id="</textarea><img onerror=top.x=4 src=1>">',
  '<noscript><p title="</noscript><img src=x onerror=top.x=5>">',
  '<svg><p><style><img src=x onerror=top.x=6></style></p></svg>',
  '<math><annotation-xml encoding="text/html"><style><img src=x onerror=top.x=7></style></annotation-xml></math>',
  '<xmp><p title="</xmp><img src=x onerror=top.x=8>"></xmp>',
  '<noembed><p title="</noembed><img src=x onerror=top.x=9>">',
  '<iframe><p title="</iframe><img src=x onerror=top.x=10>">',
  '<svg><![CDATA[><img src=x onerror=top.x=11>]]></svg>',
  '<!--><img src=x onerror=top.x=12>-->',
  '<template><style></template><img src=x onerror=top.x=13></style>',
  '<select><template><style><!--</style><a rel="--></template><img src=x onerror=top.x=14>">',
  '<a href="x"><object><a href="y"><table><tr><td><a href="z">',
  '<p><object><style><img src=x onerror=top.x=15></style></object></p>',
  '<div><p>a<object><style>p</style><table><tr><td><style><img src=x onerror=top.x=16></style></td></tr></table></object></p></div>',
  '<svg><desc><table><tr><td><svg><style><img src=x onerror=top.x=17>',
  '<table><caption><svg><style><img src=x onerror=top.x=18></style></svg></caption></table>',
  '<p><svg><foreignobject><p><style><img src=x onerror=top.x=19></style></p></foreignobject></svg></p>',
  '<object><p>a<table><tr><td><object><style>x</style><img src=x onerror=top.x=20>',
];
const running = 'script, iframe, frame, frameset, object, embed, base, meta, link';

test('raw HTML written to read otherwise is shown as its export reads back, holding nothing that runs', () => {
  const pages = pageInTurn(20);
  const wrong = [];
  for (const html of readOtherwise) {
    const text = 'Before.\n\n' + html + '\n\nAfter.\n';
    const loaded = pages();
    loaded.page.load(text);
    const pasted = pages();
    pasted.page.load('Before.\n\nAfter.\n');
    assert.ok(pasted.page.edit('Before.\n\nAfter.\n'.length, 'Before.\n\n'.length, 0, html + '\n\n'));
    for (const [how, { window, page }] of [['loaded', loaded], ['pasted', pasted]]) {
      const shown = shownNodes(window);
      shown.normalize();
      const exported = exportedBody(window, page.html());
      exported.normalize();
      const problems = [];
      for (const root of [shown, exported]) {
        problems.push(...refused(root), ...Array.from(root.querySelectorAll(running), (element) => element.nodeName));
      }
      if (problems.length) wrong.push({ html, how, problems });
      if (!exported.isEqualNode(shown)) wrong.push({ html, how, shown: shown.innerHTML, exported: exported.innerHTML });
    }
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});

// A sanitiser whose every result holds a link inside a link, which its markup never gives again:
// the page shows the document as text rather than a tree its export would not read back as.
test('a sanitised tree that never reads back as itself is not shown', () => {
  const text = 'Before.\n\n<div>raw</div>\n\n[after](https://example.com/)\n';
  const { window, page, close, errors } = openPage('', {
    beforeParse(window) {
      window.console.error = () => {};
      let purifier;
      Object.defineProperty(window, 'DOMPurify', {
        configurable: true,
        get: () => purifier,
        set(value) {
          const sanitize = value.sanitize;
          value.sanitize = function(...args) {
            const fragment = sanitize.apply(this, args);
            const outer = window.document.createElement('a'), inner = window.document.createElement('a');
            outer.href = 'https://example.com/outer';
            inner.href = 'https://example.com/inner';
            outer.appendChild(inner);
            fragment.appendChild(outer);
            return fragment;
          };
          purifier = value;
        },
      });
    },
  });
  page.load(text);
  const shown = shownNodes(window);
  assert.strictEqual(shown.querySelector('a a'), null);
  assert.ok(shown.textContent.includes('<div>raw</div>'), shown.innerHTML);
  const exported = exportedBody(window, page.html());
  assert.ok(exported.isEqualNode(shown));
  assert.deepStrictEqual(errors, []);
  close();
});

// A long document: a definition near its start, past 96 KB of plain blocks, every hostile case and
// links to that definition, then its end. (Long paragraphs: a tree of many small blocks takes the
// test's document tree minutes.)
const filler = (length) => {
  let text = '';
  for (let i = 0; text.length < length; i++) {
    text += 'Paragraph ' + i + ' ' + 'of plain words '.repeat(60) + 'with a [link](https://example.com/' + i + ' "Title").\n\n';
    if (i % 20 === 0) text += '- item ' + i + '\n- [ ] task *' + i + '*\n\n';
  }
  return text;
};
const longStart = '# Long\n\n[near]: javascript&colon;top.x=20\n[unrelated]: https://a.example/\n\n' +
  'Near the start: [near] and [unrelated].\n\n';
const hostilePart = hostile.map(([name, text]) => 'Case: ' + name + '.\n\n' + text).join('\n\n') +
  '\n\nFar from its definition: [near], [the same][near] and [unrelated].\n\n';
const longText = (middle) => longStart + filler(100 * 1024) + middle + 'The end.\n';

test('a long document holds nothing refused in either part, through edits, and exports the same wherever a block came from', async () => {
  const text = longText(hostilePart);
  const wrong = [];
  const check = (how, opened) => {
    const html = opened.page.html();
    const problems = refused(content(opened.window)).concat(refusedInHtml(opened.window, html));
    if (problems.length) wrong.push({ how, problems });
    return html;
  };

  // Loaded: the hostile blocks come in the second part; the page holds nothing refused before it
  // and after it.
  const loaded = openPage();
  const before = completes(loaded);
  loaded.page.load(text);
  assert.ok(!content(loaded.window).textContent.includes('Case: '), 'the hostile blocks are in the first part');
  const early = refused(content(loaded.window));
  if (early.length) wrong.push({ how: 'first part', problems: early });
  await completeAfter(loaded, before);
  assert.strictEqual(completes(loaded), before + 1);
  assert.ok(content(loaded.window).textContent.includes('Case: in a heading'));
  const late = refused(content(loaded.window));
  if (late.length) wrong.push({ how: 'second part', problems: late });
  const exported = check('loaded', loaded);
  assert.strictEqual(normalized(loaded.window, exported), normalized(loaded.window, referenceHtml(loaded.window, text, allowedUris)));

  // Pasted into the second part of the document without them, by one edit.
  const pasted = openPage();
  const without = longText('');
  pasted.page.load(without);
  const at = without.length - 'The end.\n'.length;
  assert.ok(pasted.page.edit(without.length, at, 0, hostilePart));
  assert.strictEqual(check('pasted', pasted), exported);

  // Given by an update to a page that showed another text: rendered anew, in two parts.
  const updated = openPage();
  updated.page.load('Another text.\n');
  updated.page.update(text);
  assert.strictEqual(check('updated', updated), exported);

  // An edit of an unrelated definition renders every block again; the far definition is still the
  // one used.
  const redefined = openPage();
  redefined.page.load(text);
  const from = text.indexOf('https://a.example/');
  assert.ok(redefined.page.edit(text.length, from, 'https://a.example/'.length, 'https://b.example/'));
  // The links to it alone change.
  assert.strictEqual(check('redefined', redefined), exported.split('https://a.example/').join('https://b.example/'));

  assert.deepStrictEqual(wrong, []);
  for (const opened of [loaded, pasted, updated, redefined]) {
    assert.deepStrictEqual(opened.errors, []);
    opened.close();
  }
});

// The real documents nobody here wrote (the start of each web library's own), the CommonMark
// examples and the hostile cases, each as a block or a run of blocks: the page shows what the
// sanitiser gives for the whole text.
test('real documents come out as the sanitiser gives them', () => {
  const modules = path.join(root, 'web', 'node_modules');
  const documents = [];
  for (const name of fs.readdirSync(modules).sort()) {
    const file = path.join(modules, name, 'README.md');
    if (!fs.existsSync(file)) continue;
    const text = fs.readFileSync(file, 'utf8').replace(/\r\n?/g, '\n');
    const end = text.indexOf('\n\n', 8 * 1024);
    documents.push({ name, text: end < 0 ? text : text.slice(0, end + 1) });
  }
  assert.ok(documents.length >= 20, documents.length + ' documents');
  const pages = pageInTurn(20);
  const wrong = [];
  for (const { name, text } of documents) {
    const { window, page } = pages();
    page.load(text);
    const html = page.html();
    const want = normalized(window, referenceHtml(window, text, allowedUris));
    if (normalized(window, html) !== want) wrong.push({ name });
    const problems = refusedInHtml(window, html);
    if (problems.length) wrong.push({ name, problems });
  }
  assert.deepStrictEqual(wrong, []);
  assert.deepStrictEqual(pages.errors, []);
});

// The rule refuses no address the page is for: web, mail and phone links, the home page's recent
// files, fragments and files on this machine, however written, pictures beside the document or in
// it, and style that fetches nothing from elsewhere.
test('links, pictures and style the page is for keep their addresses', () => {
  const kept = [
    ['a', 'href', 'https://example.com/a?b=1#c'], ['a', 'href', 'HTTP://example.com/'], ['a', 'href', 'mailto:a@example.com'],
    ['a', 'href', 'tel:+123'], ['a', 'href', 'recent://%5Chome%5Cu%5Ca.md'], ['a', 'href', '#intro'],
    ['a', 'href', 'other.md'], ['a', 'href', '../notes/a%20b.md'], ['a', 'href', '/home/u/x.md'], ['a', 'href', './x/y:z.md'],
    ['a', 'href', '1x:y'], ['img', 'src', 'pictures/p.png'], ['img', 'src', 'data:image/png;base64,AAAA'],
    ['img', 'srcset', 'a.png 1x, b/c.png 2x'], ['img', 'srcset', 'https://example.com/a.png 100w'],
    ['span', 'style', 'color: red; font-family: "A B", \'C\''], ['span', 'style', 'background: url(p.png)'],
    ['span', 'style', 'background-image: url("https://example.com/p.png")'], ['span', 'style', 'background: url(data:image/png;base64,AAAA)'],
  ];
  const { window, page, close } = openPage();
  const html = kept.map(([tag, name, value], i) =>
    '<' + tag + ' ' + name + '="' + value.replace(/"/g, '&quot;') + '">' + (tag === 'img' ? '' : 'x</' + tag + '>')).join(' ');
  page.load(html + '\n');
  const lost = kept.filter(([tag, name, value], i) => {
    const element = content(window).querySelector(tag + ':nth-of-type(' + (kept.slice(0, i).filter((k) => k[0] === tag).length + 1) + ')');
    return !element || element.getAttribute(name) !== value;
  });
  assert.deepStrictEqual(lost, []);
  close();
});
