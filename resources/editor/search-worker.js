// The worker that runs a regular-expression search of the editor before the page does
// (search-guard.js). It holds a copy of the editor's text, kept current by the page's changes, and
// the library's search with the page's own repairs (whole-search.js), and runs the same matching
// the page would run: an expression that backtracks without end ties up this worker, which the
// page ends, and never the page. Messages, in the order the page sends them:
//   {text, version}      the whole text (a new worker, a new document)
//   {delta, version}     one change of the text, as the editor's document reports it
//   {check: id, version, newLine, options, ops, replacement}
//                        answered {started: id} at once and {done: id, version, starts} once
//                        every operation named in ops has run (starts: where each match the box
//                        counts starts, when count is among them).
(function() {
    "use strict";
    var Search = ace.require("ace/search").Search;
    var Document = ace.require("ace/document").Document;
    var Range = ace.require("ace/range").Range;

    var doc = new Document("");
    var version = 0;
    var newLine = "\n";
    doc.getNewLineCharacter = function() {return newLine;};
    // What the library's search asks of an editor session.
    var session = {
        doc: doc,
        getLine: function(row) {return doc.getLine(row);},
        getLength: function() {return doc.getLength();},
        getLines: function(first, last) {return doc.getLines(first, last);},
        getTextRange: function(range) {return doc.getTextRange(range);},
        getValue: function() {return doc.getValue();}
    };
    var toRange = function(r) {
        return r ? new Range(r.start.row, r.start.column, r.end.row, r.end.column) : r;
    };
    var searchWith = function(options) {
        var copy = {};
        for (var key in options)
            copy[key] = options[key];
        copy.range = toRange(options.range);
        copy.start = toRange(options.start);
        return new Search().set(copy);
    };
    // Each operation as the editor runs it (the library's editor and search box), on this text.
    var operations = {
        // A find step (the editor's find, its next and previous, the box's incremental find).
        find: function(options) {
            return searchWith(options).find(session);
        },
        // The box's count of matches, over the text searched in.
        count: function(options) {
            var search = searchWith(options);
            var re = search.$assembleRegExp(search.$options);
            if (!re || !re.exec)
                return null;
            var range = search.$options.range;
            var starts = [];
            Search.countMatches(re, range ? doc.getTextRange(range) : doc.getValue(), 0, starts);
            return starts;
        },
        // Find all, with the options given.
        findAll: function(options) {
            return searchWith(options).findAll(session);
        },
        // The highlight of every match, which reaches any line the user scrolls to.
        scan: function(options) {
            var whole = {};
            for (var key in options)
                whole[key] = options[key];
            whole.range = null;
            return searchWith(whole).findAll(session);
        },
        // A replace of the match a find step takes.
        replaceFound: function(options, replacement) {
            var search = searchWith(options);
            var found = search.find(session);
            if (found)
                search.replace(doc.getTextRange(found), replacement);
        },
        // Replace All: each match of find all replaced, from the last.
        replaceEach: function(options, replacement) {
            var search = searchWith(options);
            var ranges = search.findAll(session);
            for (var i = ranges.length - 1; i >= 0; --i)
                search.replace(doc.getTextRange(ranges[i]), replacement);
        }
    };

    self.onmessage = function(event) {
        var message = event.data;
        if (message.text !== undefined) {
            doc.setValue(message.text);
            version = message.version;
        } else if (message.delta) {
            doc.applyDelta(message.delta);
            version = message.version;
        } else if (message.check !== undefined) {
            self.postMessage({started: message.check});
            newLine = message.newLine;
            var starts = null;
            message.ops.forEach(function(name) {
                // An expression the library cannot take fails in the page as it fails here.
                try {
                    var result = operations[name](message.options, message.replacement);
                    if (name === "count")
                        starts = result;
                } catch (e) {}
            });
            self.postMessage({done: message.check, version: version, starts: starts});
        }
    };
    self.postMessage({ready: true});
})();
