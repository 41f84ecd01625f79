// The library's find and replace in whole characters. It built its regular expressions without the
// flag that reads a text by characters (u), so "." or a class such as [^a] took one of the two
// UTF-16 units of a character beyond U+FFFF (an emoji, 𝐀, 𠀀): a replace put half of it back, or
// kept one half and dropped the other, and a find of "." stopped before such a character for good
// (its match, taken to whole characters by the positions, was empty). A regular expression is now
// read by characters; a plain search keeps its expression as it was (it can only match whole
// characters, and the flag would widen what "\b" and a letter's other case stand for). Whatever
// the expression, a match that would start or end inside a character is no match, and a
// replacement that would leave half of one is not made.
(function() {
    "use strict";
    var lang = ace.require("ace/lib/lang");
    var Search = ace.require("ace/search").Search;

    var characters = ace.require("ace/quendrel/characters");
    var isHigh = characters.isHigh, isLow = characters.isLow;
    // Whether column stands between the two halves of a character.
    var splits = characters.splits;
    // The column after the character that starts at column.
    var after = function(line, column) {
        return isHigh(line.charCodeAt(column)) && isLow(line.charCodeAt(column + 1)) ? column + 2 : column + 1;
    };
    var halfCharacter = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

    // A pattern written for an expression without the flag, in the form the flag accepts, with the
    // same meaning: the flag refuses what older expressions took in their stride (a needless
    // escape such as \- or \a, a lone "{", "}" or "]", \1 with no group, a range from \w, a repeated
    // look-ahead). null when the pattern is not one an expression takes at all.
    var syntaxCharacter = /[\^$\\.*+?()[\]{}|\/]/;
    var quantifier = /^\{\d+(?:,\d*)?\}/;
    var classEscape = /^\\(?:[dDwWsS]|[pP]\{[^}]*\})/;
    var hex2 = function(value) {return "\\x" + (value < 16 ? "0" : "") + value.toString(16);};
    var takesProperty = function(escape) {
        try {
            new RegExp(escape, "u");
            return true;
        } catch (e) {
            return false;
        }
    };
    var unicodeForm = function(pattern) {
        // The capturing groups, for telling a back reference from an octal escape.
        var groups = 0, named = false;
        pattern.replace(/\\.|\[(?:\\.|[^\]\\])*\]|\((?!\?)|\(\?<(?![=!])/g, function(piece) {
            if (piece === "(")
                groups++;
            else if (piece.substring(0, 3) === "(?<") {
                groups++;
                named = true;
            }
            return piece;
        });
        var out = "", i = 0, n = pattern.length;
        var inClass = false, lastClassEscape = false;
        var open = []; // for each open group: where it starts in out, and whether it is a look-ahead
        // A legacy octal escape starting at i (after the backslash): up to three octal digits, no
        // more than \377.
        var octal = function() {
            var digits = /^[0-3][0-7]{0,2}|^[4-7][0-7]?/.exec(pattern.substring(i));
            i += digits[0].length;
            return hex2(parseInt(digits[0], 8));
        };
        while (i < n) {
            var c = pattern.charAt(i);
            if (c === "\\") {
                if (i + 1 >= n)
                    return null;
                var d = pattern.charAt(i + 1);
                var wasClassEscape = false;
                i += 2;
                if (/[dDwWsS]/.test(d)) {
                    out += "\\" + d;
                    wasClassEscape = true;
                } else if (d === "b" || d === "B") {
                    // Inside a class \b is a backspace, and \B the letter.
                    out += inClass && d === "B" ? "B" : "\\" + d;
                } else if (/[fnrtv]/.test(d)) {
                    out += "\\" + d;
                } else if (d === "0" && !/[0-9]/.test(pattern.charAt(i))) {
                    out += "\\0";
                } else if (/[0-9]/.test(d)) {
                    i -= 1;
                    var number = /^[0-9]+/.exec(pattern.substring(i))[0];
                    if (!inClass && d !== "0" && parseInt(number, 10) <= groups) {
                        out += "\\" + number;
                        i += number.length;
                    } else if (d === "8" || d === "9") {
                        out += d;
                        i += 1;
                    } else {
                        out += octal();
                    }
                } else if (d === "c") {
                    var letter = pattern.charAt(i);
                    if (/[A-Za-z]/.test(letter)) {
                        out += "\\c" + letter;
                        i += 1;
                    } else if (inClass && /[0-9_]/.test(letter)) {
                        out += hex2(letter.charCodeAt(0) % 32);
                        i += 1;
                    } else {
                        // A backslash of its own, the "c" read next.
                        out += "\\\\";
                        i -= 1;
                    }
                } else if (d === "x") {
                    if (/^[0-9A-Fa-f]{2}/.test(pattern.substring(i))) {
                        out += "\\x" + pattern.substring(i, i + 2);
                        i += 2;
                    } else {
                        out += "x";
                    }
                } else if (d === "u") {
                    var unit = /^[0-9A-Fa-f]{4}|^\{[0-9A-Fa-f]+\}/.exec(pattern.substring(i));
                    if (unit && (unit[0].charAt(0) !== "{" || takesProperty("\\u" + unit[0]))) {
                        out += "\\u" + unit[0];
                        i += unit[0].length;
                    } else {
                        out += "u";
                    }
                } else if (d === "k") {
                    out += named && !inClass ? "\\k" : "k";
                } else if (d === "p" || d === "P") {
                    var property = /^\{[^}]*\}/.exec(pattern.substring(i));
                    if (property && takesProperty("\\" + d + property[0])) {
                        out += "\\" + d + property[0];
                        i += property[0].length;
                        wasClassEscape = true;
                    } else {
                        out += d;
                    }
                } else if (d === "-") {
                    out += inClass ? "\\-" : "-";
                } else if (syntaxCharacter.test(d)) {
                    out += "\\" + d;
                } else {
                    // Any other character escaped stands for itself; one beyond U+FFFF is both
                    // halves.
                    out += d;
                    if (isHigh(d.charCodeAt(0)) && isLow(pattern.charCodeAt(i))) {
                        out += pattern.charAt(i);
                        i += 1;
                    }
                }
                if (inClass)
                    lastClassEscape = wasClassEscape;
                continue;
            }
            if (inClass) {
                if (c === "]") {
                    inClass = false;
                    out += c;
                } else if (c === "-" && pattern.charAt(i + 1) !== "]" &&
                           (lastClassEscape || classEscape.test(pattern.substring(i + 1)))) {
                    // Next to \w and its like a dash is the dash itself, not a range.
                    out += "\\-";
                    lastClassEscape = false;
                } else {
                    out += c;
                    lastClassEscape = false;
                }
                i += 1;
                continue;
            }
            if (c === "[") {
                inClass = true;
                lastClassEscape = false;
                out += c;
                i += 1;
                if (pattern.charAt(i) === "^") {
                    out += "^";
                    i += 1;
                }
                // "[]" is the class of nothing, "[^]" of everything: a "]" always ends a class.
                continue;
            }
            if (c === "]" || c === "}") {
                out += "\\" + c;
                i += 1;
                continue;
            }
            if (c === "{") {
                var times = quantifier.exec(pattern.substring(i));
                out += times ? times[0] : "\\{";
                i += times ? times[0].length : 1;
                continue;
            }
            if (c === "(") {
                var lookAhead = /^\(\?[=!]/.test(pattern.substring(i));
                open.push({at: out.length, lookAhead: lookAhead});
                out += c;
                i += 1;
                continue;
            }
            if (c === ")") {
                var group = open.pop();
                out += c;
                i += 1;
                // A look-ahead repeated is one inside a group repeated.
                var next = pattern.substring(i);
                if (group && group.lookAhead && (/^[*+?]/.test(next) || quantifier.test(next)))
                    out = out.substring(0, group.at) + "(?:" + out.substring(group.at) + ")";
                continue;
            }
            out += c;
            i += 1;
        }
        return inClass ? null : out;
    };

    // The expression of a regular-expression search: by characters, in the pattern's own form
    // or the one the flag takes; else, for a pattern only an expression without the flag takes, as
    // before (its matches are then held to whole characters as they are found).
    var wholeRegExp = function(pattern, modifier) {
        try {
            return new RegExp(pattern, modifier + "u");
        } catch (e) {}
        var form = unicodeForm(pattern);
        if (form !== null) {
            try {
                return new RegExp(form, modifier + "u");
            } catch (e) {}
        }
        try {
            return new RegExp(pattern, modifier);
        } catch (e) {
            return false;
        }
    };
    var plainRegExp = function(pattern, modifier) {
        try {
            return new RegExp(pattern, modifier);
        } catch (e) {
            return false;
        }
    };

    // As the library's, with the expression made by the above.
    var addWordBoundary = function(needle, options) {
        var wordBoundary = function(c) {
            return /\w/.test(c) || options.regExp ? "\\b" : "";
        };
        return wordBoundary(needle[0]) + needle + wordBoundary(needle[needle.length - 1]);
    };
    Search.prototype.$assembleRegExp = function(options, $disableFakeMultiline) {
        if (options.needle instanceof RegExp)
            return options.re = options.needle;
        var needle = options.needle;
        if (!options.needle)
            return options.re = false;
        if (!options.regExp)
            needle = lang.escapeRegExp(needle);
        if (options.wholeWord)
            needle = addWordBoundary(needle, options);
        var modifier = options.caseSensitive ? "gm" : "gmi";
        var make = options.regExp ? wholeRegExp : plainRegExp;
        options.$isMultiLine = !$disableFakeMultiline && /[\n\r]/.test(needle);
        if (!options.$isMultiLine)
            return options.re = make(needle, modifier);
        var parts = needle.replace(/\r\n|\r|\n/g, "$\n^").split("\n");
        var re = [];
        for (var i = 0; i < parts.length; i++) {
            var part = make(parts[i], modifier);
            if (!part)
                return options.re = false;
            re.push(part);
        }
        return options.re = re;
    };

    // The library's walk through the matches, one line at a time, forwards from a position or
    // backwards to one. After an empty match it goes on after the character there, not after its
    // first half: an expression read by characters takes a position inside a character to the
    // character's start, where the library's step found the same empty match again, for ever.
    Search.prototype.$matchIterator = function(session, options) {
        var re = this.$assembleRegExp(options);
        if (!re)
            return false;
        var backwards = options.backwards == true;
        var skipCurrent = options.skipCurrent != false;

        var range = options.range;
        var start = options.start;
        if (!start)
            start = range ? range[backwards ? "end" : "start"] : session.selection.getRange();
        if (start.start)
            start = start[skipCurrent != backwards ? "end" : "start"];

        var firstRow = range ? range.start.row : 0;
        var lastRow = range ? range.end.row : session.getLength() - 1;

        var forEachInLine;
        var forEach = backwards ? function(callback) {
            var row = start.row;
            if (forEachInLine(row, start.column, callback))
                return;
            for (row--; row >= firstRow; row--)
                if (forEachInLine(row, Number.MAX_VALUE, callback))
                    return;
            if (options.wrap == false)
                return;
            for (row = lastRow, firstRow = start.row; row >= firstRow; row--)
                if (forEachInLine(row, Number.MAX_VALUE, callback))
                    return;
        } : function(callback) {
            var row = start.row;
            if (forEachInLine(row, start.column, callback))
                return;
            for (row = row + 1; row <= lastRow; row++)
                if (forEachInLine(row, 0, callback))
                    return;
            if (options.wrap == false)
                return;
            for (row = firstRow, lastRow = start.row; row <= lastRow; row++)
                if (forEachInLine(row, 0, callback))
                    return;
        };

        if (options.$isMultiLine) {
            var len = re.length;
            forEachInLine = function(row, offset, callback) {
                var startRow = backwards ? row - len + 1 : row;
                if (startRow < 0)
                    return;
                var line = session.getLine(startRow);
                var startIndex = line.search(re[0]);
                if (!backwards && startIndex < offset || startIndex === -1 || splits(line, startIndex))
                    return;
                for (var i = 1; i < len; i++) {
                    line = session.getLine(startRow + i);
                    if (line.search(re[i]) == -1)
                        return;
                }
                var endIndex = line.match(re[len - 1])[0].length;
                if (backwards && endIndex > offset || splits(line, endIndex))
                    return;
                if (callback(startRow, startIndex, startRow + len - 1, endIndex))
                    return true;
            };
        } else if (backwards) {
            forEachInLine = function(row, endIndex, callback) {
                var line = session.getLine(row);
                var matches = [];
                var m, last = 0;
                re.lastIndex = 0;
                while ((m = re.exec(line))) {
                    var length = m[0].length;
                    last = m.index;
                    if (!length) {
                        if (last >= line.length)
                            break;
                        re.lastIndex = last = after(line, last);
                    }
                    if (m.index + length > endIndex)
                        break;
                    if (!splits(line, m.index) && !splits(line, m.index + length))
                        matches.push(m.index, length);
                }
                for (var i = matches.length - 1; i >= 0; i -= 2) {
                    var column = matches[i - 1];
                    if (callback(row, column, row, column + matches[i]))
                        return true;
                }
            };
        } else {
            forEachInLine = function(row, startIndex, callback) {
                var line = session.getLine(row);
                var m;
                var last = startIndex;
                re.lastIndex = startIndex;
                while ((m = re.exec(line))) {
                    var length = m[0].length;
                    last = m.index;
                    if (!splits(line, last) && !splits(line, last + length) &&
                        callback(row, last, row, last + length))
                        return true;
                    if (!length) {
                        re.lastIndex = last = after(line, last);
                        if (last >= line.length)
                            return false;
                    }
                }
            };
        }
        return {forEach: forEach};
    };

    // Every match at once (find all, replace all): those inside a character's halves are none.
    var findAll = Search.prototype.findAll;
    Search.prototype.findAll = function(session) {
        return findAll.call(this, session).filter(function(range) {
            return !splits(session.getLine(range.start.row), range.start.column) &&
                   !splits(session.getLine(range.end.row), range.end.column);
        });
    };

    // A replacement that would hold half a character where the matched text held none is not made.
    var replace = Search.prototype.replace;
    Search.prototype.replace = function(input, replacement) {
        var result = replace.call(this, input, replacement);
        if (typeof result === "string" && halfCharacter.test(result) && !halfCharacter.test(input))
            return null;
        return result;
    };

    // The matches of a line, for find all and the highlight of every match: the offset of each, read
    // where the replace callback gives it also when the expression has named groups (whose object
    // comes last).
    lang.getMatchOffsets = function(string, regExp) {
        var matches = [];
        string.replace(regExp, function(str) {
            var last = arguments[arguments.length - 1];
            matches.push({
                offset: arguments[arguments.length - (typeof last === "object" ? 3 : 2)],
                length: str.length
            });
        });
        return matches;
    };

    // The search box's count of matches, which stepped on from an empty match as the search did:
    // all of them (to one past the most shown) and those that start at or before offset; starts
    // takes the start of each. The worker that checks a search first (search-guard.js) counts with
    // it, and the box shows its count.
    var MAX_COUNT = 999;
    Search.countMatches = function(regex, value, offset, starts) {
        var all = 0;
        var before = 0;
        var last = regex.lastIndex = 0;
        var m;
        while ((m = regex.exec(value))) {
            last = m.index;
            if (!splits(value, last) && !splits(value, last + m[0].length)) {
                all++;
                if (starts)
                    starts.push(last);
                if (last <= offset)
                    before++;
                if (all > MAX_COUNT)
                    break;
            }
            if (!m[0]) {
                regex.lastIndex = last = after(value, last);
                if (last >= value.length)
                    break;
            }
        }
        return {all: all, before: before};
    };
    var searchBox;
    try {
        searchBox = ace.require("ace/ext/searchbox");
    } catch (e) {
        searchBox = null;
    }
    if (searchBox && searchBox.SearchBox) {
        searchBox.SearchBox.prototype.updateCounter = function() {
            var editor = this.editor;
            var regex = editor.$search.$options.re;
            var counted = {all: 0, before: 0};
            if (regex && regex.exec) {
                var value = this.searchRange ? editor.session.getTextRange(this.searchRange) : editor.getValue();
                var offset = editor.session.doc.positionToIndex(editor.selection.anchor);
                if (this.searchRange)
                    offset -= editor.session.doc.positionToIndex(this.searchRange.start);
                counted = Search.countMatches(regex, value, offset);
            }
            this.showCount(counted);
        };
        searchBox.SearchBox.prototype.showCount = function(counted) {
            var all = counted.all;
            this.searchCounter.textContent = counted.before + " of " + (all > MAX_COUNT ? MAX_COUNT + "+" : all);
        };
    }
})();
