// Repairs for three language modes of the bundled editor library that do not load as shipped.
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
})();
