// The editor page's own language mode for Corvel source: colouring, block folding and line
// comments. Defined among the editor library's modes and loaded with them.
ace.define("ace/mode/folding/corvel", ["require", "exports", "module", "ace/lib/oop", "ace/range",
    "ace/mode/folding/fold_mode", "ace/token_iterator"], function(require, exports, module) {
    "use strict";

    var oop = require("../../lib/oop");
    var Range = require("../../range").Range;
    var BaseFoldMode = require("./fold_mode").FoldMode;
    var TokenIterator = require("../../token_iterator").TokenIterator;

    var FoldMode = exports.FoldMode = function() {};
    oop.inherits(FoldMode, BaseFoldMode);

    (function() {
        // Letter case is regarded: "For" opens no fold, "for" does.
        this.foldingStartMarker = /\b(event|^if|^#if|function|enum|class|module|^for|^try|catch|while|do)\b/;
        this.foldingStopMarker = /\b(#endif|end|next|wend|loop)\b/;

        this.closingWordFor = function(text) {
            switch (text) {
                case "for":
                case "1":
                    return "next";
                case "while":
                    return "wend";
                case "try":
                    return "catch";
                case "catch":
                    return "end";
                case "#if":
                    return "#endif";
                default:
                    return "end";
            }
        };

        this.getFoldWidgetRange = function(session, foldStyle, row) {
            var line = session.getLine(row);
            if (!this.foldingStartMarker.test(line))
                return;
            var start = {row: row, column: line.length};
            var iterator = new TokenIterator(session, row, line.length);
            var token = iterator.getCurrentToken();
            if (!token)
                return;
            var closing = this.closingWordFor(token.value);
            do {
                token = iterator.getCurrentToken();
                if (token && token.value !== "if" && token.value === closing) {
                    return Range.fromPoints(start, {
                        row: iterator.getCurrentTokenRow(),
                        column: iterator.getCurrentTokenColumn()
                    });
                }
            } while (iterator.stepForward());
        };
    }).call(FoldMode.prototype);
});

window.CorvelFoldMode = ace.require("ace/mode/folding/corvel").FoldMode;

ace.define("ace/mode/corvel_highlight_rules", ["require", "exports", "module", "ace/lib/oop",
    "ace/mode/text_highlight_rules"], function(require, exports, module) {
    "use strict";

    var oop = require("../lib/oop");
    var TextHighlightRules = require("./text_highlight_rules").TextHighlightRules;

    var corvelHighlightRules = function() {
        var keywordMapper = this.createKeywordMapper({
            "keyword.control.corvel": "#EndIf|#ElseIf|#Bad|#Else|#EndIf|#If|#Pragma|#Tag|AddHandler|AddressOf|"
                + "Array|Assigns|Break|ByRef|ByVal|Call|Case|Catch|Class|Const|Continue|CType|Declare|"
                + "Delegate|Dim|Do|DownTo|Each|Else|ElseIf|End|Enum|Event|Exception|Exit|Extends|False|"
                + "Finally|For|Function|GetTypeInfo|Global|GoTo|Handles|If|Implements|In|Inherits|"
                + "Inline68k|Interface|Lib|Loop|Me|Module|Namespace|New|Next|Nil|Object|Of|Optional|"
                + "ParamArray|Property|Raise|RaiseEvent|Redim|RemoveHandler|Return|Select|Self|Shared|"
                + "Soft|Static|Step|Structure|Sub|Super|Then|To|True|Try|Until|WeakAddressOf|Wend|While|"
                + "With",
            "storage.type.corvel": "Byte|Short|Integer|Int8|Int16|Int32|Int64|UInt8|UInt16|UInt32|UInt64|"
                + "Boolean|Single|Double|Currency|String|Color|Variant|Ptr|CString|PString|WString|"
                + "CFStringRef|WindowPtr|OSType|Auto|Text",
            "storage.modifier.corvel": "Private|Protected|Public",
            "keyword.operator.corvel": "Mod|And|Not|Or|Xor|As|Is|IsA"
        }, "identifier", true);

        this.$rules = {
            "start": [
                {token: "meta.ending-space", regex: "$"},
                {token: null, regex: "^(?=\\t)", next: "state_3"},
                {token: null, regex: "^(?= )", next: "state_4"},
                {
                    token: ["text", "storage.type.function.corvel", "text", "entity.name.function.corvel",
                        "text", "punctuation.definition.parameters.corvel",
                        "variable.parameter.function.corvel", "punctuation.definition.parameters.corvel"],
                    regex: "^(\\s*)(Function|Sub)(\\s+)([a-zA-Z_]\\w*)(\\s*)(\\()([^)]*)(\\))"
                },
                {
                    token: "punctuation.definition.comment.corvel",
                    regex: "'|//(?=\\s|$)",
                    caseInsensitive: true,
                    next: "comment"
                },
                {token: "punctuation.definition.string.begin.corvel", regex: '"', next: "string"},
                {
                    token: "punctuation.definition.variable.corvel",
                    regex: "(\\$)[a-zA-Z_x7f-xff][a-zA-Z0-9_x7f-xff]*?\\b\\s*"
                },
                {
                    token: "constant.numeric.corvel",
                    regex: "-?\\b(?:(?:0(?:x|X)[0-9a-fA-F]*)|(?:(?:[0-9]+\\.?[0-9]*)|(?:\\.[0-9]+))"
                        + "(?:(?:e|E)(?:\\+|-)?[0-9]+)?)(?:L|l|UL|ul|u|U|F|f)?\\b"
                },
                {token: keywordMapper, regex: "\\w+"},
                {
                    token: "entity.name.function.corvel",
                    regex: "(?:(\\b[a-zA-Z_x7f-xff][a-zA-Z0-9_x7f-xff]*?\\b)(?=\\(\\)?))"
                },
                {token: "keyword.operator.corvel", regex: "\\-|\\+|\\*|\\/|\\>|\\<|\\=|\\&"}
            ],
            "state_3": [
                {token: ["meta.odd-tab.tabs", "meta.even-tab.tabs"], regex: "(\\t)(\\t)?"},
                {token: "meta.leading-space", regex: "(?=[^\\t])", next: "start"},
                {token: "meta.leading-space", regex: ".", next: "state_3"}
            ],
            "state_4": [
                {token: ["meta.odd-tab.spaces", "meta.even-tab.spaces"], regex: "(  )(  )?"},
                {token: "meta.leading-space", regex: "(?=[^ ])", next: "start"},
                {defaultToken: "meta.leading-space"}
            ],
            "comment": [
                {token: "comment.line.apostrophe.corvel", regex: "$|(?=(?:%>))", next: "start"},
                {token: "comment.line.doubleslash.corvel", regex: "//$", next: "start"},
                // A "//" inside a comment is part of that comment, which runs on to the line end.
                {token: "comment.line.doubleslash.corvel", regex: "//", next: "comment"},
                {defaultToken: "comment.line.apostrophe.corvel"}
            ],
            "string": [
                {token: "constant.character.escape.apostrophe.corvel", regex: '""'},
                {token: "string.quoted.double.corvel", regex: '"', next: "start"},
                {defaultToken: "string.quoted.double.corvel"}
            ]
        };
    };

    oop.inherits(corvelHighlightRules, TextHighlightRules);
    exports.corvelHighlightRules = corvelHighlightRules;
});

ace.define("ace/mode/corvel", ["require", "exports", "module", "ace/lib/oop", "ace/mode/text",
    "ace/mode/corvel_highlight_rules"], function(require, exports, module) {
    "use strict";

    var oop = require("../lib/oop");
    var TextMode = require("./text").Mode;
    var corvelHighlightRules = require("./corvel_highlight_rules").corvelHighlightRules;

    var Mode = function() {
        this.HighlightRules = corvelHighlightRules;
        this.foldingRules = new CorvelFoldMode();
        this.$behaviour = this.$defaultBehaviour;
    };
    oop.inherits(Mode, TextMode);

    (function() {
        this.lineCommentStart = ["'", "//"];
        this.$id = "ace/mode/corvel";
    }).call(Mode.prototype);

    exports.Mode = Mode;
});
