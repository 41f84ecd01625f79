#pragma once

#include "suite/editor/EditorInputQueue.h"
#include "suite/web/TarveshWebUIControl.h"

#include "platform/FolderItem.h"
#include "platform/KeysDown.h"

#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QContextMenuEvent;
class QEventLoop;
class QLabel;
class QPageLayout;
class QPageRanges;
class QPrinter;
class QTimer;
class QWebEngineView;
class WebPageHost;

// The suite's source editor: a web-page control whose page hosts the Ace editor with every language
// mode, theme and extension. The host keeps a cache of everything: settings, mode and theme live in
// fields (their setters store and send one script, their getters never ask the page); text,
// selection and history are read from the page synchronously once it is ready. The page reports
// edits (the whole text, one second after the last key), selection, focus, folds, history and gutter
// clicks as event packets, which update the caches and raise the editor's events.
//
// Line endings: the text reaches the page exactly as assigned. The page's editor keeps one line
// ending per document, taken from the text's first line break (LF for a text without any).
class TarveshSyntaxEditor : public TarveshWebUIControl {
    Q_OBJECT

public:
    enum class Modes : qint64 {
        abap = 0,
        abc = 1,
        actionscript = 2,
        ada = 3,
        apache_conf = 4,
        applescript = 5,
        asciidoc = 6,
        assembly_x86 = 7,
        autohotkey = 8,
        batchfile = 9,
        bro = 10,
        c_cpp = 11,
        c9search = 12,
        cirru = 13,
        clojure = 14,
        cobol = 15,
        coffee = 16,
        coldfusion = 17,
        csharp = 18,
        css = 19,
        curly = 20,
        d = 21,
        dart = 22,
        diff = 23,
        django = 24,
        dockerfile = 25,
        dot = 26,
        drools = 27,
        eiffel = 28,
        ejs = 29,
        elixir = 30,
        elm = 31,
        erlang = 32,
        forth = 33,
        fortran = 34,
        ftl = 35,
        gcode = 36,
        gherkin = 37,
        gitignore = 38,
        glsl = 39,
        gobstones = 40,
        golang = 41,
        groovy = 42,
        haml = 43,
        handlebars = 44,
        haskell = 45,
        haskell_cabal = 46,
        haxe = 47,
        hjson = 48,
        html = 49,
        html_elixir = 50,
        html_ruby = 51,
        ini = 52,
        io = 53,
        jack = 54,
        jade = 55,
        java = 56,
        javascript = 57,
        json = 58,
        jsoniq = 59,
        jsp = 60,
        jsx = 61,
        julia = 62,
        kotlin = 63,
        latex = 64,
        lean = 65,
        less = 66,
        liquid = 67,
        lisp = 68,
        live_script = 69,
        livescript = 70,
        logiql = 71,
        lsl = 72,
        lua = 73,
        luapage = 74,
        lucene = 75,
        makefile = 76,
        markdown = 77,
        mask = 78,
        matlab = 79,
        maze = 80,
        mel = 81,
        mips_assembler = 82,
        mipsassembler = 83,
        mushcode = 84,
        mysql = 85,
        nix = 86,
        nsis = 87,
        objectivec = 88,
        ocaml = 89,
        pascal = 90,
        perl = 91,
        pgsql = 92,
        php = 93,
        plain_text = 94,
        powershell = 95,
        praat = 96,
        prolog = 97,
        properties = 98,
        protobuf = 99,
        python = 100,
        r = 101,
        razor = 102,
        rdoc = 103,
        rhtml = 104,
        rst = 105,
        ruby = 106,
        rust = 107,
        sass = 108,
        scad = 109,
        scala = 110,
        scheme = 111,
        scss = 112,
        sh = 113,
        sjs = 114,
        smarty = 115,
        snippets = 116,
        soy_template = 117,
        space = 118,
        sql = 119,
        sqlserver = 120,
        stylus = 121,
        svg = 122,
        swift = 123,
        swig = 124,
        tcl = 125,
        tex = 126,
        text = 127,
        textile = 128,
        toml = 129,
        tsx = 130,
        twig = 131,
        typescript = 132,
        vala = 133,
        vbscript = 134,
        velocity = 135,
        verilog = 136,
        vhdl = 137,
        wollok = 138,
        xml = 139,
        corvel = 140,
        xquery = 141,
        yaml = 142,
        Custom = 143
    };
    enum class Themes : qint64 {
        ambiance = 0,
        chaos = 1,
        chrome = 2,
        clouds = 3,
        clouds_midnight = 4,
        cobalt = 5,
        crimson_editor = 6,
        dawn = 7,
        dreamweaver = 8,
        eclipse = 9,
        github = 10,
        idle_fingers = 11,
        iplastic = 12,
        katzenmilch = 13,
        kr_theme = 14,
        kuroir = 15,
        merbivore = 16,
        merbivore_soft = 17,
        mono_industrial = 18,
        monokai = 19,
        pastel_on_dark = 20,
        solarized_dark = 21,
        solarized_light = 22,
        sqlserver = 23,
        terminal = 24,
        textmate = 25,
        tomorrow = 26,
        tomorrow_night = 27,
        tomorrow_night_blue = 28,
        tomorrow_night_bright = 29,
        tomorrow_night_eighties = 30,
        twilight = 31,
        vibrant_ink = 32,
        xcode = 33,
        Custom = 34
    };
    Q_ENUM(Modes)
    Q_ENUM(Themes)

    explicit TarveshSyntaxEditor(QWidget* parent = nullptr);
    ~TarveshSyntaxEditor() override;

    // Text and selection. Reads ask the page when it is ready; without an answer (page not ready,
    // time-out) they give the cache.
    QString Text();
    // The same; fresh tells whether the text is the page's own now (or the page is not ready and
    // nothing the user did waits for it) rather than a cache the page did not confirm in time. What
    // waited for the page's text is handed over first. A save refuses a text that is not fresh.
    QString Text(bool& fresh);
    // How long a read waits for the page. Saving, closing and the other decisions wait for the
    // answer rather than act on a cache: a renderer held up by a busy machine gets half a minute,
    // a hung one is given up on then.
    static constexpr int DefaultReadTimeoutMs = 30000;
    int readTimeoutMs() const { return mReadTimeoutMs; }
    void setReadTimeoutMs(int value) { mReadTimeoutMs = value; }
    // The text of the last change report (or of the owner's last assignment, or of a read): never
    // asks the page, so it is safe inside a handler of the page's own messages.
    QString ReportedText() const { return mContent; }
    // Where a text of the editor came from: the text of the host's number, after that many of the
    // page's edits that add or take away lines. A line of it can be followed to where it stands
    // now (GotoLineSince).
    struct TextMark {
        qint64 serial = -1;
        qint64 edits = 0;
    };
    // The mark of that text when it is the one last reported, assigned or read; none otherwise.
    std::optional<TextMark> MarkOf(const QString& text) const;
    // Whether that text, as the page held it, had half of a character beyond U+FFFF (a surrogate
    // without its partner), which the text carries as replacement characters: no file can hold
    // half a character, and a save refuses it rather than write them.
    bool HoldsHalfCharacter() const { return mHalfCharacter; }
    // Whether the page has taken the owner's last text assignment (its answer came back). Until it
    // has, the page is read-only, and nothing it holds is the document's text.
    bool TextTaken() const { return mTakenSerial == mTextSerial; }
    // Whether the user's input waits: the page is not ready, has not taken the last text, or has
    // not yet been handed what the user did meanwhile.
    bool WaitingForText() const;
    // Whether what the user did still waits to go to the page (the page not ready, the last text
    // not taken, input held). Unlike WaitingForText, not while the last of it is only being caught
    // up with: a read then waits for the page to take it.
    bool HoldsInput() const;
    // Whether the page was handed what may have edited the text (a key other than one that only
    // moves, selects or copies; a command) that no report has yet told of: a page that stops
    // answering before its report holds it.
    bool HasUnreportedEdits() const;
    // Whether the last report (or read) holds the page's text: the page has this text, told of no
    // edit since, was handed nothing since that may have edited it, and nothing waits for it or
    // runs in it unconfirmed. A page that stops answering then holds nothing the host lacks.
    bool HoldsPageText() const;
    // A wait for the page's answer found none (its renderer is held up, or busy with work that does
    // not end): until the page is heard from again, a read waits for it only a moment when the text
    // it last reported is its text (HoldsPageText), and then takes that text.
    void NoteUnanswered();
    // Whether what the user did before now is still being handed to the page, and this is a wait
    // for the page inside that hand-over (a timer or a queued call run meanwhile): the page's text
    // does not hold it yet. What must act on the text after it (a save) takes its turn with
    // WhenTextIn.
    bool IsHandingOverInput() const;
    // Runs action once the page holds the text and has taken everything the user did before, in
    // that order; at once when nothing waits. Keys typed after it wait until the page has run what
    // it sent (EditorInputQueue). A kind names commands of which only the last counts (where the
    // caret goes): one waiting at the end is replaced by the next.
    void WhenTextIn(std::function<void()> action, const QString& kind = {});
    // A read of the text without a wait: TextReadScript run in the page, and its answer taken with
    // TakeTextRead, which gives the text (the caches follow it) when the answer holds the document's
    // text with every key handed to the page before; again: the page has not yet taken them all,
    // and is asked again.
    static QString TextReadScript();
    std::optional<QString> TakeTextRead(const QVariant& answer, bool& again);
    // Runs action once the page holds the text and has been handed everything the user did
    // before (it may not have seen the last keys yet: a read of the text waits for them); at once
    // when nothing waits. Unlike WhenTextIn, nothing waits here for the page to answer.
    void WhenHandedOver(std::function<void()> action);
    // While the owner waits for the page to answer a read of the text (a save, an export, a print
    // made of it), what the user does waits here, in order, without holding up the program: the
    // read takes everything before it and nothing after. Each BeginTextRead is ended by one
    // EndTextRead, after which what waited goes in.
    void BeginTextRead();
    void EndTextRead();
    bool IsHeldForRead() const { return mReadHolds > 0; }
    // Replaces the text; the cursor goes to the start.
    void setText(const QString& value);
    // Replaces the text and puts the selection (character offsets) in the same step, so that no key
    // lands between the two (a reload keeps the user's place).
    void setText(const QString& value, qint64 selStart, qint64 selLength);
    // Replaces the whole text as one step of the undo history, as an edit of the user's would be:
    // an undo brings back the text it replaced, line endings included, and a redo this one again.
    // A page not yet there (the source not yet shown) takes the text replaced first and then each
    // such step in turn. The cursor goes to the start.
    void ReplaceText(const QString& value);
    qint64 SelStart();
    void setSelStart(qint64 value);
    qint64 SelLength();
    void setSelLength(qint64 value);
    QString SelText();
    void setSelText(const QString& value);
    qint64 CurrentLine();
    qint64 CurrentColumn();
    bool IsDirty();
    void setIsDirty(bool) {}
    // A line of the line cache (0-based), empty outside it. Never asks the page.
    QString GetLine(qint64 index) const;
    void InsertText(const QString& text);
    void InsertLines(const QStringList& lines);

    // Display settings: the getters answer from the fields.
    bool Autocomplete() const { return mAutoComplete; }
    void setAutocomplete(bool value);
    bool AutoMatching() const { return mEnableBehaviours; }
    void setAutoMatching(bool value);
    bool DisplayIndentGuides() const { return mDisplayIndentGuides; }
    void setDisplayIndentGuides(bool value);
    // Editable or read-only; the web view itself stays enabled.
    bool Enabled() const { return mEnabled; }
    void setEnabled(bool value);
    bool FadeFoldWidgets() const { return mFadeFoldWidgets; }
    void setFadeFoldWidgets(bool value);
    bool FileDropAllowed() const { return mAllowFileDrop; }
    void setFileDropAllowed(bool value);
    QString FileDropCaption() const { return mFIleDropCaption; }
    void setFileDropCaption(const QString& value);
    QString FileDropCaptionWorking() const { return mFileDropCaptionWorking; }
    void setFileDropCaptionWorking(const QString& value);
    // Whether a drag of local files onto the editor is taken: its addresses then go to FilesDropped
    // at the drop. Without one, a drag of files is refused.
    void setFilesTaken(std::function<bool(const QList<QUrl>&)> taken) { mFilesTaken = std::move(taken); }
    QString FontFamily() const { return mFontFamily; }
    void setFontFamily(const QString& value);
    qint64 FontSize() const { return mFontSize; }
    void setFontSize(qint64 value);
    qint64 PrintMarginColumn() const { return mPrintMarginColumn; }
    void setPrintMarginColumn(qint64 value);
    bool ShowFoldWidgets() const { return mShowFoldWidgets; }
    void setShowFoldWidgets(bool value);
    bool ShowGutter() const { return mShowGutter; }
    void setShowGutter(bool value);
    bool ShowInvisibles() const { return mShowInvisibles; }
    void setShowInvisibles(bool value);
    bool ShowPrintMargin() const { return mShowPrintMargin; }
    void setShowPrintMargin(bool value);
    qint64 TabSize() const { return mTabSize; }
    void setTabSize(qint64 value);
    bool UseSoftTabs() const { return mUseSoftTabs; }
    void setUseSoftTabs(bool value);
    bool WordWrap() const { return mWordWrap; }
    void setWordWrap(bool value);

    // Modes and themes.
    Modes Mode() const { return mMode; }
    void setMode(Modes value);
    QString ModeName() const { return mModeName; }
    void setModeName(const QString& value);
    Themes Theme() const { return mTheme; }
    void setTheme(Themes value);
    QString ThemeName() const { return mThemeName; }
    void setThemeName(const QString& value);
    // A mode or theme of the host's own: a script that defines "ace/mode/<name>" or
    // "ace/theme/<name>". The first script added under a name is kept.
    virtual void AddMode(const QString& modeName, const QString& script);
    virtual void AddTheme(const QString& themeName, const QString& script);
    // The name of the mode in mMode, and of a theme value; empty for Custom and unknown values.
    QString ModeToString() const;
    static QString ModeToString(Modes value);
    static QString ThemeToString(Themes value);

    // Indents the selected lines, or inserts one indentation step at the cursor.
    void Indent();
    bool IsBreakpoint(qint64 row) const;

    // The line break of texts the host builds.
    static constexpr const char* PlatformLineEnding = "\n";
    // The editor page's head markup (libraries, modes, themes): built once per process. It carries
    // what an editor of the program needs at once; other modes and themes load when first used.
    static QString HeadMarkup();
    // A head that carries every mode, theme and extension, for a page opened outside the program.
    static QString FullHeadMarkup();
    // The whole page of an editor of that object name, as a page made ahead loads it.
    static QString StandardPage(const QString& name);
    // How long the text may take before the pane says it is on its way.
    static constexpr int WaitingNoticeDelayMs = 150;

    // ==== Clipboard, history, commands, find, folds, markers and printing ====================
    // (TarveshSyntaxEditorClipboard.cpp, ...Commands.cpp, ...Find.cpp, ...Folds.cpp,
    // ...Markers.cpp, ...Print.cpp)

    enum class AnnotationTypes : qint64 { Info = 0, Warning = 1, Error = 2 };
    Q_ENUM(AnnotationTypes)

    // One fold of the page: its first row and the row just past its last, both counted from 0.
    struct FoldRecord {
        qint64 start = 0;
        qint64 end = 0;
    };

    // Clipboard and whole-selection commands. With the focus in the page's search field, Copy, Cut,
    // Paste and SelectAll act on that field. They and Undo and Redo wait for the text (WhenTextIn),
    // in their place among the keys. Cut and Copy are made by the page, which reports the text;
    // Paste pastes the clipboard as the cuts and copies before it leave it, keys' and commands'
    // alike (EditorInputQueue::Clip).
    void Copy();
    void Cut();
    void Delete();
    void Paste();
    void SelectAll();
    void DeselectAll();
    // Undo history; the page decides whether there is something to undo or redo.
    void Undo();
    void Redo();
    bool CanUndo();
    bool CanRedo();
    void ClearHistory();
    // The text as static HTML with the current mode's colouring, after its style element when
    // withStyle is set; empty when the page gives no usable answer.
    QString toHTML(bool withStyle);
    // The editor's handlers of the Edit menu's items, by item name; false for an item the editor
    // does not handle (the menu bar's "EditClear" among them).
    bool MenuItemAction(const QString& itemName);

    // Cursor, selection and line commands. Navigate*, Select{Line,Word,WordLeft,WordRight} and
    // Outdent wait for the text (WhenTextIn); the others wait for the page.
    void NavigateUp(qint64 count);
    void NavigateDown(qint64 count);
    void NavigateLeft(qint64 count);
    void NavigateRight(qint64 count);
    void NavigateTo(qint64 row, qint64 column);
    void NavigateStart();
    void NavigateEnd();
    void NavigateLineStart();
    void NavigateLineEnd();
    void NavigateWordLeft();
    void NavigateWordRight();
    void Outdent();
    void SelectLine();
    void SelectWord();
    void SelectWordLeft();
    void SelectWordRight();
    void SelectUp();
    void SelectDown();
    void SelectPageUp();
    void SelectPageDown();
    void SelectToStart();
    void SelectToEnd();
    void SelectionCopyLinesUp();
    void SelectionCopyLinesDown();
    void SelectionMoveLinesUp();
    // Moves the selected lines one row down.
    void SelectionMoveLines();
    void SelectionDuplicate();
    void SelectionLowercase();
    void SelectionUppercase();
    void SelectionModifyNumber(qint64 amount);
    void SelectionSplitLine();
    void SelectionTranspose();
    void SelectionTransposeLetters();
    void CommentToggle();
    void CommentBlockToggle();
    void MatchingJumpTo();
    void MatchingExpandTo();
    void CenterSelection();
    void ShowSettingsMenu();
    void ShowShortcutsMenu();
    void internal_setFocus();
    // Focuses the view, then (when the page is ready) the page's editor.
    void SetFocus();
    // Where the window system's selection (which a middle click pastes) is read: the system's by
    // default; a test without a window system gives its own.
    void setSelectionSource(std::function<QString()> source) { mSelectionSource = std::move(source); }

    // Find, replace and go-to-line. Find, FindAll, FindNext, FindPrev, Replace, ReplaceAll,
    // GotoLine and GotoPage* wait for the text (WhenTextIn); the others are dropped before the page
    // is ready. Lines count from 1.
    void Find(const QString& text, bool backwards, bool wrap, bool caseSensitive, bool wholeWord);
    void FindAll(const QString& text);
    void FindNext();
    void FindPrev();
    void Replace(const QString& text);
    void ReplaceAll(const QString& text);
    void ShowFind();
    void ShowReplace();
    void ShowGotoLine(const QString& prompt);
    void GotoLine(qint64 line);
    // Goes to the line nearest to line whose text is text (without its line end), or to line when
    // none is: where a line shown elsewhere stands now, the text having changed meanwhile.
    void GotoLineOf(qint64 line, const QString& text);
    // Goes to where that line (from 1) of the text of that mark stands now, through the edits made
    // since: nowhere when they took it away (no other line stands for it); GotoLineOf when the
    // page does not know them (a page made again, a new text since).
    void GotoLineSince(const TextMark& mark, qint64 line, const QString& text);
    void GotoPageDown();
    void GotoPageUp();

    // Folds. The commands wait for the page; the queries answer empty and false before it is ready.
    void Fold();
    void Unfold();
    void FoldAll();
    void UnfoldAll();
    QList<FoldRecord> GetFolds();
    bool IsRowFolded(qint64 row);

    // Gutter annotations and breakpoints.
    void AddAnnotation(qint64 row, const QString& text, AnnotationTypes type);
    void RemoveAnnotation(qint64 row);
    void ClearAnnotations();
    void AddBreakpoint(qint64 row);
    void RemoveBreakpoint(qint64 row);
    void ClearBreakpoints();

    // Printing of the source through a hidden view: with the print dialog, whose print to a file
    // proposes proposedPath, or into a PDF file chosen in a save dialog, which proposes
    // proposedPath. Both return at once. The paper is the system's (PaperLayout).
    void PrintDocument(const QString& title, const QString& proposedPath = QString());
    void PrintToPDF(const QString& title, const QString& proposedPath = QString());
    // Writes a read-only editor page that prints itself, opens it with the default handler and
    // gives the file.
    FolderItemPtr PrintDocument1(const QString& title, Themes theme, bool wrap, bool landscape);
    // The pages the print methods build.
    static QString SourcePrintPage(const QString& text, const QString& title);
    QString PrintDocument1Page(const QString& title, Themes theme, bool wrap, bool landscape);
    // ==== end of clipboard ... printing ======================================================

signals:
    void Change();
    // The page reports an edit by the user, at once (the text follows with Change, a second after
    // the last edit of a burst).
    void Edited();
    void SelChange();
    // The page holds the text last given to it (and shows it at its next frame).
    void TextShown();
    void FoldAdded(qint64 startRow, qint64 endRow);
    void FoldRemoved(qint64 startRow, qint64 endRow);
    void BreakpointAdded(qint64 row);
    void BreakpointRemoved(qint64 row);
    void FileDropped(const QString& fileName, const QString& fileText);
    // Local files or folders were dropped on the editor (setFilesTaken took the drag).
    void FilesDropped(const QList<QUrl>& urls);

protected:
    // Key presses handed to the page are counted (the engine's view is a child widget), so that a
    // read can tell whether the page has taken every key typed before it. Keys and clicks while the
    // page is not ready or has not yet taken a new text are held and handed over, in order, once it
    // has: the page would drop them, type them into the text being replaced, or where the cursor
    // stands before it is put back. So are those typed while a command sent to the page has not yet
    // run, which they would overtake. A middle click pastes the window system's selection behind
    // its release. A key that went down elsewhere (and its repeats) is kept from the page.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The right-click menu: the engine's items, each editing one the editor's own command, which
    // takes its place among the keys as the Edit menu's do.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A drag from another program or another widget: text and addresses go into the text at the
    // drop point, as one step in its place among what the user does (a paste's place); local files
    // go to the owner (setFilesTaken). Nothing of it reaches the page, which would hand an address
    // it does not take to a new window. A drag of the page's own (text moved in the editor) is the
    // page's.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    WebPageHost* TakePageMadeAhead(bool& loaded) override;
    bool OnPageLost() override;
    // Sends a display setting's script (kept for a page made again).
    void sendSetting(const char* setter, const QString& script);
    // A script sent to the ready page as a command (not a setting, not the text) is numbered and
    // kept with the input until the page reports that it has it.
    using TarveshWebUIControl::ExecuteJS;
    void ExecuteJS(const QString& script, bool force) override;
    QString SetupHeader() override;
    QString SetupHTML() override;
    QString SetupJavascriptFramework() override;
    void OnControlReady() override;
    void OnDebugMessage(MessageLevels, const QString&) override {}
    void OnExecuteEvent(const QString& name, const Json::Value& content) override;
    void OnFileDropped(const QString&) override {}
    void OnFocusLost() override;
    void OnFocusReceived() override;
    void OnResized() override {}

private:
    using EventHandler = void (*)(TarveshSyntaxEditor&, const Json::Value&);
    static const QHash<QString, EventHandler>& eventHandlers();
    void changeFoldEvent(const Json::Value& content);
    void setBreakpointEvent(qint64 row, bool add);
    void UpdateSelPos();
    void updateCustomMode();
    void updateCustomTheme();
    void readSelection();
    QString selectionScript() const;
    static bool IsHeldInput(const QEvent& event);
    static bool IsPageEditKey(const QKeyEvent& event);
    static bool IsMiddleButton(const QEvent& event, QEvent::Type type);
    // A press that has the page ask for the right-click menu: the right button, the menu key.
    static bool OpensMenu(const QEvent& event);
    // A paste of that text as the editor's own; afterCopy: the text the page's last cut or copy
    // put on the clipboard instead, when it made one (a cut handed over just before). clip: the
    // paste of the clipboard it is, kept for a page made again.
    void pasteText(const QString& text, bool afterCopy = false, const EditorInputQueue::Clip& clip = {});
    // A paste of the clipboard's text now, asked for now (EditorInputQueue::PasteOf).
    EditorInputQueue::Clip clipboardPaste() const;
    // A paste of the clipboard in its place (EditorInputQueue::PasteOf), into the page's search
    // field when that has the focus.
    void pasteClipboard(const EditorInputQueue::Clip& paste);
    // The script that goes to the line nearest to line whose text is text (GotoLineOf).
    static QString lineOfScript(qint64 line, const QString& text);
    // Cut or Copy: the page makes it in its place and reports the text, which goes to the
    // clipboard.
    void copyCommand(bool cut);
    void takeCopy(qint64 copy, const QString& text);
    // Sends a command script, numbered and kept with what it does with the clipboard.
    void sendCommand(const QString& script, const EditorInputQueue::Clip& clip);
    void whenTextIn(std::function<void()> action, const QString& kind, qint64 copy);
    // The window system's selection, which a middle click pastes; empty where there is none.
    QString selectionText() const;
    std::function<QString()> mSelectionSource;
    // Puts text selected by the user on the window system's selection (nothing for the empty text).
    static void offerSelection(const QString& text);
    // Puts this editor's selected text in place of the page's marker on the window system's
    // selection, when the editor has the keyboard.
    void replaceMarker();
    // The page hears of each change of the clipboard: a copy of its own stands in for the
    // clipboard's text only until the clipboard has taken it (hostPaste).
    void clipboard_Changed(QClipboard::Mode mode);
    // Holds the paste of a middle click behind its button's release.
    void holdMiddlePaste(const QString& text);
    void scheduleRelease();
    void releaseHeld();
    void releaseHeldLater();
    // Waits until the page has seen every key and click handed to it, for as long as it goes on
    // taking them (a key the page never got would hold it for good); false when it has not.
    bool catchUpInput();
    // How long a page that takes none of the keys handed to it is waited for.
    static constexpr int KeysCatchUpMs = 3000;
    static const QString KeysSeenScript;
    // Waits (the read time-out at most) until a page made again has taken the text, so that what
    // the user did meanwhile can go in.
    void awaitTextTaken();
    QPointer<QEventLoop> mTextTakenWait;
    bool mRereading = false;
    // Reads of the text the owner waits for (BeginTextRead): input waits until they are over.
    int mReadHolds = 0;
    // Whether input waits for the page itself (not for a read of the owner's).
    bool waitingForPage() const;
    void showWaitingNotice();
    void updateWaitingNotice();
    void dragTimer_Action();
    // What a drag over the editor is: the page's own, files, text, or nothing the editor takes.
    enum class DragKind { Page, Files, Text, Refused };
    DragKind dragKind(const QDropEvent& event) const;
    // Whether the drag now over the editor was handed to the page.
    bool mDragInPage = false;
    std::function<bool(const QList<QUrl>&)> mFilesTaken;
    void InternalAddBreakpoint(qint64 row);
    void InternalRemoveBreakpoint(qint64 row);
    static QStringList splitLines(const QString& text);
    void setLines(const QString& text);
    // Gives the page a text: as a step of its undo history (ReplaceText), or as setText does.
    void applyText(const QString& value, qint64 selStart, qint64 selLength, bool asStep);
    static QString decodeBase64Text(const Json::Value& value);

    QList<qint64> Breakpoints;
    QTimer* dragTimer = nullptr;
    bool focusOnSearch = false;
    bool hasFocus = false;
    bool isCheckingFold = false;
    // The text that GetLine reads lines of, split only when a line is asked for: the report of
    // every edit burst carries the whole text, and most are never read by line.
    QString mLinesText;
    mutable QStringList Lines;
    mutable bool mLinesSplit = true;
    bool loadingFile = false;
    bool mAllowFileDrop = true;
    bool mAutoComplete = true;
    bool mCanRedo = false;
    bool mCanUndo = false;
    QString mContent;
    // The text last reported by a change event or set by the owner: reading Text() refreshes the
    // cache, which must not swallow the next change event.
    QString mReportedContent;
    // The page's count of edits that add or take away lines in mContent's text (TextMark); -1 when
    // not known.
    qint64 mContentEdits = -1;
    // The page left a read unanswered and has not been heard from since (NoteUnanswered).
    bool mUnanswered = false;
    static constexpr int UnansweredReadMs = 1000;
    // Whether the page had been handed an edit it had not reported when the first read the owner
    // waits for began (BeginTextRead): what is held after that is no part of the text read.
    bool mDirtyAtRead = false;
    // Texts given again as they were (the text kept while the page was made, a file read again
    // unchanged): the text of a number after that many edits is the one of the next number.
    QHash<qint64, qint64> mSameTextNext;
    // mContent came from a page's text that held half a character (HoldsHalfCharacter).
    bool mHalfCharacter = false;
    // Each text assignment gets the next number; the page keeps the number of the text it holds and
    // sends it with its change reports and reads, so that a report of a text the host has replaced
    // meanwhile is told apart.
    qint64 mTextSerial = 0;
    qint64 mTakenSerial = 0;
    // Scripts sent now are settings or the text, which a page made again gets anew: not kept.
    bool mUntracked = false;
    // The changes of the clipboard seen so far.
    qint64 mClipboardChanges = 0;
    // Everything the user does, in one order: what waits for the page and what the page was
    // handed since its last report (EditorInputQueue).
    EditorInputQueue mQueue;
    EditorInputQueue::Page queuePage();
    // The selection a middle click pastes, taken as its button went down.
    QString mMiddleSelection;
    void keepInput(QObject* watched, const QEvent& event);
    // The page's count of the keys and clicks and of the scripts it holds, at content[at] and the
    // element after; false when the content has none.
    bool takeInputReport(const Json::Value& content, size_t at);
    // The page's undo history as its reports gave it (its steps as the editor library keeps them),
    // which a page made again takes back; unknown after a report the host could not read, until
    // one sends it whole. A new text starts it anew.
    std::vector<QByteArray> mUndoSteps;
    std::vector<QByteArray> mRedoSteps;
    bool mHistoryKnown = true;
    // The next text goes to a page made again, which takes that history back.
    bool mRestoringHistory = false;
    // Texts that replaced the text as steps of the undo history while there was no page to take
    // them, and the text they replaced with its selection: the page starts from that text and then
    // takes each step (OnControlReady). A new text or a cleared history drops them.
    QStringList mReplacements;
    QString mReplacedText;
    qint64 mReplacedSelStart = 0;
    qint64 mReplacedSelLength = 0;
    void forgetHistory();
    void takeHistoryReport(const Json::Value& report);
    QString historyRestoreScript(const QString& serial) const;
    // The text and selection the last report (or the owner) gave: a page made again starts there.
    qint64 mBaseSelStart = 0;
    qint64 mBaseSelLength = 0;
    bool mRestoreBase = false;
    // The keys that went down in the editor, and the key event judged last with its verdict (an
    // event that goes on from the input widget to the view is the same key).
    KeysDown mKeysDown;
    const QEvent* mLastKey = nullptr;
    QEvent::Type mLastKeyType = QEvent::None;
    bool mLastKeyOwn = true;
    // Menus the page made again asks for because presses the lost page had opened its menus with
    // were handed to it again: the user has seen those menus already, and they are not shown
    // again. The press counted last (one that goes on from the input widget to the view is the
    // same press).
    int mMenusHandedAgain = 0;
    const QEvent* mLastMenuPress = nullptr;
    QLabel* mWaitingNotice = nullptr;
    QTimer* mWaitingTimer = nullptr;
    int mReadTimeoutMs = DefaultReadTimeoutMs;
    qint64 mCurrentColumn = 0;
    qint64 mCurrentLine = 0;
    bool mDisplayIndentGuides = true;
    bool mEnableBehaviours = true;
    bool mEnabled = true;
    bool mFadeFoldWidgets = false;
    QString mFIleDropCaption;
    QString mFileDropCaptionWorking;
    QString mFontFamily = QStringLiteral("Monospace");
    qint64 mFontSize = 12;
    // The last script of each display setter, by setter: a page made again after its renderer
    // ended is given them again.
    QMap<QString, QString> mSettingScripts;
    bool mIsDirty = false;
    Modes mMode = Modes::abap;
    QString mModeName;
    QMap<QString, QString> modeCustomScripts;
    qint64 mPrintMarginColumn = 80;
    qint64 mSelLength = 0;
    qint64 mSelStart = 0;
    QString mSelText;
    bool mShowFoldWidgets = true;
    bool mShowGutter = true;
    bool mShowInvisibles = false;
    bool mShowPrintMargin = false;
    qint64 mTabSize = 4;
    Themes mTheme = Themes::ambiance;
    QString mThemeName;
    bool mUseSoftTabs = true;
    bool mWordWrap = false;
    QMap<QString, QString> themeCustomScripts;
    // Whether the first text has reached the page (the undo history starts after it).
    bool mFirstTextApplied = false;
    // Where the page last reported its text scrolled to (top, left), and whether a page made again
    // after its renderer ended goes back there.
    double mScrollTop = 0;
    double mScrollLeft = 0;
    bool mScrollBack = false;
    // A page is being made again and has not yet taken the text.
    bool mRemaking = false;

    // ==== Clipboard, history, commands, find, folds, markers and printing ====================
    struct Annotation {
        qint64 row = 0;
        QString text;
        QString type;
    };

    void readyOnly(const QString& script);
    // "true" or "false", as scripts write a Boolean.
    static QString ScriptBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    void historyStep(bool undo);
    bool askUndoManager(const QString& question);
    void UpdateAnnotations();
    QString AnnotationsToString() const;
    static QString AnnotationTypeToString(AnnotationTypes type);
    void InternalClearBreakpoints();
    void preparePrintViewer(const QString& title, const QString& operation);
    WebPageHost* printViewerHost() const;
    void releasePrintViewer();
    void onPrintViewerDocumentComplete(QWebEngineView* sender);
    void onPrintViewerComplete(QWebEngineView* sender);
    // Ends the print as onPrintViewerComplete does and tells why it printed or wrote nothing: the
    // reason in a few plain words (none when the engine gave none), and the file it was to write.
    void onPrintViewerError(QWebEngineView* sender, const QString& reason, const QString& file = {});
    // Lays the print page out as PDF and writes it whole into path; reveal shows the file after.
    void printViewerToFile(QWebEngineView* sender, const QString& path, const QPageLayout& layout,
                           const QPageRanges& ranges, bool reveal);

    QList<Annotation> Annotations;
    QPointer<QWebEngineView> mPrintViewer;
    QString mPrintOp;
    // The file the pending print's print to a file, or its PDF export, proposes.
    QString mPdfProposal;
    std::shared_ptr<QPrinter> mPrinter;
    // Whether the engine is printing the print view's page (to the printer or into a PDF).
    bool mPrintRunning = false;
    // The window's title before a print named the window after itself, and the name it gave: the
    // window gets its own title back once the print is over (its document's path, say), unless it
    // has set another meanwhile.
    std::optional<QString> mTitleBeforePrint;
    QString mPrintWindowTitle;
    void restoreWindowTitle();
    // ==== end of clipboard ... printing ======================================================
};
