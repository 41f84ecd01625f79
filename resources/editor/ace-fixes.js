// Repairs for the bundled editor library: language modes that do not load as shipped, undo and
// redo that could miss the latest edit, and characters beyond U+FFFF cut in half.
(function() {
    "use strict";
    // The tokenizer turns every "(" that is not "(?:", "(?=" or "(?!" into a non-capturing group, which
    // breaks look-behind groups ("(?<=", "(?<!") and with them the rules of live_script.
    var Tokenizer = ace.require("ace/tokenizer").Tokenizer;
    Tokenizer.prototype.removeCapturingGroups = function(src) {
        return src.replace(/\[(?:\\.|[^\]])*?\]|\\.|\(\?(?:[:=!]|<[=!])|(\()/g, function(x, y) {
            return y ? "(?:" : x;
        });
    };

    // Two modes repaired as their files load (the page loads most modes when first used), or at
    // once if the page carries them already.
    var repairs = {
        // mipsassembler asks its rules module for an export under another name.
        "ace/mode/mipsassembler_highlight_rules": function(mips) {
            if (mips && !mips.HighlightRules)
                mips.HighlightRules = mips.mipsassemblerHighlightRules;
        },
        // swig defines its highlight rules under the mode's name but no mode.
        "ace/mode/swig": function(swig) {
            if (!swig || swig.Mode || !swig.SwigHighlightRules)
                return;
            // The html mode's file is loaded before swig's (on-demand.js).
            var html = ace.require("ace/mode/html");
            if (!html)
                return;
            var oop = ace.require("ace/lib/oop");
            var HtmlMode = html.Mode;
            var Mode = function() {
                HtmlMode.call(this);
                this.HighlightRules = swig.SwigHighlightRules;
            };
            oop.inherits(Mode, HtmlMode);
            Mode.prototype.$id = "ace/mode/swig";
            swig.Mode = Mode;
        }
    };
    var repair = function(name) {
        var module;
        try {
            module = ace.require(name);
        } catch (e) {
            return;
        }
        repairs[name](module);
    };
    Object.keys(repairs).forEach(repair);
    // A mode's file defines its modules; the first use of the mode runs them, and a mode takes its
    // rules as it runs. So the repairs run as each file of the library has loaded, before its
    // modules are used.
    var net = ace.require("ace/lib/net");
    var loadScript = net.loadScript;
    net.loadScript = function(path, callback) {
        return loadScript.call(this, path, function() {
            Object.keys(repairs).forEach(repair);
            if (callback)
                return callback.apply(this, arguments);
        });
    };

    // An edit reaches the undo history in a timer after it. An undo or redo before that timer has
    // run (the key pressed right after typing, on a busy machine) took back the step before the edit
    // and left the edit in place: a text the user never had. The pending edit is recorded first.
    // The library then selected what the step restored, so that the next key typed replaced it: a
    // redo followed by a letter took the redone text away again. The step leaves the caret at the
    // end of what it restored, with nothing selected, whether it comes from a key or from the host.
    var Editor = ace.require("ace/editor").Editor;
    ["undo", "redo"].forEach(function(name) {
        Editor.prototype[name] = function() {
            var session = this.session;
            if (session && session.$informUndoManager && session.$informUndoManager.isPending())
                session.$syncInformUndoManager();
            this.$blockScrolling++;
            var range = session.getUndoManager()[name](true);
            if (range && range.end)
                this.selection.moveToPosition(range.end);
            this.$blockScrolling--;
            this.renderer.scrollCursorIntoView(null, 0.5);
        };
    });

    // The library counts a line in UTF-16 units, and a character beyond U+FFFF (an emoji, 𝐀,
    // 𠀀) is two of them. Its caret moves, deletions and clicks went one unit at a time: a caret
    // between the two halves, a Backspace or a selection taking one half, left half a character in
    // the text, on the X selection and on the clipboard, which no file can hold. A position never
    // stands inside such a character: one that would is taken to the character's start (a click
    // or an Up or Down there lands before the glyph), a caret moving right over one steps past
    // both halves, and a removal that would take one half takes the whole character.
    // The halves of such a character, and whether a column stands between them (characters.js).
    var characters = ace.require("ace/quendrel/characters");
    var splits = characters.splits;
    var wholeColumn = function(doc, row, column) {
        return splits(doc.getLine(row), column) ? column - 1 : column;
    };

    // Every caret and selection end (and every other anchor set anew) comes through here.
    var Anchor = ace.require("ace/anchor").Anchor;
    var clipToDocument = Anchor.prototype.$clipPositionToDocument;
    Anchor.prototype.$clipPositionToDocument = function(row, column) {
        var pos = clipToDocument.call(this, row, column);
        pos.column = wholeColumn(this.document, pos.row, pos.column);
        return pos;
    };

    var Selection = ace.require("ace/selection").Selection;
    var moveRight = Selection.prototype.moveCursorRight;
    Selection.prototype.moveCursorRight = function() {
        var lead = this.lead;
        if (!this.session.getFoldAt(lead.row, lead.column, 1) &&
            splits(this.doc.getLine(lead.row), lead.column + 1)) {
            this.moveCursorTo(lead.row, lead.column + 2);
            return;
        }
        return moveRight.apply(this, arguments);
    };

    // The ranges of a block selection (Alt and a drag) and of the other selections made beside the
    // caret (a cursor added above or below, every match) are kept as they are made, from screen
    // columns, not as anchors: an edge could stand between the halves of a character, and copy, cut
    // and the X selection handed out its half. Their edges are taken to the character's start, as
    // the caret's are: a block holds the characters whose first half it covers.
    var wholeRange = function(doc, range) {
        range.start.column = wholeColumn(doc, range.start.row, range.start.column);
        range.end.column = wholeColumn(doc, range.end.row, range.end.column);
        return range;
    };
    var rectangularRangeBlock = Selection.prototype.rectangularRangeBlock;
    Selection.prototype.rectangularRangeBlock = function() {
        var doc = this.doc;
        return rectangularRangeBlock.apply(this, arguments).map(function(range) {
            return wholeRange(doc, range);
        });
    };
    var addRange = Selection.prototype.addRange;
    Selection.prototype.addRange = function(range) {
        if (range && range.start && range.end)
            wholeRange(this.doc, range);
        return addRange.apply(this, arguments);
    };

    var Document = ace.require("ace/document").Document;
    ["insertMergedLines", "insertInLine"].forEach(function(name) {
        var insert = Document.prototype[name];
        Document.prototype[name] = function(position, text) {
            if (splits(this.getLine(position.row), position.column))
                position = {row: position.row, column: position.column - 1};
            return insert.call(this, position, text);
        };
    });
    var remove = Document.prototype.remove;
    Document.prototype.remove = function(range) {
        var start = range.start, end = range.end;
        var startSplits = splits(this.getLine(start.row), start.column);
        var endSplits = splits(this.getLine(end.row), end.column);
        if (!startSplits && !endSplits)
            return remove.call(this, range);
        return remove.call(this, {
            start: {row: start.row, column: start.column - (startSplits ? 1 : 0)},
            end: {row: end.row, column: end.column + (endSplits ? 1 : 0)}
        });
    };
    var removeInLine = Document.prototype.removeInLine;
    Document.prototype.removeInLine = function(row, startColumn, endColumn) {
        var line = this.getLine(row);
        return removeInLine.call(this, row, splits(line, startColumn) ? startColumn - 1 : startColumn,
                                 splits(line, endColumn) ? endColumn + 1 : endColumn);
    };

    // The pointer over such a glyph gives the side of it nearer to the pointer, as it does between
    // any two characters; with within, the position inside the glyph, for a double click, which
    // selects the word under the pointer (the glyph's own, as before).
    var VirtualRenderer = ace.require("ace/virtual_renderer").VirtualRenderer;
    var toText = VirtualRenderer.prototype.screenToTextCoordinates;
    VirtualRenderer.prototype.screenToTextCoordinates = function(x, y, within) {
        var pos = toText.call(this, x, y);
        var line = this.session.getLine(pos.row);
        if (within || !splits(line, pos.column))
            return pos;
        var column = (x + this.scrollLeft - this.scroller.getBoundingClientRect().left - this.$padding) /
                     this.characterWidth;
        pos.column += column >= Math.round(column) ? 1 : -1;
        return pos;
    };
    var DefaultHandlers = ace.require("ace/mouse/default_handlers").DefaultHandlers;
    var onDoubleClick = DefaultHandlers.prototype.onDoubleClick;
    DefaultHandlers.prototype.onDoubleClick = function(ev) {
        ev.$pos = this.editor.renderer.screenToTextCoordinates(ev.clientX, ev.clientY, true);
        return onDoubleClick.call(this, ev);
    };

    // Swapping the characters around the caret swaps whole characters.
    var Range = ace.require("ace/range").Range;
    Editor.prototype.transposeLetters = function() {
        if (!this.selection.isEmpty())
            return;
        var cursor = this.getCursorPosition();
        var line = this.session.getLine(cursor.row);
        var before = function(column) {
            return splits(line, column - 1) ? column - 2 : column - 1;
        };
        var after = function(column) {
            return splits(line, column + 1) ? column + 2 : column + 1;
        };
        var middle = cursor.column < line.length ? cursor.column : before(cursor.column);
        if (middle <= 0)
            return;
        var start = before(middle), end = after(middle);
        var range = new Range(cursor.row, start, cursor.row, end);
        this.session.replace(range, line.substring(middle, end) + line.substring(start, middle));
        this.session.selection.moveToPosition(range.end);
    };
})();
