// Repairs for the bundled editor library: three language modes that do not load as shipped, and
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

    // mipsassembler asks its rules module for an export under another name.
    var mips = ace.require("ace/mode/mipsassembler_highlight_rules");
    if (mips && !mips.HighlightRules)
        mips.HighlightRules = mips.mipsassemblerHighlightRules;

    // swig defines its highlight rules under the mode's name but no mode.
    var swig = ace.require("ace/mode/swig");
    if (swig && !swig.Mode && swig.SwigHighlightRules) {
        var oop = ace.require("ace/lib/oop");
        var HtmlMode = ace.require("ace/mode/html").Mode;
        var Mode = function() {
            HtmlMode.call(this);
            this.HighlightRules = swig.SwigHighlightRules;
        };
        oop.inherits(Mode, HtmlMode);
        Mode.prototype.$id = "ace/mode/swig";
        swig.Mode = Mode;
    }

    // An edit reaches the undo history in a timer after it. An undo or redo before that timer has
    // run (the key pressed right after typing, on a busy machine) took back the step before the edit
    // and left the edit in place: a text the user never had. The pending edit is recorded first.
    var Editor = ace.require("ace/editor").Editor;
    ["undo", "redo"].forEach(function(name) {
        var original = Editor.prototype[name];
        Editor.prototype[name] = function() {
            var session = this.session;
            if (session && session.$informUndoManager && session.$informUndoManager.isPending())
                session.$syncInformUndoManager();
            return original.apply(this, arguments);
        };
    });
})();
