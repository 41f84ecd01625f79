// The rendered page's logic that needs no layout: how the text is lexed (with the bounds that keep
// hostile text from taking minutes), how its top-level tokens make blocks, which tokens and blocks
// an edit changes, whether a block's raw HTML stays inside it, the lines that open too many lists
// or quotes, the heading slugs and ids, and the order in which code that names no language meets
// the grammars. The page's script (render.js) calls it with the page's marked; Node loads the same
// file for the tests, where it is exported.
//
// Each call of the factory keeps its own state: whether the last tokens had their raw HTML shown
// as text, and what the inline rules spent of their budget in the render under way.
const corvelBlocks = function(marked) {
  'use strict';
  // The page's script before this one; in Node, its module.
  const styleText = typeof corvelStyleText !== 'undefined' ? corvelStyleText : require('./style-text.js');
  // The addresses the sanitiser lets links and pictures keep: the schemes the host follows, and
  // addresses without a scheme that stay on this machine. A scheme is a letter, then letters,
  // digits, "+", "." or "-", then ":" ("h323:" is one). "//host/..." and "\\host\..." (the engine
  // reads a backslash in a file address as a slash) name another machine, which a page read from
  // disk fetches from.
  const allowedUris = /^(?:(?:https?|mailto|tel|recent):|(?![a-z][a-z\d+.\-]*:|[\/\\]{2}))/i;
  // An address as the sanitiser tests it: without every blank and control character, which the
  // engine drops at its ends and, for tabs and line breaks, inside it.
  const addressAllowed = function(address) {
    return allowedUris.test(String(address).replace(/[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g, ''));
  };
  // Style text (a style attribute or element, an SVG presentation attribute) fetches what its
  // urls, image-set() and the like name, and what its at-rules load. It is judged from its tokens
  // as the engine reads them (style-text.js), never from a pattern over its characters: each
  // address in it follows the rule (a picture held in the document, "data:", as on a picture).
  // An escape can spell any address or name, so style text holding one is refused whole, as is
  // an import or a font (one document's page loads no style sheet and no font), and one with an
  // unquoted address the engine gives up on (a bad url), which shows nothing.
  const fetchingRules = /^(?:import|font-face)$/;
  const styleAllowed = function(text) {
    const read = styleText.read(text);
    if (read.escaped || read.badUrl || read.atRules.some(function(name) { return fetchingRules.test(name); })) return false;
    return read.addresses.every(function(address) { return addressAllowed(address) || /^data:/i.test(address.trim()); });
  };
  // Attributes the sanitiser keeps as text, whatever they hold, and those it tests as one address.
  const textAttributes = /^(?:alt|class|for|id|label|name|pattern|placeholder|role|summary|title|value|xmlns)$/;
  const addressAttributes = /^(?:href|src|xlink:href|action|formaction|poster|background|cite|data|codebase|longdesc|usemap)$/;
  // Has the sanitiser hold every address of a node to the rule, not only an attribute's whole
  // value: each candidate of a srcset, and the addresses of style text. Called once per page.
  const guardAddresses = function(purifier) {
    purifier.addHook('uponSanitizeAttribute', function(node, data) {
      const name = data.attrName, value = data.attrValue;
      if (name === 'srcset' || name === 'imagesrcset') {
        data.keepAttr = value.split(/[\s,]+/).every(function(part) { return part === '' || addressAllowed(part); });
      } else if (name === 'style' || (!textAttributes.test(name) && !addressAttributes.test(name) && /[(\\]/.test(value))) {
        if (!styleAllowed(value)) data.keepAttr = false;
      }
    });
    // The engine reads a style element's own text alone, not that of elements inside it (which
    // an SVG style can hold): the text around them would be read as one, and differently.
    purifier.addHook('uponSanitizeElement', function(node, data) {
      if (data.tagName === 'style' && (node.firstElementChild || !styleAllowed(node.textContent))) node.textContent = '';
    });
  };
  const voidTags = /^(?:area|br|col|embed|hr|img|input|source|track|wbr)$/;
  const unsplittable = /^(?:script|style|textarea|title|xmp|iframe|noembed|noframes|noscript|plaintext|template|meta|link|base|html|head|body|frameset|frame)$/;
  let registered = false;
  // Every stretch from a "<" to the next ">" taken out, as "<[^>]*>" would, in one pass: the
  // expression looks for a ">" again from every "<", which on a long text with many "<" and no
  // ">" after them takes time that grows with the square of its length.
  const between = function(text, open, close) {
    let kept = '', at = 0;
    for (;;) {
      const start = text.indexOf(open, at);
      if (start < 0) break;
      const end = text.indexOf(close, start + open.length);
      if (end < 0) break;
      kept += text.slice(at, start);
      at = end + close.length;
    }
    return at === 0 ? text : kept + text.slice(at);
  };
  // The slug of a text as the page shows it: lower case, without every character that is not an
  // ASCII letter or digit, "_", "-" or white space, and with each run of white space one "-".
  const slugOf = function(text) {
    return String(text).toLowerCase().replace(/[^\w\s-]/g, '').trim().replace(/\s+/g, '-');
  };
  // The slug of a text that may hold markup.
  const cleanId = function(text) {
    return slugOf(between(String(text), '<', '>'));
  };
  const escapeHtml = function(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  };
  // Raw HTML that leaves elements open deeper than this is shown as text: parsing and sanitising
  // deeply nested elements takes time that grows with the square of the depth. Templates count
  // more: a template's content is a document fragment of its own, so the engine's limit on the
  // depth of the element tree does not hold for it. Elements are counted as the HTML parser builds
  // them, and where it is not known how, as the deeper of the ways: those whose end tag may be
  // left out, and void ones, are not counted; an "a" (or "nobr") closes the one still open above
  // it, as does a "button"; a form inside a form is not made (outside templates); an end tag
  // closes its element and what is open inside it when the parser would, and otherwise does
  // nothing. No element is closed past a template, a table or a cell (their contents are a scope
  // of their own). Inside SVG or MathML every element counts.
  const maxNesting = 128, maxTemplateNesting = 64;
  const anyTag = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)((?:[^<>"']|"[^"<>]*"|'[^'<>]*')*)(>?)/g;
  const uncounted = /^(?:p|li|dt|dd|tr|td|th|thead|tbody|tfoot|option|optgroup|rb|rt|rp|rtc|colgroup|caption|html|head|body|area|base|br|col|embed|hr|img|input|link|meta|source|track|wbr|param|keygen)$/;
  const closesItself = /^(?:a|nobr|button)$/;
  // Elements the parser closes nothing past, and those an end tag of another name does not close
  // past.
  const scopeBoundary = /^(?:template|table|td|th|caption|applet|object|marquee|html|mi|mo|mn|ms|mtext|annotation-xml|foreignobject|desc|title)$/;
  const special = /^(?:address|applet|area|article|aside|base|basefont|bgsound|blockquote|body|br|button|caption|center|col|colgroup|dd|details|dir|div|dl|dt|embed|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hgroup|hr|html|iframe|img|input|keygen|li|link|listing|main|marquee|menu|meta|nav|noembed|noframes|noscript|object|ol|p|param|plaintext|pre|script|search|section|select|source|style|summary|table|tbody|td|template|textarea|tfoot|th|thead|title|tr|track|ul|wbr|xmp)$/;
  // Where in the open elements the parser finds an element of the name for a tag that closes it:
  // above the nearest scope boundary, and for an element that is not special, above the nearest
  // special one (-1 when not found).
  const openAt = function(stack, name) {
    const crossesSpecial = special.test(name);
    for (let i = stack.length - 1; i >= 0; i--) {
      if (stack[i] === name) return i;
      if (scopeBoundary.test(stack[i]) || (!crossesSpecial && special.test(stack[i]))) return -1;
    }
    return -1;
  };
  // The raw HTML tokens of a top-level token and the tags it holds (each { name, end, closed }),
  // found once: the top-level tokens an edit leaves are kept as they were, and a walk through
  // every token of a long document with raw HTML cost each update tens of milliseconds.
  const htmlOf = new WeakMap();
  const noHtml = { tokens: [], tags: [] };
  const htmlIn = function(token) {
    let found = htmlOf.get(token);
    if (found) return found;
    const tokens = [], tags = [];
    marked.walkTokens([token], function(t) {
      if (t.type !== 'html') return;
      tokens.push(t);
      anyTag.lastIndex = 0;
      let match;
      while ((match = anyTag.exec(t.raw))) {
        const name = match[2].toLowerCase();
        if (!uncounted.test(name)) tags.push({ name: name, end: match[1] === '/', closed: match[4] === '>' && match[3].slice(-1) === '/' });
      }
    });
    found = tokens.length ? { tokens: tokens, tags: tags } : noHtml;
    htmlOf.set(token, found);
    return found;
  };
  // The elements left open (a list of names, innermost last) after the tags of one token; null
  // when they go deeper than the bound.
  const openAfter = function(open, tags) {
    let stack = open, templates = -1;
    for (const tag of tags) {
      if (stack === open) stack = open.slice();
      const foreign = stack.indexOf('svg') >= 0 || stack.indexOf('math') >= 0;
      if (tag.end) {
        const at = openAt(stack, tag.name);
        if (at >= 0) stack.length = at;
        continue;
      }
      if (foreign && tag.closed) continue;
      if (!foreign) {
        if (closesItself.test(tag.name)) {
          const at = openAt(stack, tag.name);
          if (at >= 0) stack.length = at;
        } else if (tag.name === 'form' && stack.indexOf('form') >= 0 && stack.indexOf('template') < 0) {
          continue;
        }
      }
      stack.push(tag.name);
      if (stack.length > maxNesting) return null;
      if (tag.name === 'template') {
        if (templates < 0) templates = stack.filter(function(name) { return name === 'template'; }).length - 1;
        if (++templates > maxTemplateNesting) return null;
      }
    }
    return stack;
  };
  // Marks every raw HTML token of the text as shown as text or not: a top-level token whose tags
  // would leave elements open deeper than the bound is shown as text, and the elements open stay
  // as they were before it. Gives what tells the tokens shown as text apart ("" when there are
  // none): where each stands among the tokens with raw HTML. Whether the text may hold a "<" is
  // given when the caller knows it.
  const boundNesting = function(text, tokens, angle) {
    let open = [], shownAsText = '', index = 0;
    if (angle === undefined ? text.indexOf('<') >= 0 : angle) {
      for (let i = 0; i < tokens.length; i++) {
        const found = htmlIn(tokens[i]);
        if (found === noHtml) continue;
        const after = openAfter(open, found.tags);
        const asText = after === null;
        if (asText) shownAsText += '\u0000as text ' + index;
        else open = after;
        for (const token of found.tokens) token.asText = asText;
        index++;
      }
    }
    return shownAsText;
  };
  // A line that opens more block containers (list items, quotes) at its start than this is shown,
  // with the whole text, as text: the lexer lexes the rest of such a line again for each container
  // it is in, and the lines after it again for each one they may continue, so its time grows with
  // the cube of their number (a line of 5,600 "- " took minutes). Lists and quotes nested this deep
  // on one line are not written by hand. A line in a fenced or indented code block at the top level
  // opens nothing and costs nothing: such lines do not count.
  const maxContainers = 256;
  const containerMarker = /[ \t]{0,3}(?:>|[-+*](?=[ \t\n]|$)|\d{1,9}[.)](?=[ \t\n]|$))[ \t]*/y;
  const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
  // The lines that start with more containers than the bound: where each starts, where it ends,
  // and its first marker.
  const deepLines = function(text) {
    const found = [];
    for (let line = 0; line < text.length; ) {
      const end = text.indexOf('\n', line);
      const lineEnd = end < 0 ? text.length : end;
      containerMarker.lastIndex = line;
      let depth = 0, first = '';
      while (depth <= maxContainers && containerMarker.exec(text)) {
        if (!depth) first = text.slice(line, containerMarker.lastIndex);
        depth++;
      }
      // "- - - ..." is a rule, not lists.
      if (depth > maxContainers && !thematicBreak.test(text.slice(line, lineEnd)))
        found.push({ start: line, end: lineEnd, first: first });
      if (end < 0) break;
      line = end + 1;
    }
    return found;
  };
  // Whether a line of the text opens more containers than the bound. Where such lines are is
  // learnt from the block structure of the text with each of them cut to its first container and
  // a letter: that lexes in linear time, and a line in a code block at the top level is there
  // whatever follows its first marker, since only a closing fence or the end of the text ends
  // such a block, and what comes before the line is the same up to its first container. Blocks
  // inside lists or quotes are not looked into: their lines count.
  const tooDeep = function(text, deep) {
    if (!deep.length) return false;
    let cut = '', from = 0;
    const starts = [];
    deep.forEach(function(line) {
      cut += text.slice(from, line.start);
      starts.push(cut.length);
      cut += line.first + 'x';
      from = line.end;
    });
    cut += text.slice(from);
    let tokens;
    try {
      tokens = new marked.Lexer(marked.defaults).blockTokens(cut, []);
    } catch (error) {
      return true;
    }
    const code = [];
    let offset = 0;
    tokens.forEach(function(token) {
      if (token.type === 'code') code.push({ start: offset, end: offset + token.raw.length });
      offset += token.raw.length;
    });
    if (offset !== cut.length) return true;
    let block = 0;
    return starts.some(function(start) {
      while (block < code.length && code[block].end <= start) block++;
      return !(block < code.length && code[block].start <= start);
    });
  };
  // Inline constructs whose tokenizer looks ahead for its end: on a long paragraph full of their
  // delimiters the lexer's time grows with the square of the paragraph's length. Each inline text
  // at the top (a paragraph, a heading, a table cell, with what is lexed inside its links and
  // emphasis) has a budget of its own, a constant and a number of characters for each of its own:
  // each call of such a rule is charged what it really looks through, and once the budget is spent
  // what is left of them in that text is taken as text. Ordinary text, however long, spends a few
  // times its length; only a text whose rules look through it again and again runs out, and only
  // that text is shown otherwise. (Charged by characters, not by time, so that a render gives the
  // same result however busy the machine is.)
  const lookingAhead = ['emStrong', 'del', 'link', 'reflink', 'tag', 'codespan', 'autolink', 'url'];
  const inlineBase = 1000 * 1000, inlinePerCharacter = 64;
  // The budget of the inline text being lexed, and the calls of charged rules under way (inline
  // texts lexed inside one are part of the text it belongs to).
  let inlineBudget = 0, inlineSpent = 0, charging = 0;
  // What the delimiter rules' closing-run search looks through: the library searches for the end
  // of an emphasis or a strike-through with one expression, from the opening run on, and stops at
  // the end it finds or at the last place one could be. Each search is measured as it goes.
  let searched = 0;
  const measuredSearch = function(expression) {
    return {
      lastIndex: 0,
      exec: function(text) {
        expression.lastIndex = this.lastIndex;
        const from = this.lastIndex;
        const found = expression.exec(text);
        this.lastIndex = expression.lastIndex;
        searched += (found ? expression.lastIndex : text.length) - from;
        return found;
      }
    };
  };
  const measuredRules = new WeakMap(), measuring = new WeakSet();
  const withMeasuredSearch = function(rules) {
    if (measuring.has(rules)) return rules;
    let measured = measuredRules.get(rules);
    if (!measured) {
      const inline = Object.create(rules.inline);
      ['emStrongRDelimAst', 'emStrongRDelimUnd', 'delRDelim'].forEach(function(name) {
        if (rules.inline[name]) inline[name] = measuredSearch(rules.inline[name]);
      });
      measured = Object.assign({}, rules, { inline: inline });
      measuredRules.set(rules, measured);
      measuring.add(measured);
    }
    return measured;
  };
  // How far from its start a stretch of text runs before one of the characters of stop (or how far
  // the search went, up to limit, when none comes first).
  const runTo = function(src, from, stop, limit) {
    const end = Math.min(src.length, limit);
    for (let i = from; i < end; i++) if (stop.indexOf(src.charAt(i)) >= 0) return i;
    return end;
  };
  // What a call of a rule that found nothing looked through, as far as limit: the rules give up
  // at their first character unless it opens their construct; a link's label ends at its first
  // "]" outside a nested pair of brackets, a tag at its ">" or the next "<", an address at a
  // blank. Where a code span or a quoted value may carry the search on, the rest of the text is
  // charged.
  const emailRun = /[A-Za-z0-9._+-]*/y;
  const lookedThrough = function(name, src, limit) {
    const first = src.charAt(0);
    switch (name) {
    case 'codespan':
      return first === '`' ? src.length : 0;
    case 'link':
    case 'reflink': {
      if (first !== '[' && !(first === '!' && src.charAt(1) === '[')) return 0;
      let depth = 0;
      const end = Math.min(src.length, limit);
      for (let i = first === '!' ? 2 : 1; i < end; i++) {
        const c = src.charAt(i);
        if (c === '\\') i++;
        else if (c === '`') return src.length;
        else if (c === '[') depth++;
        else if (c === ']' && depth-- === 0) {
          // An inline link goes on with its destination and title.
          if (src.charAt(i + 1) !== '(') return i + 1;
          const close = runTo(src, i + 2, ')"\'<', limit);
          return close < src.length && src.charAt(close) !== ')' ? src.length : close + 1;
        }
      }
      return end;
    }
    case 'tag':
    case 'autolink': {
      if (first !== '<') return 0;
      const second = src.charAt(1);
      if (second === '!' || second === '?') return src.length;
      if (!/[A-Za-z\/]/.test(second)) return 1;
      const stop = runTo(src, 1, '<>"\'', limit);
      return stop < src.length && (src.charAt(stop) === '"' || src.charAt(stop) === "'") ? src.length : stop + 1;
    }
    case 'url':
      emailRun.lastIndex = 0;
      return Math.max(runTo(src, 0, ' \t\n<', limit), emailRun.test(src.length > limit ? src.slice(0, limit) : src) ? emailRun.lastIndex : 0);
    default:
      return src.length;
    }
  };
  // The context of the inline text being lexed (see the mask hook below): its length, and the last
  // run of e-mail characters measured in it.
  let inline = null;
  const boundedTokenizers = function() {
    const tokenizer = {};
    lookingAhead.forEach(function(name) {
      const original = marked.Tokenizer.prototype[name];
      const delimited = name === 'emStrong' || name === 'del';
      tokenizer[name] = function(src) {
        // Undefined (no token here), not false: false would have the library try it again.
        if (inlineSpent > inlineBudget) return undefined;
        // These lex the text inside their token as an inline text of its own.
        const outer = inline;
        const rules = this.rules;
        const searchedBefore = searched;
        let token;
        charging++;
        if (delimited) this.rules = withMeasuredSearch(rules);
        try {
          token = original.apply(this, arguments);
        } finally {
          if (delimited) this.rules = rules;
          charging--;
          inline = outer;
        }
        if (delimited) {
          inlineSpent += searched - searchedBefore;
          searched = searchedBefore;
        } else {
          inlineSpent += token ? token.raw.length : lookedThrough(name, src, inlineBudget - inlineSpent + 1);
        }
        return token;
      };
    });
    tokenizer.inlineText = windowedText;
    return tokenizer;
  };
  // The library's plain-text rule looks ahead, after the first character, through the run of
  // characters an e-mail address may hold to see whether an "@" ends it. Plain text stops at every
  // "*", "_", "~", "`" and "!", which are such characters too, so on a long run of them without a
  // space ("*em**em*...") each piece of text looks through the whole rest of the run: 8 s for a
  // line of 168 KB. Where the run goes on past a window at the start of the text, the rule is
  // given only the window, followed by what ends the run ("@" or not): every test the rule makes
  // before a match that ends well inside the window then reads the same characters, so the piece
  // is the same. A longer piece is taken from the whole text. The run's end is measured once per
  // run.
  const textWindow = 256;
  const emailCharacter = function(code) {
    return (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) ||
      (code < 128 && ".!#$%&'*+/=?_`{|}~-".indexOf(String.fromCharCode(code)) >= 0);
  };
  const windowedText = function(src) {
    const original = marked.Tokenizer.prototype.inlineText;
    if (!inline || src.length > inline.length || src.length <= textWindow + 1 || !emailCharacter(src.charCodeAt(1)))
      return original.apply(this, arguments);
    // The lexer hands on the rest of the inline text: its offset there.
    const at = inline.length - src.length;
    if (!(inline.runFrom <= at + 1 && at + 1 < inline.runEnd)) {
      let end = 1;
      while (end < src.length && emailCharacter(src.charCodeAt(end))) end++;
      inline.runFrom = at + 1;
      inline.runEnd = at + end;
      inline.closedByAt = src.charAt(end) === '@';
    }
    if (inline.runEnd - at <= textWindow + 1) return original.apply(this, arguments);
    const token = original.call(this, src.slice(0, textWindow) + (inline.closedByAt ? '@' : ' '));
    if (!token || token.raw.length > textWindow - 16) return original.apply(this, arguments);
    return token;
  };
  const register = function() {
    if (registered) return;
    marked.use({
      tokenizer: boundedTokenizers(),
      hooks: {
        // Called with every inline text the lexer starts on, nested ones included, before any of
        // its tokens: the text the plain-text rule's input is the rest of.
        emStrongMask(masked) {
          inline = { length: masked.length, runFrom: -1, runEnd: -1, closedByAt: false };
          // A text at the top starts a budget of its own.
          if (!charging) {
            inlineSpent = 0;
            inlineBudget = inlineBase + inlinePerCharacter * masked.length;
          }
          return masked;
        }
      },
      renderer: {
        heading(token) {
          // The heading's inline content is rendered as a paragraph's is (its raw HTML shown as
          // text when the text's is). The marked heading and anchor get their slug and id once the
          // page has the heading's text as shown: markup, escapes and character references leave
          // nothing of their own in it.
          const depth = token.depth;
          return '<h' + depth + ' data-heading-id="" class="mt-4 mb-3 border-bottom pb-1 heading-node">\n  ' +
            this.parser.parseInline(token.tokens) + '\n  <a href="#" class="header-anchor text-decoration-none" ' +
            'aria-hidden="true" data-heading-id=""><i class="bi bi-link-45deg"></i></a>\n</h' + depth + '>\n';
        },
        html(token) {
          if (!token.asText) return token.text;
          // A block shown as text is a paragraph of its own. As bare text among the blocks inside
          // elements left open a hundred deep, each such run had the engine's layout split every
          // one of them again: thousands took it tens of seconds.
          return token.block ? '<p>' + escapeHtml(token.text.replace(/\n+$/, '')) + '</p>\n' : escapeHtml(token.text);
        }
      }
    });
    registered = true;
  };
  // Whether the raw HTML of a block stays inside it: every element it opens is closed in order,
  // it closes none it did not open, and nothing of it belongs to the page's head or swallows
  // what follows (raw text elements, an unclosed comment).
  const selfContained = function(html) {
    let text = between(html, '<!--', '-->');
    if (/<[!?]/.test(text)) return false;
    const stack = [];
    // A tag ends at the first "<" outside quotes as well: the rest is then left over, and the block
    // is not taken as self-contained. Without that, each "<" of a long line with no ">" would
    // look for one to the end of the line.
    const tag = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)(?:[^<>"']|"[^"]*"|'[^']*')*>/g;
    let match;
    while ((match = tag.exec(text))) {
      const name = match[2].toLowerCase();
      if (unsplittable.test(name)) return false;
      if (voidTags.test(name)) continue;
      if (!match[1]) stack.push(name);
      else if (stack.pop() !== name) return false;
    }
    return stack.length === 0 && !/<[a-zA-Z\/]/.test(text.replace(tag, ''));
  };
  const isolated = function(group) {
    let html = '', heading = false;
    marked.walkTokens(group.tokens, function(token) {
      if (token.type === 'html') html += token.raw;
      else if (token.type === 'heading') heading = true;
    });
    group.raw = html !== '';
    group.heading = heading;
    return html === '' || selfContained(html);
  };
  // Top-level tokens as blocks; consecutive top-level text tokens make one paragraph, so they stay
  // together.
  // A token's key is made once: a token kept from the last lexer pass then gives the very same
  // text, which compares at once.
  const keys = new WeakMap();
  const keyOf = function(token) {
    let key = keys.get(token);
    if (key === undefined) keys.set(token, key = token.type + '\u0000' + token.raw);
    return key;
  };
  const group = function(tokens) {
    const groups = [];
    tokens.forEach(function(token) {
      const last = groups[groups.length - 1];
      if (token.type === 'text' && last && last.tokens[last.tokens.length - 1].type === 'text') {
        last.tokens.push(token);
        last.key += '\u0000' + token.raw;
      } else {
        groups.push({ key: keyOf(token), tokens: [token], nodes: [] });
      }
    });
    return groups;
  };
  // Whether a token is a link definition or holds one (in a quote or a list item): the lexer
  // collects all of them into the document's links, where the first definition of a label wins.
  const holdsDefinition = function(token) {
    if (token.type === 'def') return true;
    if (token.raw.indexOf(']:') < 0 || (token.type !== 'blockquote' && token.type !== 'list')) return false;
    let found = false;
    marked.walkTokens([token], function(inner) { if (inner.type === 'def') found = true; });
    return found;
  };
  const sameToken = function(a, b) { return a.type === b.type && a.raw === b.raw; };
  // Where each item of a list starts in what the items make together, in order: the offset of each
  // token in the text, the index of each block's first token among the tokens. Kept across updates
  // and moved by each edit: a long document's forty thousand tokens and blocks summed up again at
  // every keystroke cost its update several milliseconds each, and the arrays made for it brought
  // the collector's pauses. The array has room to grow; length and total say what holds.
  const startsOf = function(count, lengthAt) {
    const starts = { array: new Int32Array(count + (count >> 2) + 16), length: count, total: 0 };
    let at = 0;
    for (let i = 0; i < count; i++) {
      starts.array[i] = at;
      at += lengthAt(i);
    }
    starts.total = at;
    return starts;
  };
  // The last item that starts before value (the first when none does).
  const startingBefore = function(starts, value) {
    let low = 0, high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts.array[middle] < value) low = middle; else high = middle - 1;
    }
    return low;
  };
  // The items from one index up to another give way to items of the given lengths; the items after
  // them move by shift (what the new items take up less what the old ones did).
  const spliceStarts = function(starts, from, to, lengths, shift) {
    const count = starts.length - (to - from) + lengths.length;
    let array = starts.array;
    if (count > array.length) {
      array = new Int32Array(count + (count >> 2) + 16);
      array.set(starts.array.subarray(0, from));
    }
    const at = from < starts.length ? starts.array[from] : starts.total;
    array.copyWithin(from + lengths.length, to, starts.length);
    if (array !== starts.array) array.set(starts.array.subarray(to, starts.length), from + lengths.length);
    for (let i = from + lengths.length; i < count; i++) array[i] += shift;
    let offset = at;
    for (let i = 0; i < lengths.length; i++) {
      array[from + i] = offset;
      offset += lengths[i];
    }
    starts.array = array;
    starts.length = count;
    starts.total += shift;
  };
  // Puts items into a list in place of others, without a copy of the whole list; a very long run
  // of items goes through a copy, which a call with that many arguments could not take.
  const spliceList = function(list, from, to, items) {
    if (items.length <= 10000) {
      list.splice.apply(list, [from, to - from].concat(items));
      return;
    }
    const after = list.slice(to);
    list.length = from;
    for (const item of items) list.push(item);
    for (const item of after) list.push(item);
  };
  // The tokens of text, which differs from the text last lexed (lexed: { text, tokens, starts },
  // starts optional) by one change (removed characters at an offset replaced by inserted ones),
  // from lexing only the top-level tokens around it: from two tokens before the change to two after
  // it. The lexer decides a token from the token before it and the text up to a line or so past its
  // end, so the tokens outside that stretch stay as they were when the stretch starts and ends with
  // tokens that come out as they were; it is lexed with the document's link definitions, and a
  // stretch that holds a definition (at the top level, in a quote or in a list), before or after
  // the change, is not taken. Null when any of that does not hold: the caller lexes the whole text.
  // Otherwise the tokens and starts of lexed become the new text's, in place (a copy of a long
  // document's token list at each keystroke cost more than the lexing), and lexed no longer holds
  // them.
  const relex = function(lexed, text, change) {
    if (!lexed || lexed.text.length - change.removed + change.inserted !== text.length) return null;
    const old = lexed.tokens;
    let starts = lexed.starts;
    if (!starts || starts.length !== old.length || starts.total !== lexed.text.length)
      starts = startsOf(old.length, function(i) { return old[i].raw.length; });
    if (starts.total !== lexed.text.length || old.length < 6) return null;
    const end = change.at + change.removed;
    const first = startingBefore(starts, change.at);
    const last = Math.max(first, startingBefore(starts, end));
    const from = Math.max(0, first - 2), to = Math.min(old.length, last + 3);
    for (let i = from; i < to; i++) if (holdsDefinition(old[i])) return null;
    const oldEnd = to < old.length ? starts.array[to] : lexed.text.length;
    const delta = change.inserted - change.removed;
    const lexer = new marked.Lexer(marked.defaults);
    Object.assign(lexer.tokens.links, old.links);
    // The stretch is taken from the text before and the characters put in, when known (see changedLines).
    const stretch = change.text !== undefined
      ? lexed.text.slice(starts.array[from], change.at) + change.text + lexed.text.slice(end, oldEnd)
      : text.slice(starts.array[from], oldEnd + delta);
    const fresh = lexer.lex(stretch);
    let length = 0;
    for (const token of fresh) {
      if (holdsDefinition(token)) return null;
      length += token.raw.length;
    }
    // Two tokens are compared at each end that has tokens beyond it, each a token of its own: at
    // the start of the text (an edit in its first blocks) only the end is.
    const compared = (from > 0 ? 2 : 0) + (to < old.length ? 2 : 0);
    if (length !== oldEnd + delta - starts.array[from] || fresh.length < compared) return null;
    if (from > 0 && !(sameToken(fresh[0], old[from]) && sameToken(fresh[1], old[from + 1]))) return null;
    if (to < old.length && !(sameToken(fresh[fresh.length - 1], old[to - 1]) && sameToken(fresh[fresh.length - 2], old[to - 2])))
      return null;
    // The tokens and their starts become those of the new text, in place.
    if (starts === lexed.starts) lexed.starts = null;
    spliceStarts(starts, from, to, fresh.map(function(token) { return token.raw.length; }), delta);
    spliceList(old, from, to, fresh);
    lexed.tokens = null;
    return { tokens: old, starts: starts, from: from, to: to, end: from + fresh.length };
  };
  // Whether a line that the change touched opens more containers than the bound: the only lines of
  // the text that can, when no line of the text before the change did.
  const deepAround = function(text, change, before) {
    return deepLines(changedLines(text, change, before)).length > 0;
  };
  // The lines of text that a change touched, taken from the text before it (before) and the
  // characters it put in (change.text) when the caller knows them: a text made by an edit is a
  // join of the text before and those characters until it is first read, and a read of it copies
  // a megabyte (and with it came the collector's pauses, tens of milliseconds under load).
  const changedLines = function(text, change, before) {
    if (before !== undefined && change.text !== undefined) {
      const end = change.at + change.removed;
      const start = change.at > 0 ? before.lastIndexOf('\n', change.at - 1) + 1 : 0;
      const newline = before.indexOf('\n', end);
      return before.slice(start, change.at) + change.text + before.slice(end, newline < 0 ? before.length : newline);
    }
    const start = change.at > 0 ? text.lastIndexOf('\n', change.at - 1) + 1 : 0;
    const newline = text.indexOf('\n', change.at + change.inserted);
    return text.slice(start, newline < 0 ? text.length : newline);
  };
  // The groups of the tokens of a relexed text, while the blocks shown are those of the text
  // before: the blocks before and after the relexed stretch stay (their tokens are those of the
  // same source, and where a group ends depends on the tokens at its ends only, which the relexed
  // stretch gives as they were); only the tokens of the blocks that the stretch touches (from the
  // index first) are grouped again (made). Of those, the blocks whose keys are the same at both
  // ends stay too: the blocks from start up to endOld give way to the groups made that would stand
  // from start up to endNew in the new list. Every block put in is one made anew. starts (optional)
  // gives where each block's tokens start among the tokens before, as kept across updates; the
  // answer carries them (the caller moves them once it has put the new blocks in). Null when the
  // blocks do not hold the tokens of the text before.
  const regroup = function(blocks, relexed, oldCount, starts) {
    if (!starts || starts.length !== blocks.length || starts.total !== oldCount)
      starts = startsOf(blocks.length, function(i) { return blocks[i].tokens.length; });
    if (starts.total !== oldCount || !blocks.length) return null;
    const first = startingBefore(starts, relexed.from + 1), last = startingBefore(starts, relexed.to);
    if (last < first) return null;
    const shift = relexed.end - relexed.to;
    const tokenEnd = (last + 1 < blocks.length ? starts.array[last + 1] : oldCount) + shift;
    const made = group(relexed.tokens.slice(starts.array[first], tokenEnd));
    let start = first, endOld = last + 1, endNew = first + made.length;
    while (start < endNew && start < endOld && blocks[start].key === made[start - first].key) start++;
    while (endOld > start && endNew > start && blocks[endOld - 1].key === made[endNew - 1 - first].key) { endOld--; endNew--; }
    return { made: made, first: first, start: start, endOld: endOld, endNew: endNew, starts: starts };
  };
  // The names a link's fragment (the text after its "#", as written) is looked for under, in
  // order, as a browser looks: the fragment as the address parser leaves it (blanks and characters
  // outside ASCII percent-encoded), then that percent-decoded and read as UTF-8 (a byte that is not
  // UTF-8 read as U+FFFD, a leading byte-order mark kept).
  const fragmentNames = function(fragment) {
    let raw = String(fragment);
    try {
      raw = new URL('#' + raw, 'http://page.invalid/').hash.slice(1);
    } catch (error) {
      // Kept as written.
    }
    const written = new TextEncoder().encode(raw), bytes = [];
    const hex = function(code) { return (code >= 48 && code <= 57) || (code >= 65 && code <= 70) || (code >= 97 && code <= 102); };
    for (let i = 0; i < written.length; i++) {
      if (written[i] === 37 && i + 2 < written.length && hex(written[i + 1]) && hex(written[i + 2])) {
        bytes.push(parseInt(String.fromCharCode(written[i + 1], written[i + 2]), 16));
        i += 2;
      } else {
        bytes.push(written[i]);
      }
    }
    const decoded = new TextDecoder('utf-8', { ignoreBOM: true }).decode(new Uint8Array(bytes));
    return decoded === raw ? [raw] : [raw, decoded];
  };
  // How many line breaks a text holds (the page's text has only "\n" ones).
  const lineBreaks = function(text) {
    let count = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) count++;
    return count;
  };
  // Where the headings that tokens make start, in document order, with their levels: the line of
  // each, counted from the first token's first line. A heading of the Markdown starts where its
  // token does (a setext heading at its text, above the underline); a heading written in raw HTML
  // at its opening tag, one inside a comment being none. Tokens inside quotes, list items and table
  // cells keep the lines of their container (only the markers are taken off them), so they are
  // counted within it: a table's header on its first line, its rows from its third. The editor goes
  // to a heading by this line: its text may be written in many ways the page shows alike.
  // A comment, or a whole tag (its quoted attributes may hold a "<h2>"); the content of an element
  // whose content is text (a textarea's, a script's) holds no element either.
  const rawTag = /<!--[\s\S]*?(?:-->|$)|<([a-zA-Z][a-zA-Z0-9-]*)(?:"[^"]*"|'[^']*'|[^'">])*>?/g;
  const rawTextElement = /^(?:script|style|textarea|title|xmp|iframe|noembed|noframes|noscript|plaintext)$/i;
  const rawHeadings = function(raw) {
    const found = [];
    rawTag.lastIndex = 0;
    let match;
    while ((match = rawTag.exec(raw))) {
      const name = match[1];
      if (!name) continue;
      const level = /^h([1-6])$/i.exec(name);
      if (level) {
        found.push({ at: match.index, level: Number(level[1]) });
      } else if (rawTextElement.test(name)) {
        const close = new RegExp('</' + name + '(?=[\\s>/])', 'ig');
        close.lastIndex = rawTag.lastIndex;
        if (!close.exec(raw)) break;
        rawTag.lastIndex = close.lastIndex;
      }
    }
    return found;
  };
  const headingLines = function(tokens) {
    const lines = [];
    const walk = function(list, line) {
      for (const token of list) {
        if (token.type === 'heading') {
          lines.push({ line: line, level: token.depth });
        } else if (token.type === 'html') {
          for (const found of rawHeadings(token.raw))
            lines.push({ line: line + lineBreaks(token.raw.slice(0, found.at)), level: found.level });
        } else if (token.type === 'list') {
          walk(token.items, line);
        } else if (token.type === 'table') {
          (token.header || []).forEach(function(cell) { walk(cell.tokens || [], line); });
          (token.rows || []).forEach(function(row, r) {
            row.forEach(function(cell) { walk(cell.tokens || [], line + 2 + r); });
          });
        } else if (token.tokens && token.type !== 'code' && token.type !== 'codespan') {
          walk(token.tokens, line);
        }
        line += lineBreaks(token.raw);
      }
    };
    walk(tokens, 0);
    return lines;
  };
  // The line of each heading the page shows (its level given), from the headings the tokens make
  // (headingLines): in order, level for level. Where the two disagree (a heading the page shows that
  // no token was seen to make, or one a token makes that the page does not show), the headings on
  // either side are still paired: after those alike at the start and at the end, the longest run
  // alike in between is, when it is not too long to look for; the rest have no line (undefined).
  const maxAlignedCells = 4000000;
  const alignHeadingLines = function(levels, marks) {
    const lines = Array.from({ length: levels.length }, function() { return undefined; });
    let start = 0, endShown = levels.length, endMarks = marks.length;
    while (start < endShown && start < endMarks && levels[start] === marks[start].level) {
      lines[start] = marks[start].line;
      start++;
    }
    while (endShown > start && endMarks > start && levels[endShown - 1] === marks[endMarks - 1].level) {
      endShown--;
      endMarks--;
      lines[endShown] = marks[endMarks].line;
    }
    const rows = endShown - start, columns = endMarks - start;
    if (!rows || !columns || rows * columns > maxAlignedCells) return lines;
    // The longest common run of levels, by the table of its lengths from the back.
    const width = columns + 1;
    const table = new Uint32Array((rows + 1) * width);
    for (let i = rows - 1; i >= 0; i--)
      for (let j = columns - 1; j >= 0; j--)
        table[i * width + j] = levels[start + i] === marks[start + j].level
          ? table[(i + 1) * width + j + 1] + 1
          : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
    let i = 0, j = 0;
    while (i < rows && j < columns) {
      if (levels[start + i] === marks[start + j].level && table[i * width + j] === table[(i + 1) * width + j + 1] + 1) {
        lines[start + i] = marks[start + j].line;
        i++;
        j++;
      } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
        i++;
      } else {
        j++;
      }
    }
    return lines;
  };
  const buildHeadingTree = function(list) {
    const roots = [], stack = [];
    list.forEach(function(node) {
      while (stack.length && stack[stack.length - 1].level >= node.level) stack.pop();
      if (stack.length) stack[stack.length - 1].children.push(node); else roots.push(node);
      stack.push(node);
    });
    return roots;
  };

  // The ids that headings with these slugs get, in document order: the first heading of a slug
  // gets the slug, later ones "-1", "-2", ...; an empty slug gives an empty id, and a heading
  // without a slug (undefined) gets none (undefined). Ids that the document gives elements of its
  // own (taken) are given to no heading.
  const uniqueIds = function(slugList, taken) {
    const used = Object.create(null), suffixes = Object.create(null);
    if (taken) taken.forEach(function(id) { used[id] = true; });
    return slugList.map(function(slug) {
      if (slug === undefined) return undefined;
      let id = '';
      if (slug !== '') {
        id = slug;
        if (used[id]) {
          // Every number below the one a slug got last was taken then, and still is.
          let n = suffixes[slug] || 1;
          while (used[slug + '-' + n]) n++;
          suffixes[slug] = n + 1;
          id = slug + '-' + n;
        }
        used[id] = true;
      }
      return id;
    });
  };
  // The id one "-<digits>" shorter ("intro-1-2" gives "intro-1"), or null for an id that does not
  // end in one. The ids a slug can get are the slug and the slug with one "-<digits>" added.
  const idParent = function(id) {
    let digits = id.length;
    while (digits > 0 && id.charCodeAt(digits - 1) >= 48 && id.charCodeAt(digits - 1) <= 57) digits--;
    return digits === id.length || digits < 2 || id.charCodeAt(digits - 1) !== 45 ? null : id.slice(0, digits - 1);
  };
  // The blocks shown (old) that an update replaces, and the groups that replace them: the blocks
  // from start up to endOld give way to the groups from start up to endNew; those before and after
  // stay, their keys being the same.
  const changed = function(old, groups) {
    let start = 0, endOld = old.length, endNew = groups.length;
    while (start < endNew && start < endOld && old[start].key === groups[start].key) start++;
    while (endOld > start && endNew > start && old[endOld - 1].key === groups[endNew - 1].key) { endOld--; endNew--; }
    return { start: start, endOld: endOld, endNew: endNew };
  };
  // The order in which code that names no language is tried against the grammars, which decides
  // between those that fit it equally well: the common languages that the library's full build
  // registers first, then the program's own, then the others by name. The order the grammars came
  // in differs with what the page showed before, so it decides nothing.
  const preferredLanguages = ['bash', 'c', 'cpp', 'csharp', 'css', 'diff', 'go', 'graphql', 'ini', 'java', 'javascript',
    'json', 'kotlin', 'less', 'lua', 'makefile', 'markdown', 'objectivec', 'perl', 'php', 'php-template',
    'plaintext', 'python', 'python-repl', 'r', 'ruby', 'rust', 'scss', 'shell', 'sql', 'swift', 'typescript',
    'vbnet', 'wasm', 'xml', 'yaml', 'corvel'];
  const detectionOrder = function(names) {
    const rank = function(name) {
      const at = preferredLanguages.indexOf(name);
      return at < 0 ? preferredLanguages.length : at;
    };
    return names.slice().sort(function(a, b) {
      return rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0);
    });
  };
  return Object.freeze({
    allowedUris: allowedUris,
    styleAllowed: styleAllowed,
    guardAddresses: guardAddresses,
    maxContainers: maxContainers,
    between: between,
    slugOf: slugOf,
    cleanId: cleanId,
    escapeHtml: escapeHtml,
    register: register,
    boundNesting: boundNesting,
    deepLines: deepLines,
    tooDeep: tooDeep,
    deepAround: deepAround,
    selfContained: selfContained,
    isolated: isolated,
    group: group,
    holdsDefinition: holdsDefinition,
    relex: relex,
    startsOf: startsOf,
    spliceStarts: spliceStarts,
    spliceList: spliceList,
    regroup: regroup,
    changed: changed,
    uniqueIds: uniqueIds,
    idParent: idParent,
    buildHeadingTree: buildHeadingTree,
    lineBreaks: lineBreaks,
    headingLines: headingLines,
    alignHeadingLines: alignHeadingLines,
    fragmentNames: fragmentNames,
    detectionOrder: detectionOrder
  });
};
if (typeof module === 'object' && module && module.exports) module.exports = corvelBlocks;
