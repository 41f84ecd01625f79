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
    this.foldingStartMarker = /\b(event|^if|^#if|function|enum|class|module|^for|^try|catch|while|do)\b/;
    this.foldingStopMarker = /\b(#endif|end|next|wend|loop)\b/;

    // A block folds from the end of its first line to the word that closes it, chosen by the
    // line's last token.
    this.getFoldWidgetRange = function(session, foldStyle, row) {
        var line = session.getLine(row);
        if (!this.foldingStartMarker.test(line))
            return;
        var iterator = new TokenIterator(session, row, line.length);
        var token = iterator.getCurrentToken();
        if (!token)
            return;
        var closing;
        switch (token.value) {
        case "for":
        case "1":
            closing = "next";
            break;
        case "while":
            closing = "wend";
            break;
        case "try":
            closing = "catch";
            break;
        case "catch":
            closing = "end";
            break;
        case "#if":
            closing = "#endif";
            break;
        default:
            closing = "end";
        }
        while (token) {
            if (token.value !== "if" && token.value === closing) {
                return Range.fromPoints({row: row, column: line.length},
                    {row: iterator.getCurrentTokenRow(), column: iterator.getCurrentTokenColumn()});
            }
            token = iterator.stepForward();
        }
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
        "keyword.control.corvel": "#EndIf|#ElseIf|#Bad|#Else|#EndIf|#If|#Pragma|#Tag|AddHandler|AddressOf|Array|" +
            "Assigns|Break|ByRef|ByVal|Call|Case|Catch|Class|Const|Continue|CType|Declare|Delegate|Dim|Do|DownTo|" +
            "Each|Else|ElseIf|End|Enum|Event|Exception|Exit|Extends|False|Finally|For|Function|GetTypeInfo|Global|" +
            "GoTo|Handles|If|Implements|In|Inherits|Inline68k|Interface|Lib|Loop|Me|Module|Namespace|New|Next|Nil|" +
            "Object|Of|Optional|ParamArray|Property|Raise|RaiseEvent|Redim|RemoveHandler|Return|Select|Self|Shared|" +
            "Soft|Static|Step|Structure|Sub|Super|Then|To|True|Try|Until|WeakAddressOf|Wend|While|With",
        "storage.type.corvel": "Byte|Short|Integer|Int8|Int16|Int32|Int64|UInt8|UInt16|UInt32|UInt64|Boolean|Single|" +
            "Double|Currency|String|Color|Variant|Ptr|CString|PString|WString|CFStringRef|WindowPtr|OSType|Auto|Text",
        "storage.modifier.corvel": "Private|Protected|Public",
        "keyword.operator.corvel": "Mod|And|Not|Or|Xor|As|Is|IsA"
    }, "identifier", true);

    this.$rules = {
        "start": [
            {token: ["meta.ending-space"], regex: "$"},
            {token: [null], regex: "^(?=\\t)", next: "state_3"},
            {token: [null], regex: "^(?= )", next: "state_4"},
            {
                token: ["text", "storage.type.function.corvel", "text", "entity.name.function.corvel", "text",
                    "punctuation.definition.parameters.corvel", "variable.parameter.function.corvel",
                    "punctuation.definition.parameters.corvel"],
                regex: "^(\\s*)(Function|Sub)(\\s+)([a-zA-Z_]\\w*)(\\s*)(\\()([^)]*)(\\))"
            },
            {token: "punctuation.definition.comment.corvel", regex: "'|//(?=\\s|$)", next: "comment", caseInsensitive: true},
            {token: "punctuation.definition.string.begin.corvel", regex: '"', next: "string"},
            {token: ["punctuation.definition.variable.corvel"], regex: "(\\$)[a-zA-Z_x7f-xff][a-zA-Z0-9_x7f-xff]*?\\b\\s*"},
            {
                token: "constant.numeric.corvel",
                regex: "-?\\b(?:(?:0(?:x|X)[0-9a-fA-F]*)|(?:(?:[0-9]+\\.?[0-9]*)|(?:\\.[0-9]+))(?:(?:e|E)(?:\\+|-)?[0-9]+)?)(?:L|l|UL|ul|u|U|F|f)?\\b"
            },
            {regex: "\\w+", token: keywordMapper},
            {token: ["entity.name.function.corvel"], regex: "(?:(\\b[a-zA-Z_x7f-xff][a-zA-Z0-9_x7f-xff]*?\\b)(?=\\(\\)?))"},
            {token: ["keyword.operator.corvel"], regex: "\\-|\\+|\\*|\\/|\\>|\\<|\\=|\\&"}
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
            // A "//" inside a comment stays part of the comment.
            {token: "comment.line.doubleslash.corvel", regex: "//"},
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
