// Repairs for the bundled editor library: language modes that do not load as shipped, and
// undo and redo that could miss the latest edit.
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
})();
