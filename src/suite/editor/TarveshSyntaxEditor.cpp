#include "suite/editor/TarveshSyntaxEditor.h"

#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "suite/editor/SyntaxEditorPagePool.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace {

constexpr std::array<const char*, 143> kModeNames = {"abap",
                                                     "abc",
                                                     "actionscript",
                                                     "ada",
                                                     "apache_conf",
                                                     "applescript",
                                                     "asciidoc",
                                                     "assembly_x86",
                                                     "autohotkey",
                                                     "batchfile",
                                                     "bro",
                                                     "c_cpp",
                                                     "c9search",
                                                     "cirru",
                                                     "clojure",
                                                     "cobol",
                                                     "coffee",
                                                     "coldfusion",
                                                     "csharp",
                                                     "css",
                                                     "curly",
                                                     "d",
                                                     "dart",
                                                     "diff",
                                                     "django",
                                                     "dockerfile",
                                                     "dot",
                                                     "drools",
                                                     "eiffel",
                                                     "ejs",
                                                     "elixir",
                                                     "elm",
                                                     "erlang",
                                                     "forth",
                                                     "fortran",
                                                     "ftl",
                                                     "gcode",
                                                     "gherkin",
                                                     "gitignore",
                                                     "glsl",
                                                     "gobstones",
                                                     "golang",
                                                     "groovy",
                                                     "haml",
                                                     "handlebars",
                                                     "haskell",
                                                     "haskell_cabal",
                                                     "haxe",
                                                     "hjson",
                                                     "html",
                                                     "html_elixir",
                                                     "html_ruby",
                                                     "ini",
                                                     "io",
                                                     "jack",
                                                     "jade",
                                                     "java",
                                                     "javascript",
                                                     "json",
                                                     "jsoniq",
                                                     "jsp",
                                                     "jsx",
                                                     "julia",
                                                     "kotlin",
                                                     "latex",
                                                     "lean",
                                                     "less",
                                                     "liquid",
                                                     "lisp",
                                                     "live_script",
                                                     "livescript",
                                                     "logiql",
                                                     "lsl",
                                                     "lua",
                                                     "luapage",
                                                     "lucene",
                                                     "makefile",
                                                     "markdown",
                                                     "mask",
                                                     "matlab",
                                                     "maze",
                                                     "mel",
                                                     "mips_assembler",
                                                     "mipsassembler",
                                                     "mushcode",
                                                     "mysql",
                                                     "nix",
                                                     "nsis",
                                                     "objectivec",
                                                     "ocaml",
                                                     "pascal",
                                                     "perl",
                                                     "pgsql",
                                                     "php",
                                                     "plain_text",
                                                     "powershell",
                                                     "praat",
                                                     "prolog",
                                                     "properties",
                                                     "protobuf",
                                                     "python",
                                                     "r",
                                                     "razor",
                                                     "rdoc",
                                                     "rhtml",
                                                     "rst",
                                                     "ruby",
                                                     "rust",
                                                     "sass",
                                                     "scad",
                                                     "scala",
                                                     "scheme",
                                                     "scss",
                                                     "sh",
                                                     "sjs",
                                                     "smarty",
                                                     "snippets",
                                                     "soy_template",
                                                     "space",
                                                     "sql",
                                                     "sqlserver",
                                                     "stylus",
                                                     "svg",
                                                     "swift",
                                                     "swig",
                                                     "tcl",
                                                     "tex",
                                                     "text",
                                                     "textile",
                                                     "toml",
                                                     "tsx",
                                                     "twig",
                                                     "typescript",
                                                     "vala",
                                                     "vbscript",
                                                     "velocity",
                                                     "verilog",
                                                     "vhdl",
                                                     "wollok",
                                                     "xml",
                                                     "corvel",
                                                     "xquery",
                                                     "yaml"};

constexpr std::array<const char*, 34> kThemeNames = {"ambiance",
                                                     "chaos",
                                                     "chrome",
                                                     "clouds",
                                                     "clouds_midnight",
                                                     "cobalt",
                                                     "crimson_editor",
                                                     "dawn",
                                                     "dreamweaver",
                                                     "eclipse",
                                                     "github",
                                                     "idle_fingers",
                                                     "iplastic",
                                                     "katzenmilch",
                                                     "kr_theme",
                                                     "kuroir",
                                                     "merbivore",
                                                     "merbivore_soft",
                                                     "mono_industrial",
                                                     "monokai",
                                                     "pastel_on_dark",
                                                     "solarized_dark",
                                                     "solarized_light",
                                                     "sqlserver",
                                                     "terminal",
                                                     "textmate",
                                                     "tomorrow",
                                                     "tomorrow_night",
                                                     "tomorrow_night_blue",
                                                     "tomorrow_night_bright",
                                                     "tomorrow_night_eighties",
                                                     "twilight",
                                                     "vibrant_ink",
                                                     "xcode"};

// The Ace modes whose language service runs in a worker.
constexpr std::array<const char*, 9> kWorkers = {"coffee", "css", "html", "javascript", "json",
                                                 "lua",    "php", "xml",  "xquery"};

QString numberText(qint64 value) {
    return QString::number(value);
}

QString quoted(const QString& text) {
    return WebPageHost::Quote(text);
}

const QString kHeadStyle = QStringLiteral(
    "<style>.ace_gutter-cell.ace_breakpoint{background:rgba(255, 0, 0, 0.35);}"
    "#dropzone{box-sizing:border-box;display:none;position:fixed;width:100%;height:100%;left:0;top:0;"
    "z-index:99998;background:rgba(0, 0, 0, 0.8);border:11px dashed rgba(96, 167, 220, "
    "0.8);line-height:100%;}"
    "#dropzone-caption{color:#fff;font-weight:400;margin:0;position:absolute;top:50%;left:50%;"
    "transform:translate(-50%, -50%);font-family:Verdana;}"
    "#dropzone-overlay{left:0;top:0;width:100%;height:100%;position:fixed;}</style>");

QString aceFile(const QString& name) {
    return WebLibraries::Text(QStringLiteral("ace/src-min/") + name);
}

// A script of the editor page from the program's resources.
QString editorFile(const QString& name) {
    const QString path = KnownFolders::Resources() + QStringLiteral("/editor/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The editor file \"%1\" is missing").arg(path), 2);
    return QString::fromUtf8(file.readAll());
}

QStringList aceFiles(const QString& pattern) {
    QDir folder(WebLibraries::Folder() + QStringLiteral("/ace/src-min"));
    return folder.entryList({pattern}, QDir::Files, QDir::Name);
}

// The themes the program's own windows give their editors; a theme loaded later would show the
// library's default colours for a moment.
constexpr std::array<const char*, 3> kProgramThemes = {"chrome", "clouds_midnight", "tomorrow_night_eighties"};

// The library's modules, one script element per file, so that a file that fails leaves the others
// in effect. The control's page carries the core, the Markdown mode (with the modes it colours code
// blocks with) and the program's themes, and loads the rest from the library's folder when first
// used (resources/editor/on-demand.js): the page starts in a tenth of the time. A page opened
// outside the program (the print page, in the user's browser) carries them all.
QString libraryMarkup(bool everything) {
    QString scripts;
    const auto add = [&scripts](const QString& text) { scripts += WebLibraries::ScriptBlock(text); };
    add(aceFile(QStringLiteral("ace.js")));
    if (!everything) {
        const QString folder = QUrl::fromLocalFile(WebLibraries::Folder() + QStringLiteral("/ace/src-min/")).toString();
        add(QStringLiteral("ace.config.set('basePath', ") + quoted(folder) + QStringLiteral(");"));
        add(editorFile(QStringLiteral("on-demand.js")));
        // The host's page program uses the completion tools as it starts; the host reads the
        // static colouring at once when asked (toHTML), and the search box opens at the key.
        for (const char* extension : {"language_tools", "searchbox", "static_highlight"})
            add(aceFile(QStringLiteral("ext-%1.js").arg(QString::fromLatin1(extension))));
        add(aceFile(QStringLiteral("mode-markdown.js")));
    } else {
        for (const QString& name : aceFiles(QStringLiteral("ext-*.js")))
            add(aceFile(name));
        for (const QString& name : aceFiles(QStringLiteral("keybinding-*.js")))
            add(aceFile(name));
        for (const QString& name : aceFiles(QStringLiteral("mode-*.js")))
            add(aceFile(name));
    }
    // The program's own language mode sits among the library's; then the repairs of library modes,
    // the library's find and replace in whole characters, and the guard that runs a regular
    // expression in a worker first, whose program is the library and the files listed for it.
    add(editorFile(QStringLiteral("mode-corvel.js")));
    add(editorFile(QStringLiteral("characters.js")));
    add(editorFile(QStringLiteral("ace-fixes.js")));
    add(editorFile(QStringLiteral("whole-search.js")));
    QStringList workerScripts;
    for (const char* name : {"characters.js", "whole-search.js", "search-worker.js"})
        workerScripts << quoted(editorFile(QString::fromLatin1(name)));
    add(QStringLiteral("window.hostSearchWorkerScripts = [") + workerScripts.join(u',') + QStringLiteral("];"));
    add(editorFile(QStringLiteral("search-guard.js")));
    // The page's own program, which the host starts once the page has loaded.
    add(editorFile(QStringLiteral("host.js")));
    if (!everything) {
        for (const char* theme : kProgramThemes)
            add(aceFile(QStringLiteral("theme-%1.js").arg(QString::fromLatin1(theme))));
        return scripts;
    }
    QDir snippets(WebLibraries::Folder() + QStringLiteral("/ace/src-min/snippets"));
    for (const QString& name : snippets.entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        add(aceFile(QStringLiteral("snippets/") + name));
    // The page is a file and the libraries are inlined, so the language workers start from
    // in-memory copies of their scripts.
    for (const char* worker : kWorkers) {
        const QString name = QString::fromLatin1(worker);
        add(QStringLiteral("ace.config.setModuleUrl('ace/mode/%1_worker', URL.createObjectURL(new Blob([")
                .arg(name) +
            WebPageHost::Quote(aceFile(QStringLiteral("worker-%1.js").arg(name))) +
            QStringLiteral("], {type: 'application/javascript'})));"));
    }
    for (const QString& name : aceFiles(QStringLiteral("theme-*.js")))
        add(aceFile(name));
    return scripts;
}

// The page's head: its style, the platform's line ending and the libraries. The page's own template
// carries jQuery already.
QString buildHeadMarkup(bool everything) {
    return kHeadStyle + QString::fromLatin1(TarveshSyntaxEditor::PlatformLineEnding) + libraryMarkup(everything);
}

// The editor element starts empty: the text reaches the page when it is ready (OnControlReady),
// never as markup.
const QString kEditorMarkup = QStringLiteral(
    "<div id='editor' style='z-index:1;position:absolute;left:0;top:0;width:100%;height:100%;'></div>");

} // namespace

TarveshSyntaxEditor::TarveshSyntaxEditor(QWidget* parent)
    : TarveshWebUIControl(parent), mQueue(this, queuePage()) {
    // The view itself takes input until the engine's input widget exists (as the page starts).
    installEventFilter(this);
    for (QObject* child : children())
        child->installEventFilter(this);
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, &TarveshSyntaxEditor::replaceMarker);
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &TarveshSyntaxEditor::clipboard_Changed);
}

// Another program's text is not read here: its owner answers in its own time.
void TarveshSyntaxEditor::clipboard_Changed(QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard)
        return;
    ++mClipboardChanges;
    if (!isReady())
        return;
    QString own = QStringLiteral("null");
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) {
        QString text = clipboard->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        // FNV-1a over the UTF-16 units, as the page's hostClipboardKey.
        quint32 hash = 0x811c9dc5U;
        for (const QChar unit : std::as_const(text))
            hash = (hash ^ unit.unicode()) * 0x01000193U;
        own = QStringLiteral("[%1, %2]").arg(text.size()).arg(hash);
    }
    const QScopedValueRollback untracked(mUntracked, true);
    ExecuteJS(QStringLiteral("window.hostClipboardChanged && hostClipboardChanged(") + numberText(mClipboardChanges) +
                  QStringLiteral(", ") + own + QStringLiteral(", ") + numberText(mQueue.KeysSent()) +
                  QStringLiteral(");"),
              false);
}

EditorInputQueue::Clip TarveshSyntaxEditor::clipboardPaste() const {
    return mQueue.PasteOf(QGuiApplication::clipboard()->text(), mClipboardChanges);
}

void TarveshSyntaxEditor::childEvent(QChildEvent* event) {
    if (event->added())
        event->child()->installEventFilter(this);
    TarveshWebUIControl::childEvent(event);
}

namespace {
// Whether a key typed into the editor changes its text (a move or a shortcut does not).
bool editsText(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        // The whole first character: one beyond U+FFFF (an emoji) is two units, the first of which
        // is no printable character on its own.
        return !(key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !key.text().isEmpty() &&
               QChar::isPrint(key.text().toUcs4().constFirst());
    }
}
// Whether a key types text that holds a character beyond U+FFFF.
bool typesBeyondUFFFF(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isHighSurrogate(); });
}
} // namespace

// What the user does in the pane that must reach the editor in order: keys, typed text, and the
// clicks and drags that place the caret or select. Moves of the pointer alone, wheel turns and the
// like change nothing and are not kept. The engine takes a key that stands for an editing command
// (Ctrl+End: to the end of the text) from the shortcut check that goes before the key itself: that
// check is kept too, left unanswered so that the program's own shortcuts (Ctrl+S) act at once.
bool TarveshSyntaxEditor::IsHeldInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// The keys the page's engine answers itself in the shortcut check (its editor's undo, the
// engine's paste): the Edit menu's shortcuts for them never act while the page takes keys.
bool TarveshSyntaxEditor::IsPageEditKey(const QKeyEvent& key) {
    static const QKeySequence::StandardKey edits[] = {QKeySequence::Undo,  QKeySequence::Redo,
                                                      QKeySequence::Cut,   QKeySequence::Copy,
                                                      QKeySequence::Paste, QKeySequence::SelectAll};
    return std::any_of(std::begin(edits), std::end(edits), [&key](auto edit) { return key.matches(edit); });
}

bool TarveshSyntaxEditor::IsMiddleButton(const QEvent& event, QEvent::Type type) {
    return event.type() == type && static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton;
}

bool TarveshSyntaxEditor::OpensMenu(const QEvent& event) {
    if (event.type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

QString TarveshSyntaxEditor::selectionText() const {
    if (mSelectionSource)
        return mSelectionSource();
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

namespace {
// Marks the selection this program puts on the window system's selection itself, so that its own
// change is never taken for the page's marker, whatever text it holds (the document's own line
// separators too). While the program owns the selection, the clipboard hands back the very data
// it was given.
const char* const kOwnSelection = "quendrelOwnSelection";

void setOwnSelection(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setProperty(kOwnSelection, true);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
}
} // namespace

// The window system's selection is what the user selected last, in whichever program: the text
// selected in the editor when the user selected it there. A click that selects nothing leaves it.
void TarveshSyntaxEditor::offerSelection(const QString& text) {
    if (!text.isEmpty() && QGuiApplication::clipboard()->supportsSelection())
        setOwnSelection(text);
}

// The engine makes the selection in the page's hidden input the window system's selection, and the
// input holds line separators: the page keeps them unselected, but for a context menu opened on a
// selection, whose Copy needs one selected. The editor that has the keyboard puts its selected text
// in the marker's place at once, before any other program can ask for it (this process answers
// such requests from its event loop). Only the engine's own change can be the marker: the text
// this program put there itself is the user's selection, even when it is made of line separators
// alone.
void TarveshSyntaxEditor::replaceMarker() {
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !(focused == this || isAncestorOf(focused)))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsSelection())
        return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (!data || data->property(kOwnSelection).toBool())
        return;
    const QString text = data->text();
    const bool marker =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar(0x2028); });
    if (!marker)
        return;
    if (mSelText.isEmpty())
        clipboard->clear(QClipboard::Selection);
    else
        setOwnSelection(mSelText);
}

// A paste goes in as the text it pasted when it was made, whatever the clipboard holds when it
// is handed over (again), by the editor's own paste.
void TarveshSyntaxEditor::pasteText(const QString& text, bool afterCopy, const EditorInputQueue::Clip& clip) {
    sendCommand(QStringLiteral("window.hostPaste(") + quoted(text) + QStringLiteral(", ") +
                    ScriptBool(afterCopy) + QStringLiteral(", ") + ScriptBool(clip.paste) + QStringLiteral(", ") +
                    numberText(clip.readAt) + QStringLiteral(");"),
                clip);
}

void TarveshSyntaxEditor::pasteClipboard(const EditorInputQueue::Clip& paste) {
    const EditorInputQueue::Clip pasted = mQueue.Pasted(paste);
    pasteText(pasted.text, pasted.afterCopy, pasted);
}

// The queue hands things to this editor's page.
EditorInputQueue::Page TarveshSyntaxEditor::queuePage() {
    EditorInputQueue::Page page;
    page.takesInput = [this] { return isReady() && TextTaken() && mReadHolds == 0; };
    page.deliver = [this](QObject* held, QEvent* event) {
        // Input that reached the view before the engine's input widget existed, or a widget of the
        // page the view had before it took one made ahead or before its renderer ended, goes to the
        // input widget now.
        QObject* target = held && held == focusProxy() ? held : focusProxy();
        QCoreApplication::sendEvent(target ? target : this, event);
    };
    page.catchUp = [this] { return catchUpInput(); };
    // A page that runs nothing for a moment (its renderer stopped) is not waited for again: the
    // input goes to it, and is kept for a page made in its place.
    page.scriptsRun = [this] { return Host() && Host()->Evaluate(QStringLiteral("1"), KeysCatchUpMs).has_value(); };
    page.completionOff = [this](bool off) {
        if (!mAutoComplete || !Host())
            return;
        if (off) {
            Host()->Evaluate(QStringLiteral("window.editor.setOption('enableLiveAutocompletion', false); 1;"),
                             KeysCatchUpMs);
            return;
        }
        const QScopedValueRollback untracked(mUntracked, true);
        ExecuteJS(QStringLiteral("window.editor.setOption('enableLiveAutocompletion', ") + ScriptBool(mAutoComplete) +
                      QStringLiteral(");"),
                  false);
    };
    page.paste = [this](const EditorInputQueue::Clip& paste) { pasteClipboard(paste); };
    page.runScript = [this](const QString& script, const EditorInputQueue::Clip& clip) {
        sendCommand(script, clip);
    };
    return page;
}

bool TarveshSyntaxEditor::eventFilter(QObject* watched, QEvent* event) {
    // A window of its own among the view's children (the right-click menu, a list the page pops up)
    // takes its own keys and clicks: the page never sees them, so they are neither counted as
    // handed to it (a read would wait for them in vain) nor held for it (the menu would not get
    // the click that chooses its item).
    if (watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        return TarveshWebUIControl::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // A key that went down elsewhere is not the editor's, nor are its repeats: a question answered
    // with Return and closed on its press leaves the key down, and whatever holds it (the user, a
    // sender that lost the release) has it repeat into the editor, once the focus is back, until
    // another key goes down.
    const bool replaying = mQueue.Replaying() != nullptr;
    if (OpensMenu(*event) && event != std::exchange(mLastMenuPress, event)) {
        if (mQueue.ReplayingAgain())
            ++mMenusHandedAgain;
        else if (!replaying)
            mMenusHandedAgain = 0;
    }
    if (!replaying &&
        (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride)) {
        // An event the input widget left unaccepted goes on to the view: it is judged once.
        if (!(watched == this && event == mLastKey && type == mLastKeyType)) {
            mLastKey = event;
            mLastKeyType = type;
            mLastKeyOwn = mKeysDown.Take(*static_cast<QKeyEvent*>(event));
        }
        if (!mLastKeyOwn)
            return true;
        // A key that types a character beyond U+FFFF (a keyboard or a tool that sends one) reaches
        // the page as a single UTF-16 unit, which cuts the character to another one (U+1F600 to
        // U+F600) or to nothing. It goes in as an input method's text does, whole, in its place
        // among the keys.
        if (type == QEvent::KeyPress && typesBeyondUFFFF(*static_cast<QKeyEvent*>(event))) {
            QInputMethodEvent typed;
            typed.setCommitString(static_cast<QKeyEvent*>(event)->text());
            QCoreApplication::sendEvent(watched, &typed);
            return true;
        }
    }
    // The middle button pastes the window system's selection as it was when the button went down:
    // as the editor's own paste, behind the button's release (the page keeps the engine's).
    if (!replaying && IsMiddleButton(*event, QEvent::MouseButtonPress))
        mMiddleSelection = selectionText();
    QString middleText;
    if (!replaying && IsMiddleButton(*event, QEvent::MouseButtonRelease))
        middleText = std::exchange(mMiddleSelection, QString());
    const bool middlePaste = !middleText.isEmpty();
    // Until the page holds the editor's text (the page still loading, a text on its way), and
    // while a command sent to it has not yet run, what the user does waits, in order, behind what
    // already waits: the page would drop it (read-only), or type it into the text being replaced,
    // or where the cursor stood before it is put back, or ahead of the command. Whatever arrives
    // while a held event is handed over is part of its delivery.
    if (!replaying && IsHeldInput(*event) && (WaitingForText() || mQueue.ScriptsPending())) {
        if (mQueue.HeldAlready(watched, this, *event))
            return true;
        if (EditorInputQueue::IsPasteKey(*event)) {
            // Answered as the page would answer it, so that the Edit menu's Paste does not take
            // the key; the key itself waits as the text it pastes now (or, behind a cut or copy
            // that waits too, as what that will have put on the clipboard), as the Edit menu's
            // Paste does.
            if (type == QEvent::KeyPress) {
                const EditorInputQueue::Clip paste = clipboardPaste();
                mQueue.HoldStep([this, paste] { pasteClipboard(paste); });
                mIsDirty = true;
                emit Edited();
            }
            event->accept();
            scheduleRelease();
            showWaitingNotice();
            if (IsPageRemade())
                StartPage();
            return true;
        }
        mQueue.HoldEvent(watched, *event);
        // The page answers the shortcut check of its own editing keys (undo, cut) itself: the Edit
        // menu's shortcut would take the key and act on a text still on its way.
        if (type == QEvent::ShortcutOverride && IsPageEditKey(*static_cast<QKeyEvent*>(event)))
            event->accept();
        // Known as an edit at the keystroke, as the page's own report would tell it.
        if (type == QEvent::InputMethod || (type == QEvent::KeyPress && editsText(*static_cast<QKeyEvent*>(event)))) {
            mIsDirty = true;
            emit Edited();
        }
        if (middlePaste)
            holdMiddlePaste(middleText);
        scheduleRelease();
        showWaitingNotice();
        // A page lost with its renderer while the editor was hidden is made now: input waits for it.
        if (IsPageRemade())
            StartPage();
        return true;
    }
    if (IsHeldInput(*event))
        keepInput(watched, *event);
    // The paste waits behind the release, which goes to the page now: the keys after it wait too.
    if (middlePaste) {
        holdMiddlePaste(middleText);
        scheduleRelease();
    }
    return TarveshWebUIControl::eventFilter(watched, event);
}

void TarveshSyntaxEditor::holdMiddlePaste(const QString& text) {
    mIsDirty = true;
    emit Edited();
    mQueue.HoldStep([this, text] { pasteText(text); });
}

void TarveshSyntaxEditor::keepInput(QObject* watched, const QEvent& event) {
    if (!mQueue.Keep(watched, this, event, mTextSerial))
        return;
    // Typing that never pauses for the page's report, and text from an input method (which has no
    // press the page counts): the page is asked to report what it has as soon as it has it.
    QTimer::singleShot(0, this, [this] {
        if (!isReady())
            return;
        const QScopedValueRollback untracked(mUntracked, true);
        ExecuteJS(QStringLiteral("window.hostReportNow && hostReportNow();"), false);
    });
}

void TarveshSyntaxEditor::ExecuteJS(const QString& script, bool force) {
    if (force) {
        TarveshWebUIControl::ExecuteJS(script, force);
        return;
    }
    sendCommand(script, {});
}

void TarveshSyntaxEditor::sendCommand(const QString& script, const EditorInputQueue::Clip& clip) {
    if (mUntracked || !isReady()) {
        TarveshWebUIControl::ExecuteJS(script, false);
        return;
    }
    const qint64 number = mQueue.KeepScript(script, mTextSerial, clip);
    // A command's edit is an undo step of its own, reported as soon as it is made: the page made
    // again after an end starts after it. The page says when it has run it (or failed): the keys
    // typed after it wait until then (eventFilter).
    TarveshWebUIControl::ExecuteJS(QStringLiteral("window.hostScriptsSeen = ") + numberText(number) +
                                       QStringLiteral(";try {") + script +
                                       QStringLiteral("} finally {window.hostCommandDone && hostCommandDone();}"),
                                   false);
}

bool TarveshSyntaxEditor::WaitingForText() const {
    return waitingForPage() || mReadHolds > 0;
}

bool TarveshSyntaxEditor::waitingForPage() const {
    // While what waited is being handed over, the last of it (a command waiting for the page to see
    // the keys before it) is out of the queue but not yet in: what the user does meanwhile still
    // goes behind it. Input held behind a read the owner waits for waits for that read.
    return !isReady() || !TextTaken() || (mReadHolds == 0 && (mQueue.HasHeld() || mQueue.Releasing()));
}

bool TarveshSyntaxEditor::HoldsInput() const {
    return !isReady() || !TextTaken() || mQueue.HasHeld() || mReadHolds > 0;
}

void TarveshSyntaxEditor::BeginTextRead() {
    // Keys held from here on are edits after the read, which the text read does not hold.
    if (mReadHolds++ == 0)
        mDirtyAtRead = mIsDirty;
}

void TarveshSyntaxEditor::EndTextRead() {
    if (mReadHolds == 0)
        return;
    if (--mReadHolds == 0)
        scheduleRelease();
}

bool TarveshSyntaxEditor::IsHandingOverInput() const {
    // A step handed over runs in its place: what is held then came after it.
    return mQueue.Releasing() && mQueue.HasHeld() && !mQueue.InStep();
}

bool TarveshSyntaxEditor::HasUnreportedEdits() const {
    return mQueue.HasUnreportedEdits(mTextSerial);
}

bool TarveshSyntaxEditor::HoldsPageText() const {
    // Input held behind a read the owner waits for came after that read was asked for (the read
    // waited for what came before to be handed over): it is no part of the text read.
    const bool dirty = mReadHolds > 0 ? mDirtyAtRead : mIsDirty;
    return isReady() && TextTaken() && !dirty && (mReadHolds > 0 || !mQueue.HasHeld()) && !mQueue.Releasing() &&
           !mQueue.ScriptsPending() && !HasUnreportedEdits() && !IsPageRemade() && !mRemaking;
}

void TarveshSyntaxEditor::NoteUnanswered() {
    mUnanswered = true;
}

void TarveshSyntaxEditor::WhenTextIn(std::function<void()> action, const QString& kind) {
    whenTextIn(std::move(action), kind, 0);
}

void TarveshSyntaxEditor::WhenHandedOver(std::function<void()> action) {
    if (!WaitingForText() || (mQueue.Releasing() && !mQueue.HasHeld())) {
        action();
        return;
    }
    mQueue.HoldStep(std::move(action));
    scheduleRelease();
}

void TarveshSyntaxEditor::whenTextIn(std::function<void()> action, const QString& kind, qint64 copy) {
    // Nothing waits (and the page has taken the keys handed to it before), or the command is asked
    // for by one being handed over now with nothing behind it: it goes in its place (keys typed
    // after it wait until the page has run it). Otherwise it waits behind the rest, and goes in
    // once the page has taken the keys before it: a script can overtake a key on its way.
    if ((!WaitingForText() && !mQueue.KeysUnseen()) || (mQueue.Releasing() && !mQueue.HasHeld())) {
        action();
        return;
    }
    mQueue.HoldStep(std::move(action), kind, copy);
    scheduleRelease();
}

void TarveshSyntaxEditor::scheduleRelease() {
    if (isReady() && TextTaken() && mReadHolds == 0 && !mQueue.Releasing())
        QMetaObject::invokeMethod(this, &TarveshSyntaxEditor::releaseHeldLater, Qt::QueuedConnection);
}

// A queued release that lands inside a wait for the page's answer (a read of the text, say) goes
// on once that wait is over: its own waits would nest in it, and the engine's answers to both then
// came only when the inner one timed out, the input held for all that time.
void TarveshSyntaxEditor::releaseHeldLater() {
    if (Host() && Host()->IsWaitingForAnswer()) {
        connect(Host(), &WebPageHost::AnswerWaitsEnded, this, &TarveshSyntaxEditor::scheduleRelease,
                Qt::ConnectionType(Qt::UniqueConnection | Qt::SingleShotConnection));
        return;
    }
    releaseHeld();
}

void TarveshSyntaxEditor::releaseHeld() {
    // Called queued, out of the page's message; a newer text on its way keeps the rest waiting.
    const QPointer<TarveshSyntaxEditor> self(this);
    mQueue.Release();
    if (!self)
        return;
    // Input held while the last of the queue went in waits no longer than it.
    if (mQueue.HasHeld())
        scheduleRelease();
    updateWaitingNotice();
}

// The pane says so while the text is not yet in the editor: on a busy machine or for a large
// document that takes a while, and what is typed meanwhile is kept, not lost. Shown after a moment
// only, so that a text that comes at once does not flash it.
void TarveshSyntaxEditor::showWaitingNotice() {
    if (!isVisible() || !waitingForPage())
        return;
    if (!mWaitingNotice) {
        mWaitingNotice = new QLabel(this);
        mWaitingNotice->setObjectName(QStringLiteral("labelWaitingForText"));
        mWaitingNotice->setText(
            QStringLiteral("Loading the text\u2026 What you type now is kept and goes in once it is there."));
        mWaitingNotice->setAlignment(Qt::AlignCenter);
        mWaitingNotice->setWordWrap(true);
        mWaitingNotice->setAutoFillBackground(true);
        mWaitingNotice->setMargin(8);
        // Clicks go through to the editor beneath, where they wait with the keys.
        mWaitingNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
        mWaitingNotice->hide();
        mWaitingTimer = new QTimer(this);
        mWaitingTimer->setSingleShot(true);
        mWaitingTimer->setInterval(WaitingNoticeDelayMs);
        connect(mWaitingTimer, &QTimer::timeout, this, [this] {
            if (!isVisible() || !waitingForPage())
                return;
            mWaitingNotice->setGeometry(0, 0, width(), mWaitingNotice->heightForWidth(width()));
            mWaitingNotice->raise();
            mWaitingNotice->show();
        });
    }
    if (!mWaitingNotice->isVisible() && !mWaitingTimer->isActive())
        mWaitingTimer->start();
}

void TarveshSyntaxEditor::updateWaitingNotice() {
    if (waitingForPage()) {
        showWaitingNotice();
        return;
    }
    if (mWaitingTimer)
        mWaitingTimer->stop();
    if (mWaitingNotice)
        mWaitingNotice->hide();
}

void TarveshSyntaxEditor::showEvent(QShowEvent* event) {
    TarveshWebUIControl::showEvent(event);
    showWaitingNotice();
}

void TarveshSyntaxEditor::resizeEvent(QResizeEvent* event) {
    TarveshWebUIControl::resizeEvent(event);
    if (mWaitingNotice && mWaitingNotice->isVisible())
        mWaitingNotice->setGeometry(0, 0, width(), mWaitingNotice->heightForWidth(width()));
}

WebPageHost* TarveshSyntaxEditor::TakePageMadeAhead(bool& loaded) {
    // A page made ahead holds the editor's own page text: a subclass may build another.
    if (metaObject() != &TarveshSyntaxEditor::staticMetaObject)
        return nullptr;
    WebPageHost* page = SyntaxEditorPagePool::Take(objectName(), loaded);
    if (page)
        setLines(mContent);
    return page;
}

QString TarveshSyntaxEditor::StandardPage(const QString& name) {
    return AssemblePage(name, HeadMarkup(), kEditorMarkup);
}

TarveshSyntaxEditor::~TarveshSyntaxEditor() {
    // The print view belongs to the window, which may stay: it goes with the editor, and a print
    // still running keeps its printer until the view is gone.
    releasePrintViewer();
}

QString TarveshSyntaxEditor::HeadMarkup() {
    static std::once_flag once;
    static QString markup;
    std::call_once(once, [] { markup = buildHeadMarkup(false); });
    return markup;
}

QString TarveshSyntaxEditor::FullHeadMarkup() {
    return buildHeadMarkup(true);
}

QStringList TarveshSyntaxEditor::splitLines(const QString& text) {
    static const QRegularExpression lineEnding(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnding);
}

QString TarveshSyntaxEditor::decodeBase64Text(const Json::Value& value) {
    if (!value.is_string())
        return QString::fromUtf8(QByteArray::fromBase64(Json::ToText(value).toLatin1()));
    // Read where it lies: a report of a megabyte is not copied into other texts on the way.
    const std::string& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size()))));
}

// ---- page -----------------------------------------------------------------------------------------

QString TarveshSyntaxEditor::SetupHeader() {
    return HeadMarkup();
}

QString TarveshSyntaxEditor::SetupHTML() {
    setLines(mContent);
    return kEditorMarkup;
}

QString TarveshSyntaxEditor::SetupJavascriptFramework() {
    // The page counts keys and scripts from this script on.
    mQueue.PageStarted();
    Json::Value options = Json::Value::object();
    options["enableBasicAutocompletion"] = mAutoComplete;
    options["enableLiveAutocompletion"] = mAutoComplete;
    options["behavioursEnabled"] = mEnableBehaviours;
    options["fontFamily"] = Json::Std(mFontFamily);
    options["fontSize"] = Json::Std(numberText(mFontSize) + QStringLiteral("pt"));

    // Read-only until the document's text has arrived (OnControlReady): the page starts the editor
    // so (resources/editor/host.js).
    Json::Value settings = Json::Value::object();
    settings["theme"] = Json::Std(ThemeToString(mTheme));
    settings["mode"] = Json::Std(ModeToString());
    settings["wordWrap"] = mWordWrap;
    settings["tabSize"] = mTabSize;
    settings["softTabs"] = mUseSoftTabs;
    settings["indentGuides"] = mDisplayIndentGuides;
    settings["options"] = options;
    QString script = QStringLiteral("startEditor(") + Json::Dump(settings) + QStringLiteral(");");
    // Modes and themes the host added before the page was ready, so that selecting them works.
    for (const QString& custom : modeCustomScripts)
        script += custom;
    for (const QString& custom : themeCustomScripts)
        script += custom;
    return script;
}

void TarveshSyntaxEditor::OnControlReady() {
    const QScopedValueRollback untracked(mUntracked, true);
    // The text and the selection kept while the page was being made, in one step. A page made
    // again after its renderer ended starts from the last report, and what the page had been
    // handed since goes in again (OnPageLost).
    if (!mReplacements.isEmpty()) {
        // Texts that replaced the text as steps of the undo history meanwhile: the page starts from
        // the text they replaced (with the history it had, for a page made again) and takes each
        // as a step, so that an undo brings back what was there before.
        const QStringList steps = std::exchange(mReplacements, {});
        mRestoringHistory = std::exchange(mRestoreBase, false);
        setText(mReplacedText, mReplacedSelStart, mReplacedSelLength);
        for (const QString& step : steps)
            ReplaceText(step);
    } else if (std::exchange(mRestoreBase, false)) {
        mContent = mReportedContent;
        // With the undo history the page had at that report.
        mRestoringHistory = true;
        setText(mReportedContent, mBaseSelStart, mBaseSelLength);
    } else {
        setText(mContent, mSelStart, mSelLength);
    }
    if (std::exchange(mScrollBack, false))
        ExecuteJS(QStringLiteral("window.editor.getSession().setScrollTop(%1);"
                                 "window.editor.getSession().setScrollLeft(%2);")
                      .arg(QString::number(mScrollTop, 'f', 2), QString::number(mScrollLeft, 'f', 2)),
                  false);
    setEnabled(mEnabled);
    setMode(mMode);
    setTabSize(mTabSize);
    setTheme(mTheme);
    setWordWrap(mWordWrap);
}

// ---- text and selection ---------------------------------------------------------------------------

namespace {
// Whether the page has stopped taking the keys handed to it. On a busy machine its renderer gets
// little time, and takes them one after another, seconds apart: a page that goes on taking them
// is slow, not short, and is waited for; only one that takes none for a while has a key it never
// got (one the engine kept for itself), which is then no longer waited for.
class KeysProgress {
public:
    KeysProgress() { mSince.start(); }
    // seen: presses the page has seen; taken: keys it has wholly taken.
    bool StoodStill(qint64 seen, qint64 taken, int limitMs) {
        if (seen > mSeen || taken > mTaken) {
            mSeen = std::max(mSeen, seen);
            mTaken = std::max(mTaken, taken);
            mSince.restart();
            return false;
        }
        return mSince.elapsed() > limitMs;
    }

private:
    QElapsedTimer mSince;
    qint64 mSeen = -1;
    qint64 mTaken = -1;
};
} // namespace

QString TarveshSyntaxEditor::Text() {
    bool fresh = false;
    return Text(fresh);
}

QString TarveshSyntaxEditor::Text(bool& fresh) {
    // A renderer that ended a moment ago took what its page had been handed: the loss is taken now,
    // and that goes to the page made in its place with what the user did meanwhile.
    TakePageLoss();
    // Before the page is ready the cache is the text, unless the user did something meanwhile that
    // waits for the page.
    fresh = !isReady() && !mQueue.HasHeld();
    // A page made again after its renderer ended holds the text, and what the user did meanwhile
    // waits for it: the text is read once that is in.
    if ((IsPageRemade() || mRemaking) && mQueue.HasHeld()) {
        const QPointer<TarveshSyntaxEditor> self(this);
        awaitTextTaken();
        if (!self)
            return {};
    }
    if (!isReady())
        return mContent;
    // A page that left the last read unanswered is waited for a moment only while the text it last
    // reported is its text: the window would be held for nothing. An answer, or a report meanwhile
    // that tells of an edit, still counts.
    const int readTimeoutMs = mUnanswered && HoldsPageText() ? std::min(mReadTimeoutMs, UnansweredReadMs)
                                                             : mReadTimeoutMs;
    // Keys typed just before the read may still be on their way to the page: it is asked again
    // until it has seen them all, for as long as it goes on taking them (KeysProgress); a page
    // still short then (a key it never got) gives no fresh text this once, and the count starts
    // over from what it saw.
    KeysProgress catchingUp;
    std::optional<QVariant> answer;
    for (;;) {
        // The text goes with whether it holds half a character: the answer carries that half as
        // replacement characters, like any real ones.
        answer = Host()->Evaluate(TextReadScript(), readTimeoutMs);
        if (!answer || !answer->isValid() || answer->isNull())
            break;
        const QVariantList read = answer->toList();
        if (read.size() < 5)
            break;
        if (read.at(3).toLongLong() >= mQueue.KeysSent()) {
            mQueue.KeysCaughtUp();
            break;
        }
        if (catchingUp.StoodStill(read.at(2).toLongLong(), read.at(3).toLongLong(), KeysCatchUpMs)) {
            // Keys the page never got are not waited for again.
            mQueue.ForgetUnseenKeys(read.at(2).toLongLong());
            return mContent;
        }
    }
    // The page went during the read: the text is read from the page made in its place, once it
    // has what this one was handed (once: a renderer that ends again and again gives the cache).
    if ((!answer || !answer->isValid()) && IsPageRemade() && !mRereading && (mQueue.HasKept() || mQueue.HasHeld())) {
        const QPointer<TarveshSyntaxEditor> self(this);
        const QScopedValueRollback rereading(mRereading, true);
        awaitTextTaken();
        if (!self)
            return {};
        return Text(fresh);
    }
    // No answer (time-out, no editor, a read inside the page's own message): the cache, which may
    // be older than what the page shows. An empty editor is an empty text.
    if (!answer || !answer->isValid() || answer->isNull()) {
        // A page that does not answer is not the only holder of the text when its last report (or
        // read) told of everything it was handed: then the cache is its text, and a save or an
        // export takes it.
        fresh = !answer && HoldsPageText();
        if (!answer)
            mUnanswered = true;
        return mContent;
    }
    const QVariantList pair = answer->toList();
    if (pair.size() < 2)
        return mContent;
    // A page that has not yet taken the last text holds one the host replaced: not the document's.
    if (pair.at(0).toLongLong() != mTextSerial)
        return mContent;
    mTakenSerial = mTextSerial;
    // The page has the text; what waited for it goes in first, and is then read with it. What
    // waits behind a read the owner waits for came after it, and is not part of it.
    if (mQueue.HasHeld() && !mQueue.Releasing() && mReadHolds == 0) {
        releaseHeld();
        return Text(fresh);
    }
    // Read from a wait inside the hand-over of what the user did before (a timer run meanwhile):
    // the page's text lacks what is still to go in, and is no text to save.
    fresh = !IsHandingOverInput();
    mContent = pair.at(1).toString();
    mContentEdits = pair.value(5, -1).toLongLong();
    mHalfCharacter = pair.value(4).toBool();
    setLines(mContent);
    return mContent;
}

QString TarveshSyntaxEditor::TextReadScript() {
    return QStringLiteral("window.editor ? (function(text) {return [window.hostTextSerial || 0, text, ") +
           KeysSeenScript +
           QStringLiteral(", !!(window.hostHalfCharacter && window.hostHalfCharacter(text)),"
                          " window.hostLineEdits ? hostLineEdits() : -1];"
                          "})(window.editor.getValue()) : null;");
}

std::optional<QString> TarveshSyntaxEditor::TakeTextRead(const QVariant& answer, bool& again) {
    again = false;
    if (!isReady() || !answer.isValid() || answer.isNull())
        return std::nullopt;
    const QVariantList read = answer.toList();
    if (read.size() != 6)
        return std::nullopt;
    // Keys handed to the page before the read that it has not yet taken: it is asked again.
    if (read.at(3).toLongLong() < mQueue.KeysSent()) {
        again = true;
        return std::nullopt;
    }
    mQueue.KeysCaughtUp();
    // A page that has not yet taken the last text holds one the host replaced: not the document's.
    if (read.at(0).toLongLong() != mTextSerial || IsHandingOverInput())
        return std::nullopt;
    mTakenSerial = mTextSerial;
    mContent = read.at(1).toString();
    mContentEdits = read.at(5).toLongLong();
    mHalfCharacter = read.at(4).toBool();
    setLines(mContent);
    return mContent;
}

// The keys whose press reached the page, and those it has wholly taken. The engine hands the page
// a key's press and its character as two events: a read or a command between them (a save, an
// undo right after a typed letter) would find the letter missing.
const QString TarveshSyntaxEditor::KeysSeenScript = QStringLiteral(
    "window.hostKeysSeen || 0, window.hostInputSeen ? window.hostInputSeen()[0] : (window.hostKeysSeen || 0)");

bool TarveshSyntaxEditor::catchUpInput() {
    if (!isReady())
        return false;
    KeysProgress catchingUp;
    for (;;) {
        // A page that answers nothing for that long takes none of the keys meanwhile either (its
        // renderer stopped): the hand-over goes on without holding the program, and a read of the
        // text waits for the keys itself.
        const std::optional<QVariant> seen =
            Host()->Evaluate(QStringLiteral("[") + KeysSeenScript + QStringLiteral("];"), KeysCatchUpMs);
        const QVariantList counts = seen ? seen->toList() : QVariantList();
        if (counts.size() != 2)
            return false;
        if (counts.at(1).toLongLong() >= mQueue.KeysSent()) {
            mQueue.KeysCaughtUp();
            return true;
        }
        if (catchingUp.StoodStill(counts.at(0).toLongLong(), counts.at(1).toLongLong(), KeysCatchUpMs)) {
            // Keys the page never got are not waited for again.
            mQueue.ForgetUnseenKeys(counts.at(0).toLongLong());
            return false;
        }
    }
}

void TarveshSyntaxEditor::awaitTextTaken() {
    StartPage();
    if (!IsPageLoading() && !(isReady() && !TextTaken()))
        return;
    QEventLoop loop;
    mTextTakenWait = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(mReadTimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// What the page held went with it: the next page starts its undo history with the text it is
// given, and goes back to where the text was scrolled. The text and selection it gets are the last
// the page reported (or the owner gave); what was typed meanwhile waits for it.
bool TarveshSyntaxEditor::OnPageLost() {
    mUnanswered = false;
    mFirstTextApplied = false;
    mScrollBack = true;
    mRemaking = true;
    isCheckingFold = false;
    mRestoreBase = true;
    // What the page was handed since its last report goes to the new page first, in order, before
    // what was typed since the page went (EditorInputQueue::PageLost).
    mQueue.PageLost(mTextSerial, focusOnSearch);
    focusOnSearch = false;
    // The new page's editor takes the caret first thing, before what is typed meanwhile: the page
    // before may have had it. A page that does not have the keyboard only places it, and takes it
    // from nothing else.
    if (isVisible() && !mQueue.FrontIs(QStringLiteral("focus")))
        mQueue.HoldFirst([this] { Host()->ExecuteJavaScript(QStringLiteral("window.editor.focus();")); },
                         QStringLiteral("focus"));
    // The display settings given by script reach the new page as they reached the first: after its
    // set-up and before its text, so that the text is laid out once, at the size last set.
    for (const QString& script : std::as_const(mSettingScripts))
        ExecuteJS(script, false);
    showWaitingNotice();
    return mQueue.HasHeld();
}

void TarveshSyntaxEditor::sendSetting(const char* setter, const QString& script) {
    mSettingScripts.insert(QLatin1String(setter), script);
    const QScopedValueRollback untracked(mUntracked, true);
    ExecuteJS(script, false);
}

void TarveshSyntaxEditor::setText(const QString& value) {
    setText(value, 0, 0);
}

std::optional<TarveshSyntaxEditor::TextMark> TarveshSyntaxEditor::MarkOf(const QString& text) const {
    if (mContentEdits < 0 || text != mContent)
        return std::nullopt;
    return TextMark{mTextSerial, mContentEdits};
}

void TarveshSyntaxEditor::setText(const QString& value, qint64 selStart, qint64 selLength) {
    applyText(value, selStart, selLength, false);
}

void TarveshSyntaxEditor::ReplaceText(const QString& value) {
    if (!isReady() && mReplacements.isEmpty()) {
        // The page will start from the text this one replaces: the one it would have been given
        // (the last report, for a page made again after its renderer ended).
        mReplacedText = mRestoreBase ? mReportedContent : mContent;
        mReplacedSelStart = mRestoreBase ? mBaseSelStart : mSelStart;
        mReplacedSelLength = mRestoreBase ? mBaseSelLength : mSelLength;
    }
    applyText(value, 0, 0, true);
}

void TarveshSyntaxEditor::applyText(const QString& value, qint64 selStart, qint64 selLength, bool asStep) {
    if (value == mContent && mContentEdits >= 0)
        mSameTextNext.insert(mTextSerial, mContentEdits);
    mContent = value;
    mContentEdits = 0;
    mReportedContent = value;
    mHalfCharacter = false;
    mSelStart = selStart;
    mSelLength = selLength;
    mBaseSelStart = selStart;
    mBaseSelLength = selLength;
    ++mTextSerial;
    // A page made again takes back the history its reports gave; a new text starts the history
    // the host keeps anew (the page sends it whole with its next report).
    const bool restoringHistory = std::exchange(mRestoringHistory, false);
    if (!isReady()) {
        // A step waits for the page, after the text and the history it replaces.
        if (asStep)
            mReplacements.append(value);
        else
            forgetHistory();
        // What the lost page had been handed was for the text this one replaces.
        mQueue.DropReplays();
        return;
    }
    if (!restoringHistory)
        forgetHistory();
    const QScopedValueRollback untracked(mUntracked, true);
    // The page answers with the text's number once it holds the text, its selection and its
    // read-only state: until then a read or a change report is of a text the host has replaced, and
    // keys wait (eventFilter). The cursor goes to the start first (-1): the editor's default selects
    // the whole new text.
    const QString serial = numberText(mTextSerial);
    // The history starts with the first text: undo never takes a loaded document back to empty. The
    // reset is part of the text's script, so a key held until the page took the text is undoable.
    QString history;
    if (!mFirstTextApplied) {
        // Nothing comes before the first text: it is no step.
        asStep = false;
        mFirstTextApplied = true;
        mCanUndo = false;
        mCanRedo = false;
        history = QStringLiteral("var session = window.editor.getSession();"
                                 "if (session.$syncInformUndoManager) {session.$syncInformUndoManager();}"
                                 "session.getUndoManager().reset();");
    }
    if (restoringHistory && mHistoryKnown && (!mUndoSteps.empty() || !mRedoSteps.empty()))
        history += historyRestoreScript(serial);
    // Written into one text of its final size: a document of megabytes was otherwise copied once
    // for each piece added, tens of milliseconds before the page could start on it.
    const QString selection = selStart == 0 && selLength == 0 ? QString() : selectionScript();
    const QString readOnly = ScriptBool(!mEnabled);
    QString script;
    script.reserve(value.size() + value.size() / 8 + history.size() + selection.size() + 512);
    if (asStep) {
        script += QStringLiteral("hostReplaceText(");
        Json::QuoteInto(script, value);
        script += QStringLiteral(");");
    } else {
        script += QStringLiteral("window.settingValue = true;window.editor.setValue(");
        Json::QuoteInto(script, value);
        script += QStringLiteral(", -1);window.settingValue = false;");
    }
    script += history;
    script += selection;
    script += QStringLiteral("window.editor.setReadOnly(");
    script += readOnly;
    script += QStringLiteral(");window.hostTextSerial = ");
    script += serial;
    script += QStringLiteral(";triggerServerEvent('textTaken', [");
    script += serial;
    script += QStringLiteral("].concat(window.hostInputSeen ? hostInputSeen() : []));");
    ExecuteJS(script, false);
    showWaitingNotice();
}

void TarveshSyntaxEditor::readSelection() {
    const std::optional<QString> answer = Host()->EvaluateText(
        QStringLiteral("var range = editor.getSelectionRange();"
                       "var session = editor.getSession();"
                       "var startIndex = session.getDocument().positionToIndex(range.start);"
                       "var endIndex = session.getDocument().positionToIndex(range.end);"
                       "var result = [startIndex, endIndex - startIndex];"
                       "JSON.stringify(result);"));
    if (!answer || answer->size() <= 2)
        return;
    const std::optional<Json::Value> parsed = Json::Parse(*answer);
    if (!parsed || !parsed->is_array() || parsed->size() != 2 || !(*parsed)[0].is_number_integer() ||
        !(*parsed)[1].is_number_integer())
        return;
    mSelStart = (*parsed)[0].get<qint64>();
    mSelLength = (*parsed)[1].get<qint64>();
}

qint64 TarveshSyntaxEditor::SelStart() {
    if (!isReady())
        return 0;
    readSelection();
    return mSelStart;
}

qint64 TarveshSyntaxEditor::SelLength() {
    if (!isReady())
        return 0;
    readSelection();
    return mSelLength;
}

void TarveshSyntaxEditor::setSelStart(qint64 value) {
    mSelStart = value;
    // Nothing goes to a page that is not ready: the page gets the selection with the text.
    if (!isReady())
        mBaseSelStart = value;
    UpdateSelPos();
}

void TarveshSyntaxEditor::setSelLength(qint64 value) {
    mSelLength = value;
    if (!isReady())
        mBaseSelLength = value;
    UpdateSelPos();
}

void TarveshSyntaxEditor::UpdateSelPos() {
    if (!isReady())
        return;
    ExecuteJS(selectionScript(), false);
}

QString TarveshSyntaxEditor::selectionScript() const {
    return QStringLiteral("var rangeStart = window.editor.getSession().getDocument().indexToPosition(") +
           numberText(mSelStart) + QStringLiteral(");") +
           QStringLiteral("var rangeEnd = window.editor.getSession().getDocument().indexToPosition(") +
           numberText(mSelStart + mSelLength) + QStringLiteral(");") +
           QStringLiteral("window.editor.getSelection().setSelectionRange({start: {row: rangeStart.row,column: "
                          "rangeStart.column},end: {row: rangeEnd.row,column: rangeEnd.column}});");
}

QString TarveshSyntaxEditor::SelText() {
    if (!isReady())
        return {};
    const std::optional<QVariant> answer =
        Host()->Evaluate(QStringLiteral("window.editor.getSelectedText();"));
    if (answer)
        mSelText = answer->toString();
    return mSelText;
}

void TarveshSyntaxEditor::setSelText(const QString& value) {
    mSelText = value;
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().replace(window.editor.getSelection().getRange(), ") +
                  quoted(value) + QStringLiteral(");"),
              false);
}

qint64 TarveshSyntaxEditor::CurrentLine() {
    if (!isReady())
        return 0;
    const std::optional<QString> answer = Host()->EvaluateText(
        QStringLiteral("var selRange = window.editor.selection.getRange();selRange.start.row.toString(10);"));
    return answer ? qint64(answer->toDouble()) : 0;
}

qint64 TarveshSyntaxEditor::CurrentColumn() {
    if (!isReady())
        return 0;
    const std::optional<QString> answer = Host()->EvaluateText(QStringLiteral(
        "var selRange = window.editor.selection.getRange();selRange.start.column.toString(10);"));
    return answer ? qint64(answer->toDouble()) : 0;
}

bool TarveshSyntaxEditor::IsDirty() {
    if (!isReady())
        return false;
    const std::optional<QVariant> answer =
        Host()->Evaluate(QStringLiteral("window.editor.getSession().getUndoManager().hasUndo();"));
    return answer && answer->toBool();
}

void TarveshSyntaxEditor::setLines(const QString& text) {
    mLinesText = text;
    mLinesSplit = false;
}

QString TarveshSyntaxEditor::GetLine(qint64 index) const {
    if (!mLinesSplit) {
        Lines = splitLines(mLinesText);
        mLinesSplit = true;
    }
    if (index < 0 || index >= Lines.size())
        return {};
    return Lines.at(index);
}

void TarveshSyntaxEditor::InsertText(const QString& text) {
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.insert(") + quoted(text) + QStringLiteral(");"), false);
}

void TarveshSyntaxEditor::InsertLines(const QStringList& lines) {
    if (!isReady() || lines.isEmpty())
        return;
    QStringList script{QStringLiteral("var selRange = window.editor.getSelectionRange();"),
                       QStringLiteral("var currRow = selRange.start.row;"),
                       QStringLiteral("window.editor.getSession().getDocument().insertLines(currRow, [")};
    for (qsizetype i = 0; i < lines.size(); ++i)
        script << (i > 0 ? QStringLiteral(",") : QString()) + quoted(lines.at(i));
    script << QStringLiteral("]);");
    ExecuteJS(script);
}

// ---- display settings -----------------------------------------------------------------------------

void TarveshSyntaxEditor::setAutocomplete(bool value) {
    mAutoComplete = value;
    sendSetting("setAutocomplete", QStringLiteral("window.editor.setOptions({enableBasicAutocompletion:") +
                ScriptBool(value) + QStringLiteral(",enableLiveAutocompletion:") + ScriptBool(value) +
                QStringLiteral("});"));
}

void TarveshSyntaxEditor::setAutoMatching(bool value) {
    mEnableBehaviours = value;
    sendSetting("setAutoMatching", QStringLiteral("window.editor.setOptions({behavioursEnabled:") +
                ScriptBool(value) + QStringLiteral("});"));
}

void TarveshSyntaxEditor::setDisplayIndentGuides(bool value) {
    mDisplayIndentGuides = value;
    sendSetting("setDisplayIndentGuides", QStringLiteral("window.editor.setDisplayIndentGuides(") +
                ScriptBool(value) + QStringLiteral(");"));
}

void TarveshSyntaxEditor::setEnabled(bool value) {
    const QScopedValueRollback untracked(mUntracked, true);
    mEnabled = value;
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.setReadOnly(") + ScriptBool(!value) + QStringLiteral(");"),
              false);
}

void TarveshSyntaxEditor::setFadeFoldWidgets(bool value) {
    mFadeFoldWidgets = value;
    sendSetting("setFadeFoldWidgets", QStringLiteral("window.editor.setFadeFoldWidgets(") +
                ScriptBool(value) + QStringLiteral(");"));
}

void TarveshSyntaxEditor::setFileDropAllowed(bool value) {
    mAllowFileDrop = value;
    sendSetting("setFileDropAllowed", QStringLiteral("window.allowFileDrop = ") + ScriptBool(value) +
                QStringLiteral(";"));
}

void TarveshSyntaxEditor::setFileDropCaption(const QString& value) {
    mFIleDropCaption = value;
    sendSetting("setFileDropCaption", QStringLiteral("window.fdCaption = ") + quoted(value) +
                QStringLiteral(";"));
}

void TarveshSyntaxEditor::setFileDropCaptionWorking(const QString& value) {
    mFileDropCaptionWorking = value;
    sendSetting("setFileDropCaptionWorking", QStringLiteral("window.fdWorking = ") + quoted(value) +
                QStringLiteral(";"));
}

void TarveshSyntaxEditor::setFontFamily(const QString& value) {
    mFontFamily = value;
    Json::Value options = Json::Value::object();
    options["fontFamily"] = Json::Std(value);
    sendSetting("setFontFamily", QStringLiteral("editor.setOptions(") + Json::Dump(options) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setFontSize(qint64 value) {
    mFontSize = value;
    sendSetting("setFontSize", QStringLiteral("editor.setFontSize(") + numberText(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setPrintMarginColumn(qint64 value) {
    mPrintMarginColumn = value;
    sendSetting("setPrintMarginColumn", QStringLiteral("editor.setPrintMarginColumn(") + numberText(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setShowFoldWidgets(bool value) {
    mShowFoldWidgets = value;
    sendSetting("setShowFoldWidgets", QStringLiteral("editor.setShowFoldWidgets(") + ScriptBool(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setShowGutter(bool value) {
    mShowGutter = value;
    sendSetting("setShowGutter", QStringLiteral("window.editor.renderer.setShowGutter(") + ScriptBool(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setShowInvisibles(bool value) {
    mShowInvisibles = value;
    sendSetting("setShowInvisibles", QStringLiteral("editor.setShowInvisibles(") + ScriptBool(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setShowPrintMargin(bool value) {
    mShowPrintMargin = value;
    sendSetting("setShowPrintMargin", QStringLiteral("editor.setShowPrintMargin(") + ScriptBool(value) +
                QStringLiteral(");"));
}

void TarveshSyntaxEditor::setTabSize(qint64 value) {
    const QScopedValueRollback untracked(mUntracked, true);
    mTabSize = value;
    ExecuteJS(QStringLiteral("window.editor.getSession().setTabSize(") + numberText(value) +
                  QStringLiteral(");"),
              false);
}

void TarveshSyntaxEditor::setUseSoftTabs(bool value) {
    mUseSoftTabs = value;
    sendSetting("setUseSoftTabs", QStringLiteral("window.editor.getSession().setUseSoftTabs(") +
                ScriptBool(value) + QStringLiteral(");"));
}

void TarveshSyntaxEditor::setWordWrap(bool value) {
    const QScopedValueRollback untracked(mUntracked, true);
    mWordWrap = value;
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().setUseWrapMode(") + ScriptBool(value) +
                  QStringLiteral(");"),
              false);
}

// ---- modes and themes -----------------------------------------------------------------------------

QString TarveshSyntaxEditor::ModeToString(Modes value) {
    const auto index = static_cast<qint64>(value);
    if (index < 0 || index >= qint64(kModeNames.size()))
        return {};
    return QString::fromLatin1(kModeNames[size_t(index)]);
}

QString TarveshSyntaxEditor::ModeToString() const {
    return ModeToString(mMode);
}

QString TarveshSyntaxEditor::ThemeToString(Themes value) {
    const auto index = static_cast<qint64>(value);
    if (index < 0 || index >= qint64(kThemeNames.size()))
        return {};
    return QString::fromLatin1(kThemeNames[size_t(index)]);
}

void TarveshSyntaxEditor::setMode(Modes value) {
    const QScopedValueRollback untracked(mUntracked, true);
    mMode = value;
    ExecuteJS(QStringLiteral("window.editor.getSession().setMode('ace/mode/") + ModeToString() +
                  QStringLiteral("');"),
              false);
}

void TarveshSyntaxEditor::setModeName(const QString& value) {
    mModeName = value;
    updateCustomMode();
}

void TarveshSyntaxEditor::setTheme(Themes value) {
    const QScopedValueRollback untracked(mUntracked, true);
    mTheme = value;
    ExecuteJS(QStringLiteral("window.editor.setTheme('ace/theme/") + ThemeToString(value) +
                  QStringLiteral("');"),
              false);
}

void TarveshSyntaxEditor::setThemeName(const QString& value) {
    mThemeName = value;
    updateCustomTheme();
}

void TarveshSyntaxEditor::AddMode(const QString& modeName, const QString& script) {
    const QScopedValueRollback untracked(mUntracked, true);
    if (modeName.isEmpty() || script.isEmpty() || modeCustomScripts.contains(modeName))
        return;
    modeCustomScripts.insert(modeName, script);
    if (isReady())
        ExecuteJS(script, false);
    if (!mModeName.isEmpty() && mMode == Modes::Custom)
        updateCustomMode();
}

void TarveshSyntaxEditor::AddTheme(const QString& themeName, const QString& script) {
    const QScopedValueRollback untracked(mUntracked, true);
    if (themeName.isEmpty() || script.isEmpty() || themeCustomScripts.contains(themeName))
        return;
    themeCustomScripts.insert(themeName, script);
    if (isReady())
        ExecuteJS(script, false);
    if (!mThemeName.isEmpty() && mTheme == Themes::Custom)
        updateCustomTheme();
}

void TarveshSyntaxEditor::updateCustomMode() {
    const QScopedValueRollback untracked(mUntracked, true);
    if (mModeName.isEmpty() || mMode != Modes::Custom || !modeCustomScripts.contains(mModeName))
        return;
    ExecuteJS(modeCustomScripts.value(mModeName) + QStringLiteral("window.editor.getSession().setMode(") +
                  quoted(QStringLiteral("ace/mode/") + mModeName) + QStringLiteral(");"),
              false);
}

void TarveshSyntaxEditor::updateCustomTheme() {
    const QScopedValueRollback untracked(mUntracked, true);
    if (mThemeName.isEmpty() || mTheme != Themes::Custom || !themeCustomScripts.contains(mThemeName))
        return;
    ExecuteJS(QStringLiteral("window.editor.setTheme(") + quoted(QStringLiteral("ace/theme/") + mThemeName) +
                  QStringLiteral(");"),
              false);
}

// ---- commands used by the page events -------------------------------------------------------------

void TarveshSyntaxEditor::Indent() {
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.indent();"), false);
}

bool TarveshSyntaxEditor::IsBreakpoint(qint64 row) const {
    return Breakpoints.contains(row);
}

void TarveshSyntaxEditor::InternalAddBreakpoint(qint64 row) {
    if (!IsBreakpoint(row))
        Breakpoints.append(row);
}

void TarveshSyntaxEditor::InternalRemoveBreakpoint(qint64 row) {
    Breakpoints.removeAll(row);
}

// ---- page events ----------------------------------------------------------------------------------

namespace {
bool isArray(const Json::Value& content, size_t atLeast = 0) {
    return content.is_array() && content.size() >= atLeast;
}

qint64 integerAt(const Json::Value& content, size_t index) {
    if (!content.is_array() || content.size() <= index)
        return 0;
    const Json::Value& value = content[index];
    if (value.is_number())
        return value.get<qint64>();
    if (value.is_string())
        return Json::Q(value.get<std::string>()).toLongLong();
    return 0;
}

bool booleanAt(const Json::Value& content, size_t index) {
    if (!content.is_array() || content.size() <= index)
        return false;
    const Json::Value& value = content[index];
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string())
        return Json::Q(value.get<std::string>()).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return false;
}

bool integerLike(const Json::Value& content, size_t index) {
    return content.is_array() && content.size() > index && content[index].is_number();
}

Json::Value elementAt(const Json::Value& content, size_t index) {
    if (!content.is_array() || content.size() <= index)
        return Json::Value();
    return content[index];
}
} // namespace

void TarveshSyntaxEditor::forgetHistory() {
    mReplacements.clear();
    mUndoSteps.clear();
    mRedoSteps.clear();
    mHistoryKnown = true;
}

// The script that gives a page the history the host keeps, for the text of that serial.
QString TarveshSyntaxEditor::historyRestoreScript(const QString& serial) const {
    const auto list = [](const std::vector<QByteArray>& steps) {
        QByteArray text = "[";
        for (const QByteArray& step : steps)
            text += (text.size() > 1 ? "," : "") + step;
        return QString::fromUtf8(text + "]");
    };
    return QStringLiteral("hostRestoreHistory(") + list(mUndoSteps) + QStringLiteral(",") + list(mRedoSteps) +
           QStringLiteral(",") + serial + QStringLiteral(");");
}

// The report's change to the undo history: for each stack, how many of the steps the host has
// stay, and the steps that follow them. A report the host cannot read leaves the history unknown
// until the page sends it whole. The steps are kept as the JSON text the host writes of them.
void TarveshSyntaxEditor::takeHistoryReport(const Json::Value& report) {
    const std::optional<Json::Value> change =
        report.is_string() ? Json::Parse(decodeBase64Text(report)) : std::nullopt;
    const auto readable = [&change](size_t at) {
        return (*change)[at].is_number_unsigned() && (*change)[at + 1].is_array();
    };
    if (!change || !change->is_array() || change->size() != 4 || !readable(0) || !readable(2)) {
        mHistoryKnown = false;
        return;
    }
    // Once unknown, known again when both stacks come whole.
    if (!mHistoryKnown && ((*change)[0] != 0 || (*change)[2] != 0))
        return;
    for (const auto& [at, steps] : {std::pair{size_t(0), &mUndoSteps}, std::pair{size_t(2), &mRedoSteps}}) {
        const size_t keep = (*change)[at].get<size_t>();
        if (keep > steps->size()) {
            mHistoryKnown = false;
            return;
        }
        steps->resize(keep);
        for (const Json::Value& step : (*change)[at + 1])
            steps->push_back(Json::DumpUtf8(step));
    }
    mHistoryKnown = true;
}

bool TarveshSyntaxEditor::takeInputReport(const Json::Value& content, size_t at) {
    if (!isArray(content, at + 2) || !content[at].is_number_integer() || !content[at + 1].is_number_integer())
        return false;
    mQueue.Drop(content[at].get<qint64>(), content[at + 1].get<qint64>());
    return true;
}

// The editor page's packets by lower-cased name: names are compared without regard to letter
// case. A name not here ("toHTML", "blur", anything else) is ignored.
const QHash<QString, TarveshSyntaxEditor::EventHandler>& TarveshSyntaxEditor::eventHandlers() {
    using Self = TarveshSyntaxEditor;
    static const QHash<QString, EventHandler> handlers{
        {QStringLiteral("changefold"),
         [](Self& self, const Json::Value& content) { self.changeFoldEvent(content); }},
        {QStringLiteral("isdirty"),
         [](Self& self, const Json::Value& content) {
             if (isArray(content) && content.size() == 1 && content[0].is_boolean() &&
                 content[0].get<bool>()) {
                 self.mIsDirty = true;
                 emit self.Edited();
             }
         }},
        {QStringLiteral("texttaken"),
         [](Self& self, const Json::Value& content) {
             const Json::Value serial = elementAt(content, 0);
             if (serial.is_number_integer() && serial.get<qint64>() == self.mTextSerial) {
                 self.mTakenSerial = self.mTextSerial;
                 // What the page had before the text went in is gone with the text it replaced;
                 // what it took after went into this text.
                 self.takeInputReport(content, 1);
                 self.mQueue.AdoptText(self.mTextSerial);
                 self.mRemaking = false;
                 if (self.mTextTakenWait)
                     self.mTextTakenWait->quit();
                 if (self.mQueue.HasHeld())
                     self.scheduleRelease();
                 else
                     self.updateWaitingNotice();
                 emit self.TextShown();
             }
         }},
        {QStringLiteral("commanddone"),
         [](Self& self, const Json::Value& content) {
             // The page ran the host's commands up to that number: the keys typed after them go in.
             if (!integerLike(content, 0))
                 return;
             self.mQueue.ScriptsConfirmed(integerAt(content, 0));
             if (!self.mQueue.ScriptsPending() && self.mQueue.HasHeld())
                 self.scheduleRelease();
         }},
        {QStringLiteral("loadingfile"),
         [](Self& self, const Json::Value&) {
             self.loadingFile = true;
             if (self.dragTimer)
                 self.dragTimer->stop();
         }},
        {QStringLiteral("dragenter"),
         [](Self& self, const Json::Value&) {
             if (!self.dragTimer) {
                 self.dragTimer = new QTimer(&self);
                 self.dragTimer->setInterval(100);
                 connect(self.dragTimer, &QTimer::timeout, &self, &Self::dragTimer_Action);
             }
             self.dragTimer->start();
         }},
        {QStringLiteral("filedrop"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content, 2))
                 return;
             emit self.FileDropped(Json::ToText(content[0]), Json::ToText(content[1]));
             if (self.dragTimer)
                 self.dragTimer->stop();
             const QScopedValueRollback untracked(self.mUntracked, true);
             self.ExecuteJS(QStringLiteral("hideDropZone();"), false);
         }},
        {QStringLiteral("forcopy"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content))
                 return;
             QString text = Json::ToText(elementAt(content, 0));
             static const QRegularExpression lineEnding(QStringLiteral("\r\n|\r|\n"));
             text.replace(lineEnding, QString::fromLatin1(PlatformLineEnding));
             self.takeCopy(integerLike(content, 1) ? integerAt(content, 1) : 0, text);
         }},
        {QStringLiteral("copied"),
         [](Self& self, const Json::Value& content) {
             if (integerLike(content, 1) && integerAt(content, 1) > 0)
                 self.takeCopy(integerAt(content, 1), decodeBase64Text(elementAt(content, 0)));
         }},
        {QStringLiteral("change"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content))
                 return;
             // A report of a text the host has replaced since (it was on its way when the host set
             // a new one) is not the document's.
             const Json::Value serial = elementAt(content, 1);
             if (serial.is_number_integer() && serial.get<qint64>() != self.mTextSerial)
                 return;
             const QString text = decodeBase64Text(elementAt(content, 0));
             // The report holds the input the page was handed up to its counts, the selection that
             // goes with the text and the undo history: a page made again starts from them.
             if (self.takeInputReport(content, 2) && integerLike(content, 4) && integerLike(content, 5)) {
                 self.mBaseSelStart = integerAt(content, 4);
                 self.mBaseSelLength = integerAt(content, 5) - self.mBaseSelStart;
             }
             self.takeHistoryReport(elementAt(content, 6));
             const bool half = booleanAt(content, 7);
             const qint64 edits = integerLike(content, 8) ? integerAt(content, 8) : -1;
             if (text == self.mContent)
                 self.mContentEdits = edits;
             // Exact comparison: an edit that only changes letter case is an edit.
             if (text == self.mReportedContent && half == self.mHalfCharacter)
                 return;
             self.mReportedContent = text;
             self.mContent = text;
             self.mContentEdits = edits;
             self.mHalfCharacter = half;
             self.setLines(self.mContent);
             self.mIsDirty = false;
             self.mDirtyAtRead = false;
             emit self.Change();
         }},
        {QStringLiteral("focus"),
         [](Self& self, const Json::Value&) {
             self.hasFocus = true;
             self.QWidget::setFocus();
         }},
        {QStringLiteral("focusshift"),
         [](Self& self, const Json::Value& content) {
             if (isArray(content))
                 self.focusOnSearch = booleanAt(content, 0);
         }},
        {QStringLiteral("historystate"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content))
                 return;
             self.mCanUndo = booleanAt(content, 0);
             self.mCanRedo = booleanAt(content, 1);
         }},
        {QStringLiteral("selectionstate"),
         [](Self& self, const Json::Value& content) {
             if (self.isCheckingFold || !isArray(content))
                 return;
             const qint64 start = integerAt(content, 0);
             const qint64 length = integerAt(content, 1) - start;
             // A selection of the text last reported (none changed since), with the input it
             // follows from: a page made again places the caret there. One reported while an edit
             // is still to be reported belongs to that report.
             const Json::Value unreported = elementAt(content, 4);
             const Json::Value serial = elementAt(content, 5);
             if (unreported.is_boolean() && !unreported.get<bool>() && serial.is_number_integer() &&
                 serial.get<qint64>() == self.mTextSerial && self.TextTaken() && self.takeInputReport(content, 2)) {
                 self.mBaseSelStart = start;
                 self.mBaseSelLength = length;
             }
             if (start != self.mSelStart || length != self.mSelLength) {
                 self.mSelStart = start;
                 self.mSelLength = length;
                 emit self.SelChange();
             }
         }},
        {QStringLiteral("seltextchange"),
         [](Self& self, const Json::Value& content) {
             if (self.isCheckingFold || !isArray(content))
                 return;
             const QString text = decodeBase64Text(elementAt(content, 0));
             // Selected by the user, in the focused editor.
             const Json::Value byUser = elementAt(content, 1);
             if (byUser.is_boolean() && byUser.get<bool>())
                 self.offerSelection(text);
             if (text == self.mSelText)
                 return;
             self.mSelText = text;
             emit self.SelChange();
         }},
        {QStringLiteral("addbreakpoint"),
         [](Self& self, const Json::Value& content) {
             if (isArray(content))
                 self.setBreakpointEvent(integerAt(content, 0), true);
         }},
        {QStringLiteral("clearbreakpoint"),
         [](Self& self, const Json::Value& content) {
             if (isArray(content))
                 self.setBreakpointEvent(integerAt(content, 0), false);
         }},
        {QStringLiteral("changebreakpoint"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content))
                 return;
             const qint64 row = integerAt(content, 0);
             self.setBreakpointEvent(row, !self.IsBreakpoint(row));
         }},
        {QStringLiteral("scrollstate"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content, 2) || !content[0].is_number() || !content[1].is_number())
                 return;
             self.mScrollTop = content[0].get<double>();
             self.mScrollLeft = content[1].get<double>();
         }},
        {QStringLiteral("cursorpos"),
         [](Self& self, const Json::Value& content) {
             if (!isArray(content))
                 return;
             self.mCurrentLine = integerAt(content, 0);
             self.mCurrentColumn = integerAt(content, 1);
         }},
        {QStringLiteral("tabpress"),
         [](Self& self, const Json::Value&) {
             if (self.mMode == Modes::php || self.mMode == Modes::html)
                 self.Indent();
         }},
    };
    return handlers;
}

void TarveshSyntaxEditor::changeFoldEvent(const Json::Value& content) {
    if (!isArray(content, 2))
        return;
    const QString action = Json::ToText(content[0]);
    const std::optional<Json::Value> range = Json::Parse(Json::ToText(content[1]));
    if (!range || !range->is_object())
        return;
    const auto start = range->find("start");
    const auto end = range->find("end");
    if (start == range->end() || end == range->end() || !start->is_object() || !end->is_object() ||
        !start->contains("row") || !end->contains("row") || !(*start)["row"].is_number() ||
        !(*end)["row"].is_number())
        return;
    const qint64 startRow = (*start)["row"].get<qint64>();
    const qint64 endRow = (*end)["row"].get<qint64>();
    if (action.compare(QStringLiteral("add"), Qt::CaseInsensitive) == 0)
        emit FoldAdded(startRow, endRow);
    else
        emit FoldRemoved(startRow, endRow);
}

// A breakpoint the page set or cleared: recorded, then reported.
void TarveshSyntaxEditor::setBreakpointEvent(qint64 row, bool add) {
    if (add) {
        InternalAddBreakpoint(row);
        emit BreakpointAdded(row);
    } else {
        InternalRemoveBreakpoint(row);
        emit BreakpointRemoved(row);
    }
}

void TarveshSyntaxEditor::OnExecuteEvent(const QString& name, const Json::Value& content) {
    mUnanswered = false;
    if (const EventHandler handler = eventHandlers().value(name.toLower()))
        handler(*this, content);
}

void TarveshSyntaxEditor::OnFocusReceived() {
    const QScopedValueRollback untracked(mUntracked, true);
    ExecuteJS(QStringLiteral("window.editor.focus();"), false);
    hasFocus = true;
    emit TarveshWebUIControl::FocusReceived();
}

void TarveshSyntaxEditor::OnFocusLost() {
    hasFocus = false;
    // Keys released while the focus is elsewhere are not seen here.
    mKeysDown.Clear();
    emit TarveshWebUIControl::FocusLost();
}

void TarveshSyntaxEditor::dragTimer_Action() {
    const QScopedValueRollback untracked(mUntracked, true);
    const QWidget* top = window();
    const QPoint pointer = top->mapFromGlobal(QCursor::pos());
    const QRect bounds(mapTo(top, QPoint(0, 0)), size());
    const bool over = isVisible() && pointer.x() >= bounds.left() &&
                      pointer.x() <= bounds.left() + bounds.width() && pointer.y() >= bounds.top() &&
                      pointer.y() <= bounds.top() + bounds.height();
    if (!over && !loadingFile)
        ExecuteJS(QStringLiteral("hideDropZone();"), false);
}
