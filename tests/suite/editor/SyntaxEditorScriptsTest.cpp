// The editor's caches, scripts and packet handling, on an editor whose page is never loaded.
#include "EditorProbes.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <gtest/gtest.h>

using Modes = TarveshSyntaxEditor::Modes;
using Themes = TarveshSyntaxEditor::Themes;

namespace {
// Text travels in page reports as Base64 of its UTF-8 bytes, so the tests must pack it the same
// way before handing it to OnExecuteEvent. The Base64 alphabet is plain ASCII, so reading it back
// as Latin-1 loses nothing.
QString base64(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}
// Builds the argument list of one page event. The order of the values matters, since the handler
// tells them apart by position: {text, 1} is a text report followed by the number of the host text
// it builds on.
Json::Value packet(std::initializer_list<Json::Value> values) {
    return Json::Value(values);
}
} // namespace

TEST(SyntaxEditorScripts, SettingsKeepTheirFieldsAndSendOneScriptEach) {
    EditorProbe editor;
    EXPECT_EQ(editor.FontFamily(), "Monospace");
    EXPECT_EQ(editor.FontSize(), 12);
    EXPECT_EQ(editor.TabSize(), 4);
    EXPECT_TRUE(editor.ShowGutter());
    EXPECT_FALSE(editor.ShowPrintMargin());

    // Each case pairs one assignment with the exact script it must send. The lambdas hold the
    // shared editor by reference and run only in the loop below, so building the table sends
    // nothing.
    struct Case {
        std::function<void()> assign;
        QString script;
    };
    const Case cases[] = {
        {[&] { editor.setAutocomplete(false); },
         "window.editor.setOptions({enableBasicAutocompletion:false,enableLiveAutocompletion:false});"},
        {[&] { editor.setAutoMatching(false); }, "window.editor.setOptions({behavioursEnabled:false});"},
        {[&] { editor.setDisplayIndentGuides(false); }, "window.editor.setDisplayIndentGuides(false);"},
        {[&] { editor.setFadeFoldWidgets(true); }, "window.editor.setFadeFoldWidgets(true);"},
        {[&] { editor.setFileDropAllowed(true); }, "window.allowFileDrop = true;"},
        {[&] { editor.setFileDropCaption("Drop 'here'"); }, "window.fdCaption = \"Drop 'here'\";"},
        {[&] { editor.setFileDropCaptionWorking("Wait"); }, "window.fdWorking = \"Wait\";"},
        {[&] { editor.setFontFamily("Courier New"); }, R"(editor.setOptions({"fontFamily":"Courier New"});)"},
        {[&] { editor.setFontSize(14); }, "editor.setFontSize(14);"},
        {[&] { editor.setPrintMarginColumn(-3); }, "editor.setPrintMarginColumn(-3);"},
        {[&] { editor.setShowFoldWidgets(false); }, "editor.setShowFoldWidgets(false);"},
        {[&] { editor.setShowGutter(false); }, "window.editor.renderer.setShowGutter(false);"},
        {[&] { editor.setShowInvisibles(true); }, "editor.setShowInvisibles(true);"},
        {[&] { editor.setShowPrintMargin(true); }, "editor.setShowPrintMargin(true);"},
        {[&] { editor.setTabSize(2); }, "window.editor.getSession().setTabSize(2);"},
        {[&] { editor.setUseSoftTabs(false); }, "window.editor.getSession().setUseSoftTabs(false);"},
        {[&] { editor.setMode(Modes::markdown); },
         "window.editor.getSession().setMode('ace/mode/markdown');"},
        {[&] { editor.setMode(Modes::apache_conf); },
         "window.editor.getSession().setMode('ace/mode/apache_conf');"},
        {[&] { editor.setMode(Modes::plain_text); },
         "window.editor.getSession().setMode('ace/mode/plain_text');"},
        {[&] { editor.setTheme(Themes::tomorrow_night_eighties); },
         "window.editor.setTheme('ace/theme/tomorrow_night_eighties');"},
        {[&] { editor.setTheme(Themes::chrome); }, "window.editor.setTheme('ace/theme/chrome');"},
    };
    for (const Case& c : cases) {
        // Emptying the record first makes the comparison cover this assignment alone. Comparing
        // whole lists also fails a setter that sends nothing or sends a second script.
        editor.scripts.clear();
        c.assign();
        EXPECT_EQ(editor.scripts, QStringList{c.script});
    }
    EXPECT_EQ(editor.FontFamily(), "Courier New");
    EXPECT_EQ(editor.FontSize(), 14);
    // The last case of each kind wins: the table sets markdown, apache_conf and plain_text in
    // turn, then ends on the chrome theme. The set-up check further down builds on these
    // leftovers, so reordering the table changes what it must expect.
    EXPECT_EQ(editor.Mode(), Modes::plain_text);
    EXPECT_EQ(editor.Theme(), Themes::chrome);

    // Assigning the same value again sends again.
    editor.scripts.clear();
    // The table has already turned the gutter off, so both calls assign the value the field holds.
    // Two scripts show that the setter does not compare before it sends.
    editor.setShowGutter(false);
    editor.setShowGutter(false);
    EXPECT_EQ(editor.scripts.size(), 2);

    // Read-only state and wrapping reach the page only once it is ready (set-up and ready).
    editor.scripts.clear();
    editor.setEnabled(false);
    editor.setWordWrap(true);
    EXPECT_TRUE(editor.scripts.isEmpty());
    EXPECT_FALSE(editor.Enabled());
    EXPECT_TRUE(editor.isEnabled()); // the web view itself stays enabled
    // The page starts its editor with the settings kept meanwhile, passed as data.
    const QString setup = editor.SetupJavascriptFramework();
    ASSERT_TRUE(setup.startsWith("startEditor(") && setup.endsWith(");")) << setup.toStdString();
    // Cuts the argument out of the call: "startEditor(" has 12 characters and ");" has 2, hence 14
    // off the length. For "startEditor({});", 16 characters long, this is mid(12, 2), which gives
    // "{}". The assertion before it makes sure both ends are there to cut.
    const std::optional<Json::Value> settings = Json::Parse(setup.mid(12, setup.size() - 14));
    ASSERT_TRUE(settings && settings->is_object());
    // The whole object is compared, so a setting added to the start-up data has to be added here
    // too. Font size 14 turns into the text "14pt", and wordWrap comes from the call just above.
    // The disabled state set beside it has no entry in this object.
    EXPECT_EQ(*settings, Json::Value::parse(R"({"theme":"chrome","mode":"plain_text","wordWrap":true,"tabSize":2,)"
                                            R"("softTabs":false,"indentGuides":false,"options":{)"
                                            R"("enableBasicAutocompletion":false,"enableLiveAutocompletion":false,)"
                                            R"("behavioursEnabled":false,"fontFamily":"Courier New","fontSize":"14pt"}})"));
}

TEST(SyntaxEditorScripts, ModeAndThemeNames) {
    EXPECT_EQ(TarveshSyntaxEditor::ModeToString(Modes::abap), "abap");
    EXPECT_EQ(TarveshSyntaxEditor::ModeToString(Modes::markdown), "markdown");
    // Pins the number behind a mode as well as its name. A mode inserted ahead of markdown would
    // shift it, and with it the meaning of any number cast to Modes, as the page tests do when
    // they walk the modes by value.
    EXPECT_EQ(static_cast<int>(Modes::markdown), 77);
    EXPECT_EQ(TarveshSyntaxEditor::ModeToString(Modes::corvel), "corvel");
    EXPECT_EQ(TarveshSyntaxEditor::ModeToString(Modes::yaml), "yaml");
    // Custom has no name of its own; the name comes from setModeName or setThemeName instead.
    EXPECT_EQ(TarveshSyntaxEditor::ModeToString(Modes::Custom), "");
    EXPECT_EQ(TarveshSyntaxEditor::ThemeToString(Themes::xcode), "xcode");
    EXPECT_EQ(TarveshSyntaxEditor::ThemeToString(Themes::Custom), "");
    // A number outside the enumeration gives an empty name, just as Custom does.
    EXPECT_EQ(TarveshSyntaxEditor::ThemeToString(static_cast<Themes>(-1)), "");
}

TEST(SyntaxEditorScripts, CustomModesAndThemes) {
    EditorProbe editor;
    editor.AddMode("", "x;");
    // An entry with an empty script does not take the name. If it did, the later AddMode for foo
    // would be turned away as a duplicate, the way "other();" is below.
    editor.AddMode("foo", "");
    editor.AddTheme("night", "defineNight();");
    EXPECT_TRUE(editor.scripts.isEmpty()); // stored only while the page is not ready

    editor.setIsReady(true);
    editor.scripts.clear();
    // The name is kept although nothing is sent. The AddMode call below relies on that: it finds
    // foo already chosen.
    editor.setModeName("foo"); // mode is not Custom: nothing
    EXPECT_TRUE(editor.scripts.isEmpty());
    editor.setMode(Modes::Custom);
    editor.scripts.clear();
    // On a ready page a new mode is defined at once. As foo is also the selected custom name, a
    // second script repeats the definition and switches to it, so a name may be chosen before its
    // script arrives.
    editor.AddMode("foo", "defineFoo();");
    EXPECT_EQ(
        editor.scripts,
        (QStringList{"defineFoo();", "defineFoo();window.editor.getSession().setMode(\"ace/mode/foo\");"}));
    editor.scripts.clear();
    // The first script given for a name stays. The set-up script at the end still carries
    // defineFoo(), not other().
    editor.AddMode("foo", "other();");
    EXPECT_TRUE(editor.scripts.isEmpty());

    editor.setTheme(Themes::Custom);
    editor.scripts.clear();
    editor.setThemeName("night");
    // Only the selection is sent, without defineNight(). Custom names go out as double-quoted JSON
    // strings, while the built-in names are placed between single quotes.
    EXPECT_EQ(editor.scripts, QStringList{"window.editor.setTheme(\"ace/theme/night\");"});

    // Scripts added before the page was ready run at set-up, so selecting them works.
    const QString setup = editor.SetupJavascriptFramework();
    // Mode scripts come before theme scripts, both after the editor has been started. foo is here
    // too, although it was added once the page was ready.
    EXPECT_TRUE(setup.endsWith("defineFoo();defineNight();"));
}

TEST(SyntaxEditorScripts, TextAndSelectionBeforeThePageIsReady) {
    EditorProbe editor;
    editor.setText("a\r\nb");
    editor.setSelStart(3);
    editor.setSelLength(1);
    editor.setSelText("x");
    editor.InsertText("y");
    editor.InsertLines({"z"});
    EXPECT_TRUE(editor.scripts.isEmpty()); // nothing is sent or queued
    EXPECT_EQ(editor.Text(), "a\r\nb");    // no page to ask: the cache
    // Unlike the text, a selection is not remembered for later: the 3 and 1 assigned above read
    // back as 0.
    EXPECT_EQ(editor.SelStart(), 0);
    EXPECT_EQ(editor.SelLength(), 0);
    EXPECT_EQ(editor.SelText(), "");
    EXPECT_EQ(editor.CurrentLine(), 0);
    EXPECT_FALSE(editor.IsDirty());
}

TEST(SyntaxEditorScripts, ScriptsOfTextAndSelectionOnAReadyPage) {
    EditorProbe editor;
    // The flag is set by hand and no page exists, so scripts are only recorded and nothing answers
    // them.
    editor.setIsReady(true);
    editor.setText("it's \"q\"\n\\");
    editor.setSelLength(5);
    editor.InsertLines({});
    editor.InsertLines({"a'", "b"});
    // Four calls but three scripts, because inserting an empty list sends nothing. This has to be
    // an ASSERT, since the checks below index into the list.
    ASSERT_EQ(editor.scripts.size(), 3);
    // Order matters in this script. settingValue is raised around setValue to mark the change as
    // the host's own. Ace notes an edit in its history from a timer, so $syncInformUndoManager
    // runs before the reset; otherwise the new text would enter the fresh history afterwards and
    // an undo could remove it. Only then does textTaken report number 1, the first text given,
    // back to the host.
    EXPECT_EQ(
        editor.scripts[0],
        R"(window.settingValue = true;window.editor.setValue("it's \"q\"\n\\", -1);window.settingValue = false;)"
        R"(var session = window.editor.getSession();)"
        R"(if (session.$syncInformUndoManager) {session.$syncInformUndoManager();}session.getUndoManager().reset();)"
        R"(window.editor.setReadOnly(false);window.hostTextSerial = 1;)"
        R"(triggerServerEvent('textTaken', [1].concat(window.hostInputSeen ? hostInputSeen() : []));)");
    // No selection has been reported, so the start is 0 and the end is 0 + 5 = 5. The page turns
    // both indexes into rows and columns, as it holds the document.
    EXPECT_EQ(editor.scripts[1],
              "var rangeStart = window.editor.getSession().getDocument().indexToPosition(0);"
              "var rangeEnd = window.editor.getSession().getDocument().indexToPosition(5);"
              "window.editor.getSelection().setSelectionRange({start: {row: rangeStart.row,column: "
              "rangeStart.column},end: {row: rangeEnd.row,column: rangeEnd.column}});");
    // The lines go in above the row where the selection starts, and travel as a JSON array so that
    // the quote in a' cannot end the string.
    EXPECT_EQ(editor.scripts[2],
              "var selRange = window.editor.getSelectionRange();var currRow = selRange.start.row;"
              "window.editor.getSession().getDocument().insertLines(currRow, [\"a'\",\"b\"]);");

    // A text with a place to keep puts the selection back before the page confirms the text, in
    // the same script: no key can land between the two.
    editor.scripts.clear();
    editor.setText("x", 1, 0);
    ASSERT_EQ(editor.scripts.size(), 1);
    const QString script = editor.scripts[0];
    // indexOf gives -1 for a missing part, so a script without setSelectionRange fails here and
    // one without textTaken fails the next check.
    EXPECT_LT(script.indexOf("setValue("), script.indexOf("setSelectionRange("));
    EXPECT_LT(script.indexOf("setSelectionRange("), script.indexOf("textTaken"));
    // Only the first text starts the undo history afresh, inside its own script: a key held until
    // the page took that text is typed after the reset, so it can be undone.
    EXPECT_FALSE(script.contains("getUndoManager().reset()"));
}

// An edit is known at the keystroke; the page confirms each text the host gives it by number, and a
// text report of a text the host has replaced since is not the document's.
TEST(SyntaxEditorScripts, EditsAreKnownAtOnceAndReportsOfReplacedTextsAreDropped) {
    EditorProbe editor;
    editor.setIsReady(true);
    QSignalSpy edited(&editor, &TarveshSyntaxEditor::Edited);
    QSignalSpy change(&editor, &TarveshSyntaxEditor::Change);
    editor.OnExecuteEvent("isDirty", packet({true}));
    EXPECT_EQ(edited.count(), 1);
    // Only a true value counts as an edit; a false one raises nothing.
    editor.OnExecuteEvent("isDirty", packet({false}));
    EXPECT_EQ(edited.count(), 1);

    editor.setText("loaded");
    EXPECT_FALSE(editor.TextTaken());
    // This is the first text the host gives, so it has number 1. A confirmation of 0 speaks of the
    // state before it and leaves the text unconfirmed.
    editor.OnExecuteEvent("textTaken", packet({0}));
    EXPECT_FALSE(editor.TextTaken());
    // Typed into the page before the text arrived, reported after the host sent it: dropped.
    editor.OnExecuteEvent("change", packet({Json::Std(base64("EDIT")), 0}));
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(editor.ReportedText(), "loaded");
    editor.OnExecuteEvent("textTaken", packet({1}));
    EXPECT_TRUE(editor.TextTaken());
    // The report names text 1, the latest one given, so it replaces the cached text and raises
    // Change.
    editor.OnExecuteEvent("change", packet({Json::Std(base64("loaded, then typed")), 1}));
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(editor.ReportedText(), "loaded, then typed");
}

TEST(SyntaxEditorScripts, PacketsUpdateTheCachesAndRaiseEvents) {
    EditorProbe editor;
    QSignalSpy change(&editor, &TarveshSyntaxEditor::Change);
    QSignalSpy selChange(&editor, &TarveshSyntaxEditor::SelChange);

    // Text reports compare exactly: a case-only edit is an edit.
    editor.OnExecuteEvent("change", packet({Json::Std(base64("Hello\r\nWorld"))}));
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(editor.GetLine(1), "World");
    EXPECT_EQ(editor.GetLine(2), "");
    EXPECT_EQ(editor.GetLine(-1), "");
    editor.OnExecuteEvent("CHANGE", packet({Json::Std(base64("Hello\r\nWorld"))}));
    EXPECT_EQ(change.count(), 1);
    editor.OnExecuteEvent("change", packet({Json::Std(base64("hello\r\nworld"))}));
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(editor.Text(), "hello\r\nworld");
    // An empty report is a real text, not a missing one: it empties the cache and counts as a
    // change.
    editor.OnExecuteEvent("change", packet({Json::Std(base64(""))}));
    EXPECT_EQ(change.count(), 3);
    EXPECT_EQ(editor.Text(), "");
    editor.OnExecuteEvent("change", Json::Value("not an array"));
    EXPECT_EQ(change.count(), 3);

    // SelChange is raised when the pair differs from the last one. The same 10 and 15 again leave
    // the count at 1, and changing just one number to 16 brings it to 2.
    editor.OnExecuteEvent("selectionstate", packet({10, 15}));
    EXPECT_EQ(selChange.count(), 1);
    editor.OnExecuteEvent("selectionstate", packet({10, 15}));
    EXPECT_EQ(selChange.count(), 1);
    editor.OnExecuteEvent("selectionstate", packet({10, 16}));
    EXPECT_EQ(selChange.count(), 2);
    editor.OnExecuteEvent("seltextchange", packet({Json::Std(base64("Abc"))}));
    editor.OnExecuteEvent("seltextchange", packet({Json::Std(base64("abc"))}));
    // Two from the positions and two from the texts: "Abc" and "abc" differ in letter case alone
    // and still count as separate selections.
    EXPECT_EQ(selChange.count(), 4);
    editor.OnExecuteEvent("seltextchange", packet({Json::Std(base64("abc"))}));
    EXPECT_EQ(selChange.count(), 4);

    QSignalSpy foldAdded(&editor, &TarveshSyntaxEditor::FoldAdded);
    QSignalSpy foldRemoved(&editor, &TarveshSyntaxEditor::FoldRemoved);
    // The range is JSON text inside a string, so the handler has to parse it a second time. Of the
    // four packets below, "ADD" and "remove" raise one event each. The broken text and the range
    // without a start row are dropped, not read as row 0.
    const Json::Value range = R"({"start":{"row":3,"column":1},"end":{"row":7,"column":0}})";
    editor.OnExecuteEvent("changeFold", packet({"ADD", range}));
    editor.OnExecuteEvent("changeFold", packet({"remove", range}));
    editor.OnExecuteEvent("changeFold", packet({"add", "{not json"}));
    editor.OnExecuteEvent("changeFold", packet({"add", R"({"start":{"column":1},"end":{"row":2}})"}));
    ASSERT_EQ(foldAdded.count(), 1);
    // The signal carries just the first and last row, 3 and 7; the columns are left out.
    EXPECT_EQ(foldAdded.first(), (QVariantList{qint64(3), qint64(7)}));
    EXPECT_EQ(foldRemoved.count(), 1);

    QSignalSpy added(&editor, &TarveshSyntaxEditor::BreakpointAdded);
    QSignalSpy removed(&editor, &TarveshSyntaxEditor::BreakpointRemoved);
    editor.OnExecuteEvent("addBreakpoint", packet({4}));
    editor.OnExecuteEvent("addBreakpoint", packet({4}));
    // Adding a breakpoint that is already there still raises the event.
    EXPECT_EQ(added.count(), 2);
    EXPECT_TRUE(editor.IsBreakpoint(4));
    editor.OnExecuteEvent("changeBreakpoint", packet({4}));
    EXPECT_FALSE(editor.IsBreakpoint(4));
    EXPECT_EQ(removed.count(), 1);
    editor.OnExecuteEvent("changeBreakpoint", packet({"5"})); // odd content is taken, not fatal
    EXPECT_TRUE(editor.IsBreakpoint(5));

    editor.OnExecuteEvent("forCopy", packet({"one\ntwo\r\nthree"}));
    // Windows line breaks become single line feeds on the way to the clipboard. The test replaces
    // whatever the application's clipboard held.
    EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\nthree");

    // tabPress indents only in the html and php modes.
    editor.setIsReady(true);
    editor.setMode(Modes::markdown);
    editor.scripts.clear();
    editor.OnExecuteEvent("tabPress", Json::Value::array());
    EXPECT_TRUE(editor.scripts.isEmpty());
    editor.setMode(Modes::html);
    // setMode has just sent a script of its own, which must go before the list is compared with
    // the indent script alone.
    editor.scripts.clear();
    editor.OnExecuteEvent("tabPress", Json::Value::array());
    EXPECT_EQ(editor.scripts, QStringList{"window.editor.indent();"});

    // A file drop with one element does nothing; with two it is reported.
    QSignalSpy dropped(&editor, qOverload<const QString&, const QString&>(&TarveshSyntaxEditor::FileDropped));
    editor.OnExecuteEvent("fileDrop", packet({"a.md"}));
    editor.OnExecuteEvent("fileDrop", packet({"a.md", "# A"}));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.first(), (QVariantList{"a.md", "# A"}));
    // Nothing is checked after this call; it only has to return, as an exception would fail the
    // test.
    editor.OnExecuteEvent("unknown", packet({1}));
}
