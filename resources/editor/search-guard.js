// A regular expression runs on the editor's page only once it has run in time on a worker of its
// own. An expression can backtrack without end ("(a+)+b" over a line of forty "a"), and one running
// on the page cannot be stopped: the editor took no key and handed the host no text, so the user's
// words could no longer be saved. Each search the editor makes with a regular expression (the
// search box's find and its count, the highlight of the matches, find all, replace, Replace All,
// and the same calls from the host) first runs in the worker (search-worker.js) on a copy of the
// text; what does not end there within LIMIT is stopped with the worker, and the page refuses the
// search with a word in the box. What ended runs on the page as before, with the same code on the
// same text, so its results are those it always had. A plain search cannot run away and is never
// held up. The verdict is kept for the expression, its options and the text's version, so the
// steps of a find through its matches do not run it twice.
(function() {
    "use strict";
    var Editor = ace.require("ace/editor").Editor;
    var SearchHighlight = ace.require("ace/search_highlight").SearchHighlight;
    var dom = ace.require("ace/lib/dom");

    // How long a search may run in the worker, from the moment it starts there; and how long the
    // worker may take to start a search at all (made anew, with the whole text to read in).
    var LIMIT = 1000;
    var START_LIMIT = 15000;
    var REFUSED = "Search stopped: the expression takes too long on this text.";

    // The worker's program: the library's text as the page carries it (its last lines start the
    // editor and need a page; the modules are defined before them), then the program's own files
    // that the host lists in hostSearchWorkerScripts (characters.js, whole-search.js,
    // search-worker.js). null when the page lacks them: regular expressions are then refused.
    var workerProgram = function(library, own) {
        return "try {\n" + library + "\n} catch (e) {}\n" +
               "self.ace = {define: self.define, require: self.require};\n" + own.join("\n;\n");
    };
    var workerSource = function() {
        var own = window.hostSearchWorkerScripts;
        var library = Array.prototype.find.call(document.scripts || [], function(script) {
            return script.text.indexOf("define(\"ace/search\"") >= 0;
        });
        return library && Array.isArray(own) ? workerProgram(library.text, own) : null;
    };
    var makeWorker = function() {
        var source = workerSource();
        if (source === null || typeof Worker !== "function")
            return null;
        var url = URL.createObjectURL(new Blob([source], {type: "application/javascript"}));
        var worker = new Worker(url);
        worker.$revoke = function() {URL.revokeObjectURL(url);};
        return worker;
    };
    // Tests give their own worker (setWorkerMaker); a page without a worker runs its searches as
    // before.
    var workerMaker = typeof Worker === "function" ? makeWorker : null;

    var plainRange = function(range) {
        return range ? {start: {row: range.start.row, column: range.start.column},
                        end: {row: range.end.row, column: range.end.column}} : null;
    };
    // The options of a search as the worker takes them.
    var plainOptions = function(options) {
        return {
            needle: options.needle, regExp: !!options.regExp, caseSensitive: !!options.caseSensitive,
            wholeWord: !!options.wholeWord, backwards: !!options.backwards, skipCurrent: options.skipCurrent,
            wrap: options.wrap, preserveCase: !!options.preserveCase, range: plainRange(options.range),
            start: plainRange(options.start)
        };
    };
    var merged = function(base, options) {
        var all = {};
        [base, options].forEach(function(from) {
            for (var key in from || {})
                all[key] = from[key];
        });
        return all;
    };
    var needsWorker = function(options) {
        return !!options.regExp && typeof options.needle === "string" && options.needle !== "";
    };

    // What the guard keeps for one editor: its worker, the text's version (each change of the text
    // counts one), the verdicts for this version, the checks waiting for the worker and the
    // user's searches waiting for their checks, in the order they were asked for.
    var guardOf = function(editor) {
        if (editor.$searchGuard)
            return editor.$searchGuard;
        if (!workerMaker)
            return null;
        var state = editor.$searchGuard = {
            editor: editor, worker: null, version: 0, verdicts: {}, checks: [], inFlight: null,
            timer: null, actions: [], running: 0, nested: null, doc: null
        };
        var changed = function(delta) {
            state.version += 1;
            state.verdicts = {};
            if (state.worker) {
                state.worker.postMessage({delta: {
                    action: delta.action, start: {row: delta.start.row, column: delta.start.column},
                    end: {row: delta.end.row, column: delta.end.column}, lines: delta.lines
                }, version: state.version});
            }
        };
        var follow = function() {
            if (state.doc)
                state.doc.off("change", changed);
            state.doc = editor.session.getDocument();
            state.doc.on("change", changed);
            editor.session.$searchGuard = state;
            state.version += 1;
            state.verdicts = {};
            if (state.worker)
                state.worker.postMessage({text: state.doc.getValue(), version: state.version});
        };
        follow();
        editor.on("changeSession", follow);
        return state;
    };

    var keyOf = function(state, options) {
        return JSON.stringify([options.needle, !!options.caseSensitive, !!options.wholeWord,
                               plainRange(options.range), state.version,
                               state.editor.session.getDocument().getNewLineCharacter()]);
    };
    // "ok" when every operation has run in time on this text, "refused" when one did not.
    var verdictOf = function(state, key, ops) {
        var verdict = state.verdicts[key];
        if (verdict && verdict.refused)
            return "refused";
        return verdict && ops.every(function(op) {return verdict.ok[op];}) ? "ok" : "unknown";
    };
    var record = function(state, check, refused) {
        var verdict = state.verdicts[check.key];
        if (!verdict && check.version === state.version)
            verdict = state.verdicts[check.key] = {ok: {}, refused: false};
        if (!verdict)
            return;
        if (refused) {
            verdict.refused = true;
            return;
        }
        check.ops.forEach(function(op) {verdict.ok[op] = true;});
        if (check.starts)
            verdict.starts = check.starts;
        // Over the whole text, find all runs the highlight's matching, and Replace All find all's.
        if (!check.options.range && (verdict.ok.findAll || verdict.ok.replaceEach))
            verdict.ok.scan = verdict.ok.findAll = true;
    };

    var stopWorker = function(state) {
        clearTimeout(state.timer);
        state.timer = null;
        if (state.worker) {
            state.worker.onmessage = state.worker.onerror = null;
            state.worker.terminate();
            if (state.worker.$revoke)
                state.worker.$revoke();
        }
        state.worker = null;
    };
    var startWorker = function(state) {
        var worker = null;
        try {
            worker = workerMaker();
        } catch (e) {
            worker = null;
        }
        if (!worker)
            return false;
        state.worker = worker;
        worker.onmessage = function(event) {
            var message = event.data || {};
            var check = state.inFlight;
            if (message.ready && worker.$revoke) {
                worker.$revoke();
                worker.$revoke = null;
            } else if (check && message.started === check.id) {
                clearTimeout(state.timer);
                state.timer = setTimeout(function() {finish(state, "refused");}, LIMIT);
            } else if (check && message.done === check.id) {
                // A worker whose text is not the page's is let go: the next one reads the text anew.
                check.starts = message.starts;
                finish(state, message.version === check.version ? "ok" : "again");
            }
        };
        // A worker that fails to start refuses the search it was to run; the next one starts anew.
        worker.onerror = function(event) {
            if (event && event.preventDefault)
                event.preventDefault();
            finish(state, "refused");
        };
        worker.postMessage({text: state.editor.session.getDocument().getValue(), version: state.version});
        return true;
    };
    // The check in the worker has answered ("ok"), was stopped or could not run ("refused"), or
    // ran on another text ("again").
    var finish = function(state, outcome) {
        var check = state.inFlight;
        state.inFlight = null;
        clearTimeout(state.timer);
        state.timer = null;
        if (outcome !== "ok")
            stopWorker(state);
        if (check && outcome !== "again")
            record(state, check, outcome === "refused");
        pump(state);
        advance(state);
    };
    // The next check goes to the worker once the last has answered.
    var pump = function(state) {
        if (state.inFlight || !state.checks.length)
            return;
        var check = state.checks.shift();
        if (check.version !== state.version || verdictOf(state, check.key, check.ops) !== "unknown")
            return pump(state);
        state.inFlight = check;
        if (!state.worker && !startWorker(state))
            return finish(state, "refused");
        state.timer = setTimeout(function() {finish(state, "refused");}, START_LIMIT);
        state.worker.postMessage({
            check: check.id, version: check.version, options: check.options, ops: check.ops,
            replacement: check.replacement,
            newLine: state.editor.session.getDocument().getNewLineCharacter()
        });
    };
    var lastCheck = 0;
    var requestCheck = function(state, key, request) {
        var waiting = state.checks.concat(state.inFlight ? [state.inFlight] : []).some(function(check) {
            return check.key === key && check.replacement === request.replacement &&
                   request.ops.every(function(op) {return check.ops.indexOf(op) >= 0;});
        });
        if (waiting)
            return;
        state.checks.push({
            id: ++lastCheck, key: key, version: state.version, options: plainOptions(request.options),
            ops: request.ops, replacement: request.replacement
        });
        pump(state);
    };

    // The box says that the search was stopped, and shows no match of it; refused(request) does
    // what the search would have left behind without running it.
    var refuse = function(editor, refused, request) {
        if (refused)
            refused(request);
        var box = editor.searchBox;
        if (box && box.searchCounter) {
            box.searchCounter.textContent = REFUSED;
            dom.setCssClass(box.searchBox, "ace_nomatch", true);
        }
        editor.session.highlight(null);
        editor.renderer.updateBackMarkers();
    };

    // The user's searches run in the order asked for, each once its check has answered.
    var advance = function(state) {
        while (state.actions.length && !state.running) {
            var action = state.actions[0];
            var request = action.describe();
            var key = keyOf(state, request.options);
            var verdict = needsWorker(request.options) ? verdictOf(state, key, request.ops) : "ok";
            if (verdict === "unknown") {
                requestCheck(state, key, request);
                return;
            }
            state.actions.shift();
            if (verdict === "ok")
                run(state, action.act, request);
            else
                refuse(state.editor, action.refused, request);
        }
    };
    // What a search does on the page may ask for others (the box's find asks the editor's find,
    // then its count): those run at once when their check has answered too, else before the
    // searches asked for after it.
    // A search with a regular expression, even one that ended in time in the worker, may take the
    // page a while: the host is told first what the page holds (host.js).
    var run = function(state, act, request) {
        var outer = state.nested === null;
        if (outer)
            state.nested = [];
        if (outer && needsWorker(request.options) && typeof window.hostReportBeforeWork === "function")
            window.hostReportBeforeWork();
        state.running += 1;
        try {
            return act();
        } finally {
            state.running -= 1;
            if (outer) {
                state.actions = state.nested.concat(state.actions);
                state.nested = null;
                advance(state);
            }
        }
    };
    // Runs act now when its search (describe() gives its options, the operations it runs and a
    // replacement) is plain or has run in time on this text; else once it has, or never.
    // deferred: what the call answers when it cannot run now; a search with a tag that has to wait
    // takes the place of one with the same tag still waiting; refused: as for refuse.
    var guarded = function(editor, describe, act, deferred, tag, refused) {
        var state = guardOf(editor);
        if (!state)
            return act();
        var request = describe();
        var verdict = needsWorker(request.options) ? verdictOf(state, keyOf(state, request.options), request.ops) : "ok";
        var first = state.running ? !state.nested.length : !state.actions.length;
        if (verdict === "ok" && first)
            return run(state, act, request);
        if (verdict === "refused" && first) {
            refuse(editor, refused, request);
            return deferred;
        }
        var queue = state.running ? state.nested : state.actions;
        for (var i = queue.length - 1; tag && i >= 0; i--) {
            if (queue[i].tag === tag)
                queue.splice(i, 1);
        }
        queue.push({describe: describe, act: act, tag: tag, refused: refused});
        if (!state.running)
            advance(state);
        return deferred;
    };

    // The editor's searches.
    var wordAtCursor = function(editor) {
        var range = editor.selection.getRange();
        return editor.session.getTextRange(range) || editor.$search.$options.needle ||
               editor.session.getTextRange(editor.session.getWordRange(range.start.row, range.start.column));
    };
    var find = Editor.prototype.find;
    Editor.prototype.find = function(needle, options, animate) {
        var editor = this, args = arguments;
        return guarded(editor, function() {
            var own = merged(null, options);
            if (typeof needle === "string" || needle instanceof RegExp)
                own.needle = needle;
            else if (needle && typeof needle === "object")
                own = merged(own, needle);
            if (own.needle == null)
                own.needle = wordAtCursor(editor);
            var all = merged(editor.$search.$options, own);
            if (!own.start)
                all.start = editor.selection.getRange();
            return {options: all, ops: ["find"]};
        }, function() {return find.apply(editor, args);});
    };
    var findAll = Editor.prototype.findAll;
    Editor.prototype.findAll = function(needle, options) {
        var editor = this, args = arguments;
        return guarded(editor, function() {
            var own = merged(null, options);
            own.needle = needle || own.needle;
            if (own.needle == undefined) {
                var range = editor.selection.isEmpty() ? editor.selection.getWordRange() : editor.selection.getRange();
                own.needle = editor.session.getTextRange(range);
            }
            var all = merged(editor.$search.$options, own);
            return {options: all, ops: all.range ? ["findAll", "scan"] : ["findAll"]};
        }, function() {return findAll.apply(editor, args);}, 0);
    };
    var replacing = function(name, ops) {
        var original = Editor.prototype[name];
        Editor.prototype[name] = function(replacement, options) {
            var editor = this, args = arguments;
            return guarded(editor, function() {
                var all = merged(editor.$search.$options, options);
                if (!all.start)
                    all.start = editor.selection.getRange();
                return {options: all, ops: ops, replacement: replacement};
            }, function() {return original.apply(editor, args);}, 0);
        };
    };
    replacing("replace", ["replaceFound"]);
    replacing("replaceAll", ["replaceEach"]);

    // The highlight of the matches reaches every line the user scrolls to: it draws only an
    // expression that has run over every line of this text, and draws again once one has.
    var regExpNeedles = typeof WeakMap === "function" ? new WeakMap() : null;
    var Search = ace.require("ace/search").Search;
    var assemble = Search.prototype.$assembleRegExp;
    Search.prototype.$assembleRegExp = function(options) {
        var re = assemble.apply(this, arguments);
        if (re && regExpNeedles && needsWorker(options) && typeof re === "object")
            regExpNeedles.set(re, merged(null, options));
        return re;
    };
    var update = SearchHighlight.prototype.update;
    SearchHighlight.prototype.update = function(html, markerLayer, session) {
        var options = this.regExp && regExpNeedles && regExpNeedles.get(this.regExp);
        var state = session && session.$searchGuard;
        if (!options || !state || state.editor.session !== session ||
            verdictOf(state, keyOf(state, options), ["scan"]) === "ok")
            return update.apply(this, arguments);
        guarded(state.editor, function() {
            return {options: options, ops: ["scan"]};
        }, function() {
            state.editor.renderer.updateBackMarkers();
        }, undefined, "highlight");
    };

    // The search box.
    var searchBox;
    try {
        searchBox = ace.require("ace/ext/searchbox");
    } catch (e) {
        searchBox = null;
    }
    if (searchBox && searchBox.SearchBox) {
        var box = searchBox.SearchBox.prototype;
        var boxOptions = function(sb, more) {
            return merged(sb.editor.$search.$options, merged({
                needle: sb.searchInput.value, regExp: sb.regExpOption.checked,
                caseSensitive: sb.caseSensitiveOption.checked, wholeWord: sb.wholeWordOption.checked
            }, more));
        };
        var boxFind = box.find;
        box.find = function(skipCurrent, backwards) {
            var sb = this, args = arguments;
            // The box finds as each key is typed in it: only the newest of those waits.
            guarded(sb.editor, function() {
                return {options: boxOptions(sb, {
                    skipCurrent: skipCurrent, backwards: backwards, wrap: true, range: sb.searchRange,
                    start: sb.editor.selection.getRange()
                }), ops: ["find", "count"]};
            }, function() {return boxFind.apply(sb, args);}, undefined, skipCurrent ? null : "typed", function(request) {
                // The box's expression is the editor's last search, as its find would have made it:
                // a find step, find all or Replace All after it is refused too, and never takes the
                // expression before it.
                var options = request.options;
                sb.editor.$search.set({
                    needle: options.needle, regExp: options.regExp, caseSensitive: options.caseSensitive,
                    wholeWord: options.wholeWord, range: options.range, re: null
                });
            });
        };
        var boxFindAll = box.findAll;
        box.findAll = function() {
            var sb = this, args = arguments;
            guarded(sb.editor, function() {
                var options = boxOptions(sb, {});
                return {options: options, ops: options.range ? ["findAll", "scan"] : ["findAll"]};
            }, function() {return boxFindAll.apply(sb, args);});
        };
        // A replace and the find after it are one step: the find never overtakes the replace.
        var replaceAndFindNext = box.replaceAndFindNext;
        box.replaceAndFindNext = function() {
            var sb = this, args = arguments;
            guarded(sb.editor, function() {
                var options = merged(sb.editor.$search.$options, null);
                if (!options.start)
                    options.start = sb.editor.selection.getRange();
                return {options: options, ops: ["replaceFound"], replacement: sb.replaceInput.value};
            }, function() {return replaceAndFindNext.apply(sb, args);});
        };
        // The worker is made as the box opens, so that the first expression typed does not wait for it.
        var show = box.show;
        box.show = function() {
            var state = guardOf(this.editor);
            if (state && !state.worker)
                startWorker(state);
            return show.apply(this, arguments);
        };
        // The count of an expression the worker has just counted on this text is its count: the
        // page does not count again, and shows the matches before the caret as the count would.
        var updateCounter = box.updateCounter;
        box.updateCounter = function() {
            var sb = this, args = arguments, editor = sb.editor;
            var options = merged(editor.$search.$options, {range: sb.searchRange});
            var state = guardOf(editor);
            var verdict = state && needsWorker(options) && state.verdicts[keyOf(state, options)];
            var regex = editor.$search.$options.re;
            if (verdict && verdict.ok.count && verdict.starts && regex && regex.exec && sb.showCount) {
                var doc = editor.session.doc;
                var offset = doc.positionToIndex(editor.selection.anchor);
                if (sb.searchRange)
                    offset -= doc.positionToIndex(sb.searchRange.start);
                var before = 0;
                verdict.starts.forEach(function(start) {
                    if (start <= offset)
                        before++;
                });
                return sb.showCount({all: verdict.starts.length, before: before});
            }
            guarded(editor, function() {
                return {options: options, ops: ["count"]};
            }, function() {return updateCounter.apply(sb, args);});
        };
    }

    ace.define("ace/quendrel/search-guard", ["require", "exports", "module"], function(require, exports) {
        exports.LIMIT = LIMIT;
        exports.REFUSED = REFUSED;
        // Tests make their worker with maker(), which answers an object with postMessage,
        // terminate, onmessage and onerror as a worker has, running the same program.
        exports.setWorkerMaker = function(maker) {
            workerMaker = maker;
        };
        exports.workerProgram = workerProgram;
        // How many searches and checks of an editor wait.
        exports.waiting = function(editor) {
            var state = editor.$searchGuard;
            return state ? state.actions.length + state.checks.length + (state.inFlight ? 1 : 0) : 0;
        };
    });
})();
