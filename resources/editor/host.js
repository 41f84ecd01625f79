// The editor page's own program, inlined in the page's head after the editor library's files.
// Nothing runs until the host starts the editor (startEditor), once the page has loaded, with
// the settings it keeps: { theme, mode, wordWrap, tabSize, softTabs, indentGuides, options }.
// What the page reports goes through triggerServerEvent (the control's packet sender).
(function() {

// The page's encoder for texts it sends to the host: UTF-8 (lone surrogates become U+FFFD, as
// TextEncoder writes them) and then Base64. Nothing in it can throw, so no edit is ever lost.
// A text with no character past U+007F is its own UTF-8, and the browser's btoa encodes it at once.
// Any other is encoded to bytes, and the Base64 characters are written as bytes and read back as
// one string: on a text of a megabyte that takes a few milliseconds, where a string made of
// character codes and handed to btoa took a fifth of a second.
var installEncoder = function() {
  window.encodeForHost = (function() {
    var digits = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
    var beyondAscii = /[^\x00-\x7f]/;
    return function(text) {
      text = String(text);
      if (!beyondAscii.test(text)) {return btoa(text);}
      var bytes = new TextEncoder().encode(text);
      var n = bytes.length, out = new Uint8Array(Math.ceil(n / 3) * 4), i = 0, j = 0, v = 0;
      for (; i + 2 < n; i += 3) {
        v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out[j] = digits[v >> 18]; out[j + 1] = digits[(v >> 12) & 63];
        out[j + 2] = digits[(v >> 6) & 63]; out[j + 3] = digits[v & 63]; j += 4;
      }
      if (i < n) {
        v = (bytes[i] << 16) | (i + 1 < n ? bytes[i + 1] << 8 : 0);
        out[j] = digits[v >> 18]; out[j + 1] = digits[(v >> 12) & 63];
        out[j + 2] = i + 1 < n ? digits[(v >> 6) & 63] : 61; out[j + 3] = 61;
      }
      return new TextDecoder().decode(out);
    };
  })();
};

// Whether a text holds half of a character beyond U+FFFF (a surrogate without its partner): the
// editor keeps such characters whole, and a text that holds half of one anyway is not saved.
var halfCharacter = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
window.hostHalfCharacter = function(text) {return halfCharacter.test(text);};

// The two states of the undo history the host was last told: [has undo, has redo].
var historyStatesSent = null;
var reportHistory = function() {
  var manager = window.editor.getSession().getUndoManager();
  historyStatesSent = [manager.hasUndo(), manager.hasRedo()];
  triggerServerEvent('historystate', historyStatesSent);
};

// A search reveals its match by scrolling to the match's end, which scrolls a line sideways as soon
// as the end lies beyond the right edge (or before the editor has measured its width): the start
// of every line, where headings and list markers stand, goes out of view. A match whose start
// fits in the editor with no sideways scroll is shown with the start of its line.
var keepLineStart = function(editor) {
  var reveal = editor.revealRange;
  editor.revealRange = function(range, animate) {
    reveal.call(this, range, animate);
    var renderer = this.renderer;
    var start = renderer.$cursorLayer.getPixelPosition(range.start, false).left;
    var width = renderer.scroller.clientWidth || renderer.$size.scrollerWidth;
    if (!(width > 0) || start + renderer.characterWidth <= width) {
      this.session.setScrollLeft(!(width > 0) ? Math.max(0, start - renderer.$padding) : 0);
    }
  };
};

// Live completion offers the document's own words, ranked by how near they stand to the cursor;
// the library reads the whole text for them at every key, which in a document of a megabyte holds
// each key up for 50-90 ms (keys typed quickly queue behind it). Past a few thousand lines only
// the lines around the cursor are read: the words offered are those near it, as before.
var nearbyWords = function() {
  var tools = ace.require('ace/ext/language_tools');
  var completer = tools && tools.textCompleter;
  if (!completer || completer.nearbyOnly) {return;}
  var Document = ace.require('ace/document').Document;
  var allWords = completer.getCompletions, reach = 2000;
  completer.getCompletions = function(editor, session, pos, prefix, callback) {
    if (session.getLength() <= 2 * reach) {return allWords.call(this, editor, session, pos, prefix, callback);}
    var first = Math.max(0, pos.row - reach);
    var near = new Document(session.getDocument().getLines(first, pos.row + reach));
    return allWords.call(this, editor, near, {row: pos.row - first, column: pos.column}, prefix, callback);
  };
  completer.nearbyOnly = true;
};

// What the user's input is doing now: a key or a mouse button press being handled (to the end of
// the task that handles it), a mouse button held down (to the end of the task of its release, in
// which the editor ends a drag).
var userInput = {key: false, press: false, held: false};
var trackUserInput = function() {
  var clearSoon = function(what) {setTimeout(function() {userInput[what] = false;}, 0);};
  window.addEventListener('keydown', function() {userInput.key = true;clearSoon('key');}, true);
  window.addEventListener('mousedown', function() {
    userInput.press = true;userInput.held = true;clearSoon('press');}, true);
  window.addEventListener('mouseup', function() {clearSoon('held');}, true);
};

// The host enables its Undo and Redo by what the undo history holds, which an edit reaches only
// as its command ends or in a timer after it (a paste, a drop), and an undone step the redo stack
// only after the change events that report the undo: it hears of every change of the two states
// as the history takes it.
var historyStates = function() {
  var UndoManager = ace.require('ace/undomanager').UndoManager;
  if (UndoManager.prototype.hostHistoryStates) {return;}
  UndoManager.prototype.hostHistoryStates = true;
  ['execute', 'undo', 'redo', 'reset'].forEach(function(name) {
    var change = UndoManager.prototype[name];
    UndoManager.prototype[name] = function() {
      try {return change.apply(this, arguments);} finally {
        var sent = historyStatesSent;
        if (window.editor && window.editor.getSession().getUndoManager() === this &&
            (!sent || sent[0] !== this.hasUndo() || sent[1] !== this.hasRedo())) {reportHistory();}
      }
    };
  });
};

// The editor's hidden input holds two line separators as a placeholder and keeps one of them
// selected, so that the engine offers its copy and cut. On Linux the engine makes a selection made
// while it handles the user's input the window system's selection, the text a middle click pastes
// in any program: a click that gave the editor the focus, where the input selects the placeholder,
// took that selection from the program that held it and gave every program a line separator. The
// input's selection stays collapsed while a key or a button press is handled; the host offers the
// editor's selected text instead, with the selection report. A context menu opened on a selection
// gets the placeholder selected, so that it offers Copy and Cut; the host puts the selected text in
// place of the marker at once.
var keepPlaceholderUnselected = function(editor) {
  var input = editor.textInput.getElement();
  var setRange = HTMLTextAreaElement.prototype.setSelectionRange;
  var onlyPlaceholder = /^\u2028*$/;
  var forMenu = false;
  input.setSelectionRange = function(start, end, direction) {
    if ((userInput.key || userInput.press) && !forMenu &&
        onlyPlaceholder.test(String(this.value).substring(start, end))) {start = end;}
    return setRange.call(this, start, end, direction);
  };
  var onContextMenu = editor.textInput.onContextMenu;
  editor.textInput.onContextMenu = function() {
    forMenu = true;
    try {return onContextMenu.apply(this, arguments);} finally {forMenu = false;}
  };
};

// Every key and mouse-button press that reaches the page is counted, before the editor sees it,
// and so is every script of the host's that it numbers (hostScriptsSeen): the host keeps what it
// handed over until a report says the page has it, and hands the rest to a page made again.
var countKeys = function() {
  window.hostKeysSeen = 0;
  window.hostScriptsSeen = 0;
  // A key's character comes from the engine after the key's press, on its own: a report in
  // between holds the press but not the character, and that key is not counted as in yet. The
  // editor takes a key it acts on (Backspace, Tab, a shortcut) at its press.
  var lastKey = null, lastKeyTyped = true;
  window.addEventListener('keydown', function(e) {window.hostKeysSeen += 1;lastKey = e;lastKeyTyped = false;}, true);
  window.addEventListener('keypress', function() {lastKeyTyped = true;}, true);
  window.addEventListener('mousedown', function() {window.hostKeysSeen += 1;lastKey = null;}, true);
  var typesCharacter = /^.$/u;
  window.hostInputSeen = function() {
    var pending = lastKey !== null && !lastKeyTyped && !lastKey.defaultPrevented && !lastKey.ctrlKey &&
                  !lastKey.metaKey && (typesCharacter.test(lastKey.key) || lastKey.key === 'Enter');
    return [window.hostKeysSeen - (pending ? 1 : 0), window.hostScriptsSeen];
  };
};

// An undo or a redo of a step that replaced the whole text (hostReplaceText) puts back the line
// ending of the text it restores: the editor would otherwise join the restored lines with the
// ending of the text they were replaced by.
var lineEndingSteps = function() {
  var UndoManager = ace.require('ace/undomanager').UndoManager;
  if (UndoManager.prototype.hostLineEndings) {return;}
  UndoManager.prototype.hostLineEndings = true;
  ['undo', 'redo'].forEach(function(name, index) {
    var step = UndoManager.prototype[name];
    UndoManager.prototype[name] = function(dontSelect) {
      var stack = index === 0 ? this.$undoStack : this.$redoStack;
      var last = stack && stack[stack.length - 1];
      var range = step.call(this, dontSelect);
      if (last && last.lineEndings && this.$doc && this.$doc.getDocument) {
        this.$doc.getDocument().$autoNewLine = last.lineEndings[index];
      }
      return range;
    };
  });
};

var hook = function() {
  // blur, focus
  window.editor.on('blur', function() {triggerServerEvent('blur', []);reportHistory();});
  window.editor.on('focus', function() {var range = window.editor.selection.getRange();
    triggerServerEvent('cursorPos', [range.start.row, range.start.column]);
    triggerServerEvent('focus', []);reportHistory();});
  // The edits that add or take away lines, since the text of the host's number (hostTextSerial):
  // a line of a text the host knows (the one it gave, or one reported with its count of these) is
  // followed through them to where it stands now (hostLineSince). Edits within a line move none.
  var lineEdits = {serial: null, base: 0, list: []};
  var lineEditsMax = 200000;
  var currentLineEdits = function() {
    var serial = window.hostTextSerial || 0;
    if (lineEdits.serial !== serial) {lineEdits = {serial: serial, base: 0, list: []};}
    return lineEdits;
  };
  window.hostLineEdits = function() {
    var log = currentLineEdits();
    return log.base + log.list.length;
  };
  var noteLineEdit = function(delta) {
    if (!delta || !delta.start || !delta.end || delta.start.row === delta.end.row) {return;}
    var log = currentLineEdits();
    log.list.push([delta.action === 'insert', delta.start.row, delta.start.column, delta.end.row, delta.end.column]);
    if (log.list.length > lineEditsMax) {
      var dropped = log.list.length - lineEditsMax / 2;
      log.list.splice(0, dropped);
      log.base += dropped;
    }
  };
  // Where a line (counted from 0) stands after one edit; -1 when the edit took its start away, or
  // joined it to the end of another line.
  var lineAfter = function(edit, line) {
    var insert = edit[0], row = edit[1], column = edit[2], endRow = edit[3], endColumn = edit[4];
    if (line < row) {return line;}
    if (insert) {return line > row || column === 0 ? line + endRow - row : line;}
    if (line === row) {return column > 0 ? line : -1;}
    if (line < endRow) {return -1;}
    if (line === endRow) {return endColumn === 0 && column === 0 ? row : -1;}
    return line - (endRow - row);
  };
  // A line of the text of that number as it stood after that many edits, where it stands now: -1
  // when it is gone, null when the edits since that text are not known here.
  window.hostLineSince = function(serial, edits, line) {
    if (serial !== (window.hostTextSerial || 0)) {return null;}
    var log = currentLineEdits();
    if (edits < log.base || edits > log.base + log.list.length) {return null;}
    for (var i = edits - log.base; i < log.list.length && line >= 0; i++) {line = lineAfter(log.list[i], line);}
    return line;
  };
  // change: the whole text one second after the last edit of a burst
  window.editor.on('change', function(delta) {
    if (window.settingValue !== true) {noteLineEdit(delta);}
    if (window.settingValue !== true) {triggerServerEvent('isDirty', [true]);}
    reportHistory();
    if (window.changeTimer) {clearTimeout(window.changeTimer);window.changeTimer = null;}
    if (window.settingValue !== true) {window.changeTimer = setTimeout(reportChange, 1000);}
  });
  // The undo history goes to the host with each report, as far as it changed since the last one:
  // how many steps of each stack the host has stay, and the steps after them, Base64 like the
  // text. A page made again takes the history back (hostRestoreHistory), so that an undo there
  // undoes what it would have undone here. Only the text's changes go; folds undone come back
  // unfolded.
  var historySent = {undo: [], redo: [], serial: 0};
  var plainSteps = function(steps) {
    return steps.map(function(step) {
      return step.filter(function(set) {return set.group == 'doc';}).map(function(set) {
        return {group: 'doc', deltas: set.deltas.map(function(d) {
          return {action: d.action, start: {row: d.start.row, column: d.start.column},
                  end: {row: d.end.row, column: d.end.column}, lines: d.lines || [d.text]};
        })};
      });
    });
  };
  var historyChange = function() {
    var manager = window.editor.getSession().getUndoManager();
    var serial = window.hostTextSerial || 0;
    var stacks = [manager.$undoStack || [], manager.$redoStack || []];
    // A new text from the host: it starts the history it keeps anew.
    var sent = historySent.serial === serial ? [historySent.undo, historySent.redo] : [[], []];
    try {
      var change = [];
      for (var i = 0; i < 2; i++) {
        var kept = 0;
        while (kept < stacks[i].length && kept < sent[i].length && stacks[i][kept] === sent[i][kept]) {kept += 1;}
        change.push(kept, plainSteps(stacks[i].slice(kept)));
      }
      historySent = {undo: stacks[0].slice(), redo: stacks[1].slice(), serial: serial};
      return window.encodeForHost(JSON.stringify(change));
    } catch (e) {
      // The host forgets the history it has; the next report sends it whole.
      historySent = {undo: [], redo: [], serial: serial};
      return '';
    }
  };
  // The history the host kept, given to a page made again with the text (of that serial).
  window.hostRestoreHistory = function(undo, redo, serial) {
    var manager = window.editor.getSession().getUndoManager();
    manager.$undoStack = undo;
    manager.$redoStack = redo;
    manager.dirtyCounter = undo.length;
    historySent = {undo: undo.slice(), redo: redo.slice(), serial: serial};
    reportHistory();
  };
  // The report says which keys, clicks and scripts the text holds, and where the selection stands
  // with them: a page made again starts from there. It ends the undo step it reports (the next
  // edit starts one of its own), so that a page made again from it builds the steps this one had.
  var stepReported = false;
  var reportChange = function() {
    window.changeTimer = null;
    try {var text = window.editor.getValue(), dataString = window.encodeForHost(text);
      var seen = window.hostInputSeen(), selection = window.rangeToCharPos();
      triggerServerEvent('change', [dataString, window.hostTextSerial || 0, seen[0], seen[1],
                                    selection[0], selection[1], historyChange(), window.hostHalfCharacter(text),
                                    window.hostLineEdits()]);
      stepReported = true;
    } catch (e) {console.log('Error sending data: ' + e.message);}
  };
  // An edit the host cannot hand over again as it came (a paste, a drop, text from an input method,
  // a scripted command) is reported at once rather than a second later.
  window.hostReportNow = function() {
    if (window.changeTimer) {clearTimeout(window.changeTimer);reportChange();}
  };
  // Before work that may hold the page a while (a search with a regular expression): the host hears
  // at once of the text, if it changed, and of the input the page has taken, so that a page that
  // then stops answering holds nothing the host lacks (it saves what it was told).
  window.hostReportBeforeWork = function() {
    window.hostReportNow();
    triggerServerEvent('selectionstate', window.rangeToCharPos().concat(window.hostInputSeen(),
                                 [window.changeTimer != null, window.hostTextSerial || 0]));
  };
  var reportSoon = function() {setTimeout(window.hostReportNow, 0);};
  window.editor.container.addEventListener('drop', reportSoon, true);
  window.editor.container.addEventListener('compositionend', reportSoon, true);
  // Undo steps. The keys since the last report go to a page made again all at once, and its steps
  // have to be those the user made at a typing pace: each command's edit goes into the history as
  // the command ends (the library files it on a timer, which a burst of keys outruns, so that an
  // undo among them found nothing to undo or took the keys before it too), and a step is not cut
  // after two seconds of typing. A paste, an undo and a redo are reported as they are done: the
  // page made again starts after them.
  window.editor.setOption('mergeUndoDeltas', 'always');
  window.editor.commands.on('exec', function(e) {
    if (stepReported) {stepReported = false;e.editor.session.mergeUndoDeltas = false;}
  });
  window.editor.commands.on('afterExec', function(e) {
    e.editor.session.markUndoGroup();
    var name = e.command && e.command.name;
    if (name == 'paste' || name == 'undo' || name == 'redo') {window.hostReportNow();}
  });
  // A script the host sent as a command has run (or failed): its edit is a step of its own,
  // reported at once, and the host, which holds the keys typed after the command until then, hears
  // of it.
  window.hostCommandDone = function() {
    try {
      window.editor.session.markUndoGroup();
      window.hostReportNow();
    } finally {
      triggerServerEvent('commandDone', [window.hostScriptsSeen]);
    }
  };
  // The host replaces the whole text (the assistant's rewrite) as one step of the undo history, as
  // the user's edits are: what was typed before is a step of its own, and so is what is typed
  // after. The editor keeps one line ending, taken from the text it is given, so the step carries
  // the ending of the text it replaces and of its own: an undo gives the earlier text back as it
  // was, and a redo this one (lineEndingSteps).
  window.hostReplaceText = function(text) {
    var session = window.editor.getSession(), doc = session.getDocument();
    if (text === window.editor.getValue()) {return;}
    session.markUndoGroup();
    var before = doc.getNewLineCharacter();
    window.settingValue = true;
    try {window.editor.setValue(text, -1);} finally {window.settingValue = false;}
    session.mergeUndoDeltas = false;
    session.markUndoGroup();
    var stack = session.getUndoManager().$undoStack || [];
    if (stack.length) {stack[stack.length - 1].lineEndings = [before, doc.getNewLineCharacter()];}
    stepReported = true;
    reportHistory();
  };
  // What the editor last put on the clipboard (a cut or a copy, by a key or by the host, of the
  // text or of the search field), and the host's number of it when it was the host's. A paste the
  // host hands over after a cut or copy it handed over too takes it: the text reaches the
  // clipboard only after the page has made it, and the clipboard the host saw when the paste was
  // asked for was the one before. toFocused: a paste of the clipboard, which goes into the search
  // field when that has the focus, as a key's does.
  // The copy serves only until the clipboard has it: the host tells each change of the clipboard
  // with its number (hostClipboardChanged), and a paste the number of the change whose text it
  // carries. Once the clipboard has taken the copy, or another program has taken the clipboard
  // since, the text the host read is the clipboard's, whatever copy that made nothing came after.
  // A change comes with the presses the host had handed over by then: one told before the copy's
  // key was handed over came before the copy, however late the page hears of it.
  window.hostCopied = null;
  window.hostCopiedNumber = null;
  var copyMade = function(text) {
    // A copy with nothing selected puts nothing on the clipboard: the last one stays as it was.
    if (String(text) === '') {return;}
    window.hostCopied = {text: String(text), taken: 0, presses: window.hostKeysSeen || 0};
  };
  // The text as the host weighs it: its length and a hash of its UTF-16 units, line ends as LF.
  window.hostClipboardKey = function(text) {
    var plain = String(text).replace(/\r\n?/g, '\n'), hash = 0x811c9dc5;
    for (var i = 0; i < plain.length; i++) {hash = Math.imul(hash ^ plain.charCodeAt(i), 0x01000193) >>> 0;}
    return [plain.length, hash];
  };
  // own: the key of the text this program put there; null when another program took it.
  window.hostClipboardChanged = function(change, own, presses) {
    var copied = window.hostCopied;
    if (!copied || copied.taken || presses < copied.presses) {return;}
    var key = own ? window.hostClipboardKey(copied.text) : null;
    if (!own || (key[0] === own[0] && key[1] === own[1])) {copied.taken = change;}
  };
  window.editor.on('copy', function(text) {copyMade(text);window.hostCopiedNumber = null;});
  // A key's copy in the search field (the editor hears only of its own).
  document.addEventListener('copy', function(e) {
    var el = e.target;
    if (el && el.className == 'ace_search_field') {copyMade(el.value.substring(el.selectionStart, el.selectionEnd));}
  }, true);
  document.addEventListener('cut', function(e) {
    var el = e.target;
    if (el && el.className == 'ace_search_field') {copyMade(el.value.substring(el.selectionStart, el.selectionEnd));}
  }, true);
  window.hostPaste = function(text, afterCopy, toFocused, readAt) {
    var copied = window.hostCopied;
    var pending = afterCopy && copied && !(copied.taken && copied.taken <= (readAt || 0));
    var pasted = pending ? copied.text : text;
    var field = document.activeElement;
    if (toFocused && field && field.className == 'ace_search_field') {
      var value = $(field).val();
      $(field).val(value.substring(0, field.selectionStart) + pasted + value.substring(field.selectionEnd));
      return;
    }
    window.editor.onPaste(pasted);
  };
  // Text another program dropped on the editor, handed in by the host in its place among the keys
  // (the engine never sees the drop): it goes in where it was dropped, the point given in the page's
  // coordinates, as one step of the undo history, and ends selected, as a drop leaves it. A
  // read-only editor takes nothing.
  window.hostDrop = function(text, x, y) {
    var editor = window.editor, session = editor.getSession();
    if (editor.getReadOnly()) {return;}
    var at = editor.renderer.screenToTextCoordinates(x, y);
    session.markUndoGroup();
    var end = session.insert(at, String(text));
    editor.selection.setSelectionRange({start: at, end: end});
  };
  // The host's cut or copy of the selection, in its place among the keys: the text goes to the
  // host with its number (and to the clipboard from there); a cut removes it, as one undo step, as
  // the key's cut does: every range of a block or of several selections, not only the last made.
  // With nothing selected it makes nothing, as the keys' do: the host is told an empty text, which
  // leaves the clipboard as it is, and a paste behind it pastes what the copy before it put there.
  window.hostCopiedText = null;
  window.hostCopy = function(cut, number) {
    var text = window.editor.getSelectedText();
    copyMade(text);
    window.hostCopiedText = text;
    window.hostCopiedNumber = number;
    triggerServerEvent('copied', [window.encodeForHost(text), number]);
    if (cut && text !== '') {window.editor.execCommand('cut');}
  };
  // The window system's paste of its selection (the middle button) is the host's to make, as text
  // in its place among the keys: the engine's own comes from the button's release, which a page
  // made again after its renderer ended would not get in order. It is kept from the page.
  var middleRelease = false;
  window.addEventListener('mouseup', function(e) {
    if (e.button !== 1) {return;}
    e.preventDefault();
    middleRelease = true;
    setTimeout(function() {middleRelease = false;}, 0);
  }, true);
  window.addEventListener('paste', function(e) {
    if (middleRelease) {e.preventDefault();e.stopImmediatePropagation();}
  }, true);
  // folds
  window.editor.session.on('changeFold', function(e) {
    triggerServerEvent('changeFold', [e.action, JSON.stringify(e.data.range)]);});
  // paste
  window.editor.on('paste', reportHistory);
  // selection and cursor, coalesced to one report 100 ms after the last move
  // The selected text goes with whether the user selected it in the focused editor (it moved while
  // a key was handled or a mouse button was down, or by select all): the host offers only that to
  // other programs as the window system's selection, not where the program put the selection (a
  // new text, a page made again after its renderer ended, a search).
  var selectingAll = false, userMoved = false;
  var selectAll = window.editor.selectAll;
  window.editor.selectAll = function() {
    selectingAll = true;
    try {return selectAll.apply(this, arguments);} finally {selectingAll = false;}
  };
  var selectionTimer;
  var selectionChanged = function() {
    if (userInput.key || userInput.held || selectingAll) {userMoved = true;}
    clearTimeout(selectionTimer);
    selectionTimer = setTimeout(function() {
      var range = window.editor.selection.getRange();
      triggerServerEvent('cursorPos', [range.start.row, range.start.column]);
      // With the input it follows from, and whether the text has changed since its last report.
      triggerServerEvent('selectionstate', window.rangeToCharPos(range).concat(window.hostInputSeen(),
                                   [window.changeTimer != null, window.hostTextSerial || 0]));
      var offer = userMoved && window.editor.isFocused();
      userMoved = false;
      triggerServerEvent('seltextchange', [window.encodeForHost(window.editor.getSelectedText()), offer]);
    }, 100);
  };
  window.editor.on('changeSelection', selectionChanged);
  window.editor.on('changeCursor', selectionChanged);
  // where the text is scrolled to, 100 ms after it last moved: a page made again goes back there
  var scrollTimer;
  var scrolled = function() {
    clearTimeout(scrollTimer);
    scrollTimer = setTimeout(function() {
      var session = window.editor.getSession();
      triggerServerEvent('scrollstate', [session.getScrollTop(), session.getScrollLeft()]);
    }, 100);
  };
  window.editor.getSession().on('changeScrollTop', scrolled);
  window.editor.getSession().on('changeScrollLeft', scrolled);
  // gutter clicks toggle breakpoints
  window.editor.on('guttermousedown', function(e) {
    if (e.getButton() > 1) {return;}
    var target = e.domEvent.target;
    if (String(target.className).indexOf('ace_gutter-cell') == -1) {return;}
    if (!window.editor.isFocused()) {return;}
    if (e.clientX > 25 + target.getBoundingClientRect().left) {return;}
    var row = e.getDocumentPosition().row;
    var breakpoints = e.editor.session.getBreakpoints();
    if (typeof breakpoints[row] === 'undefined') {
      e.editor.session.setBreakpoint(row);triggerServerEvent('addBreakpoint', [row]);
    } else {
      e.editor.session.clearBreakpoint(row);triggerServerEvent('clearBreakpoint', [row]);
    }
    e.stop();
  });
  // Tab indents in the php and html modes
  $(window.editor.container).keyup(function(e) {
    var modeId = window.editor.getSession().getMode().$id;
    var last = modeId.substr(modeId.lastIndexOf('/') + 1);
    if ((last == 'php' || last == 'html') && e.keyCode == 9 && !e.shiftKey) {
      e.preventDefault();e.stopImmediatePropagation();window.editor.indent();
    }
  });
  window.rangeToCharPos = function(range) {
    var current = window.editor.getSelectionRange();
    var doc = window.editor.getSession().getDocument();
    return [doc.positionToIndex(current.start), doc.positionToIndex(current.end)];
  };
  // the search field
  $('*').focus(function() {triggerServerEvent('focusShift', [this.className == 'ace_search_field']);});
  // The host's cut or copy of the search field's selection, with its number (hostCopy).
  window.copyFocusedElement = function(number) {
    var el = document.activeElement;
    if (el && el.className == 'ace_search_field') {
      var text = el.value.substring(el.selectionStart, el.selectionEnd);
      copyMade(text);
      window.hostCopiedText = text;
      window.hostCopiedNumber = number;
      triggerServerEvent('forCopy', [text, number]);
    }
  };
  window.cutFocusedElement = function(number) {
    var el = document.activeElement;
    if (el && el.className == 'ace_search_field') {
      window.copyFocusedElement(number);
      el.value = el.value.substring(0, el.selectionStart) + el.value.substring(el.selectionEnd);
    }
  };
  // The drop zone: the page may not carry its elements, and then shows nothing.
  window.dropZone = document.getElementById('dropzone');
  window.dropZoneOverlay = document.getElementById('dropzone-overlay');
  window.dropZoneLabel = document.getElementById('dropzone-caption');
  window.fdCaption = 'Drop file here to load';
  window.fdWorking = 'Loading file...';
  window.showDropZone = function() {
    if (window.dropZoneLabel) {window.dropZoneLabel.innerText = window.fdCaption;}
    if (window.dropZone) {window.dropZone.style.display = 'block';}
  };
  window.hideDropZone = function() {
    if (window.dropZone) {window.dropZone.style.display = 'none';}
  };
  window.addEventListener('dragenter', function(e) {
    if (window.allowFileDrop === true) {triggerServerEvent('dragenter', []);window.showDropZone();}
  });
};

// A page made ahead of its editor runs an editor once, out of sight, and lets it go: the engine
// compiles the library's code as it first runs, which made the first editor of a page take a
// fifth of a second or more to start; the editor the host starts later then finds it compiled.
window.warmEditor = function(theme, mode) {
  var box = document.createElement('div');
  box.style.cssText = 'position:absolute;left:-10000px;top:0;width:600px;height:300px;visibility:hidden;';
  document.body.appendChild(box);
  var editor = ace.edit(box);
  editor.$blockScrolling = Infinity;
  editor.setTheme('ace/theme/' + theme);
  editor.getSession().setMode('ace/mode/' + mode);
  editor.setValue('# Heading\n\nSome *text* with `code` and a [link](x).\n\n- item\n', -1);
  editor.renderer.updateFull(true);
  editor.destroy();
  box.parentNode.removeChild(box);
};

window.startEditor = function(settings) {
  window.editor = ace.edit('editor');
  window.editor.$blockScrolling = Infinity;
  window.editor.setTheme('ace/theme/' + settings.theme);
  window.editor.getSession().setMode('ace/mode/' + settings.mode);
  // Read-only until the document's text has arrived: typing into the empty editor would be
  // overwritten by the text, or worse, taken for the document.
  window.editor.setReadOnly(true);
  window.editor.getSession().setUseWrapMode(settings.wordWrap);
  window.editor.getSession().setTabSize(settings.tabSize);
  window.editor.getSession().setUseSoftTabs(settings.softTabs);
  window.editor.setDisplayIndentGuides(settings.indentGuides);
  window.editor.setOptions(settings.options);
  window.editor.commands.bindKeys({'ctrl-,':null});
  window.editor.commands.bindKeys({'command-,':null});
  installEncoder();
  keepLineStart(window.editor);
  trackUserInput();
  keepPlaceholderUnselected(window.editor);
  nearbyWords();
  countKeys();
  lineEndingSteps();
  historyStates();
  hook();
};

})();
