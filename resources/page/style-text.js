// Style text (a style attribute or element, an SVG presentation attribute) read as the engine reads
// it: split into the tokens of the CSS syntax, where a comment, a string, an escape and an address
// end exactly where the engine ends them. What a pattern over the raw text takes for a comment can
// be the inside of a string ('/*' is two characters of text), and what it takes for text can be an
// escape that spells a function's name, so the page judges style from these tokens alone.
//
// read(text) tells what of the text can fetch: every address the engine would be given (each url,
// each string a function or a list takes, each string a custom property holds, which var() can
// put into a function), the name of every at-rule, whether an escape or an address the engine
// drops (a bad url) is in it. The page's rule (blocks.js) decides on that. Node loads the same
// file for the tests, where it is exported.
const corvelStyleText = (function() {
  'use strict';
  const EOF = -1;
  const isDigit = function(c) { return c >= 0x30 && c <= 0x39; };
  const isHexDigit = function(c) { return isDigit(c) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66); };
  const isLetter = function(c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A); };
  const isIdentStart = function(c) { return isLetter(c) || c >= 0x80 || c === 0x5F; };
  const isIdent = function(c) { return isIdentStart(c) || isDigit(c) || c === 0x2D; };
  const isWhitespace = function(c) { return c === 0x0A || c === 0x09 || c === 0x20; };
  const isNonPrintable = function(c) { return (c >= 0 && c <= 0x08) || c === 0x0B || (c >= 0x0E && c <= 0x1F) || c === 0x7F; };
  const validEscape = function(first, second) { return first === 0x5C && second !== 0x0A; };
  const startsIdent = function(first, second, third) {
    if (first === 0x2D) return isIdentStart(second) || second === 0x2D || validEscape(second, third);
    if (isIdentStart(first)) return true;
    return validEscape(first, second);
  };
  const startsNumber = function(first, second, third) {
    if (first === 0x2B || first === 0x2D) return isDigit(second) || (second === 0x2E && isDigit(third));
    if (first === 0x2E) return isDigit(second);
    return isDigit(first);
  };

  // The tokens of a text, each { type, value, start, end } (start and end index the text after the
  // engine's preprocessing: CR, FF and CR LF read as LF, NUL as U+FFFD). Types are those of the
  // CSS syntax: "whitespace", "string", "bad-string", "url", "bad-url", "ident", "function",
  // "at-keyword", "hash", "number", "percentage", "dimension", "delim", "CDO", "CDC", and the
  // characters ":", ";", ",", "(", ")", "[", "]", "{", "}". Comments are tokens too ("comment"),
  // which the engine drops; they are kept so that a reader can tell where they stood.
  // Values are what the engine makes of the characters: escapes decoded in idents, names,
  // strings and urls. escaped is true on a token whose characters hold a backslash.
  const tokens = function(source) {
    const text = String(source).replace(/\r\n?|\f/g, '\n').replace(/\0/g, '\uFFFD');
    const length = text.length;
    let at = 0;
    const code = function(index) {
      return index < length ? text.charCodeAt(index) : EOF;
    };
    // After a backslash known to start a valid escape: the code point it stands for.
    const escapedCodePoint = function() {
      const c = code(at);
      if (c === EOF) return '\uFFFD';
      if (isHexDigit(c)) {
        let end = at;
        while (end < length && end - at < 6 && isHexDigit(code(end))) end++;
        const value = parseInt(text.slice(at, end), 16);
        at = end;
        if (isWhitespace(code(at))) at++;
        return value === 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF ? '\uFFFD' : String.fromCodePoint(value);
      }
      const whole = text.codePointAt(at);
      at += whole > 0xFFFF ? 2 : 1;
      return String.fromCodePoint(whole);
    };
    const identSequence = function() {
      let value = '';
      for (;;) {
        const c = code(at);
        if (isIdent(c)) {
          value += text[at++];
        } else if (validEscape(c, code(at + 1))) {
          at++;
          value += escapedCodePoint();
        } else {
          return value;
        }
      }
    };
    const stringToken = function(quote) {
      let value = '';
      for (;;) {
        const c = code(at);
        if (c === EOF) return { type: 'string', value: value };
        if (c === quote) { at++; return { type: 'string', value: value }; }
        // A line break ends the string without being part of it; what follows is read anew.
        if (c === 0x0A) return { type: 'bad-string', value: value };
        if (c === 0x5C) {
          const next = code(at + 1);
          if (next === EOF) { at++; continue; }
          if (next === 0x0A) { at += 2; continue; }
          at++;
          value += escapedCodePoint();
          continue;
        }
        value += text[at++];
      }
    };
    // What is left of an address the engine gives up on, up to its ")" (an escaped ")" does not
    // end it).
    const badUrlRemnants = function() {
      for (;;) {
        const c = code(at);
        if (c === EOF) return;
        if (c === 0x29) { at++; return; }
        if (validEscape(c, code(at + 1))) {
          at++;
          escapedCodePoint();
        } else {
          at++;
        }
      }
    };
    const urlToken = function() {
      let value = '';
      while (isWhitespace(code(at))) at++;
      for (;;) {
        const c = code(at);
        if (c === 0x29) { at++; return { type: 'url', value: value }; }
        if (c === EOF) return { type: 'url', value: value };
        if (isWhitespace(c)) {
          while (isWhitespace(code(at))) at++;
          if (code(at) === 0x29) { at++; return { type: 'url', value: value }; }
          if (code(at) === EOF) return { type: 'url', value: value };
          badUrlRemnants();
          return { type: 'bad-url', value: value };
        }
        if (c === 0x22 || c === 0x27 || c === 0x28 || isNonPrintable(c)) {
          badUrlRemnants();
          return { type: 'bad-url', value: value };
        }
        if (c === 0x5C) {
          if (validEscape(c, code(at + 1))) {
            at++;
            value += escapedCodePoint();
            continue;
          }
          badUrlRemnants();
          return { type: 'bad-url', value: value };
        }
        value += text[at++];
      }
    };
    const identLike = function() {
      const name = identSequence();
      if (name.toLowerCase() === 'url' && code(at) === 0x28) {
        at++;
        while (isWhitespace(code(at)) && isWhitespace(code(at + 1))) at++;
        const c = code(at), next = code(at + 1);
        // url( with a string is a function like any other, and the string a token of its own.
        if (c === 0x22 || c === 0x27 || (isWhitespace(c) && (next === 0x22 || next === 0x27)))
          return { type: 'function', value: name };
        return urlToken();
      }
      if (code(at) === 0x28) {
        at++;
        return { type: 'function', value: name };
      }
      return { type: 'ident', value: name };
    };
    const numberText = function() {
      const start = at;
      if (code(at) === 0x2B || code(at) === 0x2D) at++;
      while (isDigit(code(at))) at++;
      if (code(at) === 0x2E && isDigit(code(at + 1))) {
        at += 2;
        while (isDigit(code(at))) at++;
      }
      const e = code(at);
      if (e === 0x45 || e === 0x65) {
        const sign = code(at + 1);
        if (isDigit(sign)) {
          at += 2;
          while (isDigit(code(at))) at++;
        } else if ((sign === 0x2B || sign === 0x2D) && isDigit(code(at + 2))) {
          at += 3;
          while (isDigit(code(at))) at++;
        }
      }
      return text.slice(start, at);
    };
    const numeric = function() {
      const number = numberText();
      if (startsIdent(code(at), code(at + 1), code(at + 2))) return { type: 'dimension', value: number, unit: identSequence() };
      if (code(at) === 0x25) {
        at++;
        return { type: 'percentage', value: number };
      }
      return { type: 'number', value: number };
    };
    const next = function() {
      const c = code(at);
      if (c === 0x2F && code(at + 1) === 0x2A) {
        const end = text.indexOf('*/', at + 2);
        at = end < 0 ? length : end + 2;
        return { type: 'comment', value: '' };
      }
      if (isWhitespace(c)) {
        while (isWhitespace(code(at))) at++;
        return { type: 'whitespace', value: ' ' };
      }
      if (c === 0x22 || c === 0x27) {
        at++;
        return stringToken(c);
      }
      if (c === 0x23) {
        if (isIdent(code(at + 1)) || validEscape(code(at + 1), code(at + 2))) {
          at++;
          return { type: 'hash', value: identSequence() };
        }
        at++;
        return { type: 'delim', value: '#' };
      }
      if (c === 0x2B || c === 0x2E) {
        if (startsNumber(c, code(at + 1), code(at + 2))) return numeric();
        at++;
        return { type: 'delim', value: text[at - 1] };
      }
      if (c === 0x2D) {
        if (startsNumber(c, code(at + 1), code(at + 2))) return numeric();
        if (code(at + 1) === 0x2D && code(at + 2) === 0x3E) {
          at += 3;
          return { type: 'CDC', value: '-->' };
        }
        if (startsIdent(c, code(at + 1), code(at + 2))) return identLike();
        at++;
        return { type: 'delim', value: '-' };
      }
      if (c === 0x3C) {
        if (text.startsWith('!--', at + 1)) {
          at += 4;
          return { type: 'CDO', value: '<!--' };
        }
        at++;
        return { type: 'delim', value: '<' };
      }
      if (c === 0x40) {
        at++;
        if (startsIdent(code(at), code(at + 1), code(at + 2))) return { type: 'at-keyword', value: identSequence() };
        return { type: 'delim', value: '@' };
      }
      if (c === 0x5C) {
        if (validEscape(c, code(at + 1))) return identLike();
        at++;
        return { type: 'delim', value: '\\' };
      }
      if (isDigit(c)) return numeric();
      if (isIdentStart(c)) return identLike();
      // One code point, whole when it is a pair of surrogates.
      const whole = text.codePointAt(at);
      at += whole > 0xFFFF ? 2 : 1;
      const single = String.fromCodePoint(whole);
      return { type: ':;,()[]{}'.indexOf(single) >= 0 ? single : 'delim', value: single };
    };
    const list = [];
    let backslash = text.indexOf('\\');
    while (at < length) {
      const start = at;
      const token = next();
      token.start = start;
      token.end = at;
      while (backslash >= 0 && backslash < start) backslash = text.indexOf('\\', backslash + 1);
      token.escaped = token.type !== 'comment' && backslash >= 0 && backslash < at;
      list.push(token);
    }
    return list;
  };

  const closerOf = { 'function': ')', '(': ')', '[': ']', '{': '}' };
  // What of style text can fetch, as the engine reads it: { escaped, badUrl, atRules, addresses }.
  // escaped: a token holds a backslash (an escape, which can spell any name or address, or a
  // backslash the engine reads as text); badUrl: an unquoted address the engine drops; atRules:
  // the name of each at-rule, lower case; addresses: the value of each url, and of each string
  // that stands where an address can (an argument of a function, also inside its nested blocks;
  // after a comma, in a list; anywhere in the value of a custom property, which var() puts where
  // it is used, in this element or any inside it).
  const read = function(text) {
    const list = tokens(text);
    const found = { escaped: false, badUrl: false, atRules: [], addresses: [] };
    // The open blocks, innermost last: "function", "(", "[" or "{". A closer ends only the block
    // it matches; any other stays inside, as the engine keeps it.
    const open = [];
    let inFunctions = 0;
    // The depth at which the custom property whose value is being read stands, or -1.
    let customAt = -1;
    // The token before, without white space and comments.
    let previous = null;
    for (let i = 0; i < list.length; i++) {
      const token = list[i];
      const type = token.type;
      if (type === 'comment' || type === 'whitespace') continue;
      if (token.escaped) found.escaped = true;
      if (type === 'url') {
        found.addresses.push(token.value);
      } else if (type === 'bad-url') {
        found.badUrl = true;
      } else if (type === 'at-keyword') {
        found.atRules.push(token.value.toLowerCase());
      } else if (type === 'string' || type === 'bad-string') {
        if (inFunctions > 0 || customAt >= 0 || (previous && previous.type === ','))
          found.addresses.push(token.value);
      } else if (type === 'function' || type === '(' || type === '[' || type === '{') {
        open.push(type);
        if (type === 'function' || type === '(') inFunctions++;
      } else if (type === ')' || type === ']' || type === '}') {
        const top = open[open.length - 1];
        if (top !== undefined && closerOf[top] === type) {
          open.pop();
          if (top === 'function' || top === '(') inFunctions--;
          if (open.length < customAt) customAt = -1;
        }
      } else if (type === ';') {
        if (open.length === customAt) customAt = -1;
      } else if (type === ':' && previous && previous.type === 'ident' && previous.value.slice(0, 2) === '--' && customAt < 0) {
        customAt = open.length;
      }
      previous = token;
    }
    return found;
  };

  return Object.freeze({ tokens: tokens, read: read });
})();
if (typeof module === 'object' && module && module.exports) module.exports = corvelStyleText;
