// The halves of a character beyond U+FFFF (an emoji, 𝐀, 𠀀), which the library counts as two UTF-16
// units, and whether a column stands between them: the editor's character repairs (ace-fixes.js)
// and its search (whole-search.js) take them from here, in the page and in the worker that checks
// a search (search-guard.js). Nothing here may touch the page.
ace.define("ace/quendrel/characters", ["require", "exports", "module"], function(require, exports) {
    "use strict";
    exports.isHigh = function(code) {return code >= 0xD800 && code <= 0xDBFF;};
    exports.isLow = function(code) {return code >= 0xDC00 && code <= 0xDFFF;};
    exports.splits = function(line, column) {
        return column > 0 && column < line.length && exports.isHigh(line.charCodeAt(column - 1)) &&
               exports.isLow(line.charCodeAt(column));
    };
});
