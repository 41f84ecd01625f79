// The editor on its real page. One page serves every test here, so the suite stays quick.
#include "EditorProbes.h"
#include "EventWait.h"
#include "platform/Json.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using Modes = TarveshSyntaxEditor::Modes;
using Themes = TarveshSyntaxEditor::Themes;

namespace {
constexpr int kLoadTimeoutMs = 120000;
const QString kCustomMode = QStringLiteral(
    "ace.define('ace/mode/host_mode', ['require', 'exports', 'module', 'ace/lib/oop', 'ace/mode/text'],"
    "function(require, exports) {var TextMode = require('ace/mode/text').Mode;"
    "var Mode = function() {};require('ace/lib/oop').inherits(Mode, TextMode);"
    "Mode.prototype.$id = 'ace/mode/host_mode';exports.Mode = Mode;});");
} // namespace

class SyntaxEditorPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        editor = std::make_unique<EditorProbe>();
        editor->resize(800, 500);
        // What an owner does before the page is ready: it fills caches and queues scripts.
        editor->setMode(Modes::markdown);
        editor->setTheme(Themes::chrome);
        editor->setTabSize(2);
        editor->setText("# Title\n\nFirst text");
        editor->ExecuteJS("window.queued = (window.queued || []).concat(['a:' + typeof window.editor]);",
                          false);
        editor->ExecuteJS(QStringList{"window.queued = window.queued.concat(", "['b']);"});
        editor->AddMode("host_mode", kCustomMode);
        QSignalSpy ready(editor.get(), &TarveshWebUIControl::UIReady);
        editor->Open();
        ASSERT_TRUE(ready.wait(kLoadTimeoutMs));
    }
    static void TearDownTestSuite() { editor.reset(); }

    void SetUp() override { ASSERT_TRUE(editor); }

    // Waits until the page has run everything sent so far.
    static void settle() { editor->eval("1"); }

    static std::unique_ptr<EditorProbe> editor;
};

std::unique_ptr<EditorProbe> SyntaxEditorPage::editor;

TEST_F(SyntaxEditorPage, ReadyAppliesTheCachesAndRunsTheQueueOnce) {
    EXPECT_EQ(editor->Text(), "# Title\n\nFirst text");
    EXPECT_EQ(editor->eval("JSON.stringify(window.queued)"), R"(["a:object","b"])");
    EXPECT_EQ(editor->eval("editor.session.getMode().$id"), "ace/mode/markdown");
    EXPECT_EQ(editor->eval("editor.renderer.$themeId"), "ace/theme/chrome");
    EXPECT_EQ(editor->eval("String(editor.session.getTabSize())"), "2");
    EXPECT_EQ(editor->eval("$('#loader').css('display')"), "none");
    // The set-up script ran to its end: the drop-zone script did not fail on its missing elements.
    EXPECT_EQ(editor->eval("typeof window.hideDropZone"), "function");
    editor->ExecuteJS("hideDropZone();", false);
    settle();
    EXPECT_TRUE(editor->errors().isEmpty()) << editor->errors().join("\n").toStdString();

    // A second ready changes nothing.
    editor->JavaScriptRequest("ready", {"true"});
    settle();
    EXPECT_EQ(editor->eval("JSON.stringify(window.queued)"), R"(["a:object","b"])");
}

TEST_F(SyntaxEditorPage, UndoNeverEmptiesTheFirstText) {
    EXPECT_FALSE(editor->IsDirty());
    editor->ExecuteJS("editor.undo();editor.undo();", false);
    EXPECT_EQ(editor->Text(), "# Title\n\nFirst text");
}

TEST_F(SyntaxEditorPage, TextsComeBackAsAssigned) {
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("single ' and double \" quotes"), {}},
        {QStringLiteral("back\\slash \\\\ \\n \\'"), {}},
        {QStringLiteral("\ttab\tstops\n\t\tindented"), {}},
        {QStringLiteral("line\nfeeds\nonly\n"), {}},
        {QStringLiteral("carriage\r\nreturns\r\n"), {}},
        // The editor keeps one line ending per document: that of the first break.
        {QStringLiteral("mixed\r\nlf\nand\rcr"), QStringLiteral("mixed\r\nlf\r\nand\r\ncr")},
        {QStringLiteral("mixed\nthe other\r\nway"), QStringLiteral("mixed\nthe other\nway")},
        {QStringLiteral("Gr\u00fc\u00dfe, \u65e5\u672c\u8a9e, \u0645\u0631\u062d\u0628\u0627"), {}},
        {QStringLiteral("emoji \U0001F600\U0001F468\u200D\U0001F469\u200D\U0001F467 done"), {}},
        {QStringLiteral("</script><script>alert(1)</script> ${x} `y`"), {}},
        {QStringLiteral("\u2028separators\u2029"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        editor->setText(c.text);
        const QString expected = c.expected.isNull() ? c.text : c.expected;
        EXPECT_EQ(editor->Text(), expected) << c.text.toStdString();
    }
    // An empty editor reads empty, not as the last cached text.
    editor->setText("something");
    editor->setText("");
    EXPECT_EQ(editor->Text(), "");
}

// A key that reaches the page between a new text and the host's selection adds to the text: the new
// text is not left selected for the key to replace.
TEST_F(SyntaxEditorPage, AKeyRightAfterANewTextAddsToIt) {
    editor->setText("first line\nsecond line");
    EXPECT_EQ(editor->eval("editor.getSelectedText();"), "");
    EXPECT_EQ(editor->eval("editor.onTextInput('x'); editor.getValue();"), "xfirst line\nsecond line");
}

// The editor puts an edit in its undo history in a timer after it. An undo or redo that comes
// first (a key pressed right after typing, on a busy machine) acts on that edit, not on the step
// before it. (The first call makes the new text a step of the history, as that timer would.)
TEST_F(SyntaxEditorPage, AnUndoRightAfterAnEditTakesBackThatEdit) {
    EXPECT_EQ(editor->eval("editor.setValue('base', 1); editor.session.$syncInformUndoManager();"
                           "editor.insert('x'); editor.undo(); editor.getValue();"),
              "base");
    // The new edit ends what could be redone, as any edit does.
    EXPECT_EQ(editor->eval("editor.insert('y'); editor.redo(); editor.getValue();"), "basey");
    EXPECT_EQ(editor->eval("editor.insert('z'); editor.undo(); editor.undo(); editor.getValue();"), "base");
}

TEST_F(SyntaxEditorPage, SelectionStartAndLength) {
    editor->setText("0123456789abcdef");
    editor->setSelStart(10);
    editor->setSelLength(5);
    EXPECT_EQ(editor->SelStart(), 10);
    EXPECT_EQ(editor->SelLength(), 5);
    EXPECT_EQ(editor->SelText(), "abcde");
    editor->setSelLength(0);
    EXPECT_EQ(editor->SelStart(), 10);
    EXPECT_EQ(editor->SelLength(), 0);
    EXPECT_EQ(editor->CurrentColumn(), 10);

    // Indexes count UTF-16 code units and the whole line break.
    editor->setText("\U0001F600x\r\nline two");
    editor->setSelStart(5);
    editor->setSelLength(4);
    EXPECT_EQ(editor->SelText(), "line");
    EXPECT_EQ(editor->CurrentLine(), 1);
    EXPECT_EQ(editor->CurrentColumn(), 0);

    // The page reports the selection on its own a tenth of a second after it moved.
    QSignalSpy selChange(editor.get(), &TarveshSyntaxEditor::SelChange);
    editor->ExecuteJS(
        "editor.selection.setSelectionRange({start: {row: 0, column: 0}, end: {row: 0, column: 2}});", false);
    ASSERT_TRUE(EventWait::Until([&] { return selChange.count() >= 2; }, 30000));
    editor->ExecuteJS("editor.insert('new ');", false);
    editor->setSelText("replaced");
    EXPECT_EQ(editor->Text(), "new replacedx\r\nline two");
    editor->InsertLines({"above 'one'", "above two"});
    EXPECT_EQ(editor->Text(), "above 'one'\r\nabove two\r\nnew replacedx\r\nline two");
    EXPECT_EQ(editor->GetLine(1), "above two");
}

TEST_F(SyntaxEditorPage, TypedEditsGiveOneChangeAboutASecondAfterTheLastKey) {
    editor->setText("start");
    editor->setSelStart(5);
    editor->setSelLength(0);
    editor->show();
    editor->activateWindow();
    editor->setFocus();
    editor->ExecuteJS("editor.focus();", false);
    settle();
    QWidget* input = editor->focusProxy() ? editor->focusProxy() : editor.get();
    ASSERT_TRUE(EventWait::Until([&] { return editor->eval("String(editor.isFocused())") == "true"; }, 30000));

    QSignalSpy change(editor.get(), &TarveshSyntaxEditor::Change);
    QElapsedTimer sinceLastKey;
    // Keys well inside the page's one-second quiet time of each other, even on a busy machine.
    for (const char* key : {"X", "y", "Z"}) {
        QTest::keyClicks(input, key);
        sinceLastKey.start();
        QTest::qWait(100);
    }
    ASSERT_TRUE(EventWait::Until([&] { return editor->eval("editor.getValue()") == "startXyZ"; }, 30000));
    // The page reports 1000 ms after the last edit, and only once for the burst.
    ASSERT_TRUE(change.wait(30000));
    EXPECT_GE(sinceLastKey.elapsed(), 900);
    QTest::qWait(1500);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(editor->GetLine(0), "startXyZ");
    EXPECT_TRUE(editor->IsDirty());

    // An assignment is not reported back as a change.
    editor->setText("assigned");
    QTest::qWait(1500);
    EXPECT_EQ(change.count(), 1);
}

TEST_F(SyntaxEditorPage, EveryEditReachesTheHost) {
    QSignalSpy change(editor.get(), &TarveshSyntaxEditor::Change);
    editor->setText("hello");
    // Letter case only.
    editor->ExecuteJS("editor.session.replace(new (ace.require('ace/range').Range)(0, 0, 0, 5), 'HELLO');",
                      false);
    ASSERT_TRUE(change.wait(30000));
    EXPECT_EQ(editor->GetLine(0), "HELLO");
    // A lone surrogate cannot stop the report: it arrives as U+FFFD.
    editor->ExecuteJS("editor.insert('a\\uD800b');", false);
    ASSERT_TRUE(change.wait(30000));
    EXPECT_EQ(editor->GetLine(0), QStringLiteral("HELLOa\uFFFDb"));
    EXPECT_TRUE(editor->errors().isEmpty()) << editor->errors().join("\n").toStdString();
}

// The report is Base64 of the UTF-8 text: every length (the last group of one, two or three
// bytes), characters of two, three and four bytes, the bytes a Latin-1 reading would take for
// characters, and a text long enough to cross any chunk the encoder may work in.
TEST_F(SyntaxEditorPage, ReportedTextsArriveExactlyWhateverTheirLengthAndCharacters) {
    QString mixed;
    for (int i = 0; mixed.size() < 70001; ++i)
        mixed += QStringLiteral("line %1 \u00e9\u20ac\U0001F600 \u0080\u00ff end\n").arg(i);
    mixed.truncate(70001);
    if (mixed.back().isHighSurrogate())
        mixed.chop(1);
    // Texts of a megabyte and more, one all ASCII (every character JSON writes specially among
    // them), one not: each goes to the host in one report.
    const QString ascii = QStringLiteral("line \"quoted\" \\ back\tslash \u0001\u007f </script> {[1]}\n").repeated(40000);
    const QString large = mixed.repeated(15);
    const QStringList texts{QString(),
                            QStringLiteral("a"),
                            QStringLiteral("ab"),
                            QStringLiteral("abc"),
                            QStringLiteral("\u00e9"),
                            QStringLiteral("\u20ac\U0001F600"),
                            QStringLiteral("\u0080\u0081\u009f\u00a0\u00ff"),
                            mixed,
                            ascii,
                            large};
    QSignalSpy change(editor.get(), &TarveshSyntaxEditor::Change);
    for (const QString& text : texts) {
        editor->setText(QStringLiteral("before"));
        settle();
        change.clear();
        editor->ExecuteJS(QStringLiteral("editor.setValue(") + Json::Quote(text) + QStringLiteral(", -1);"), false);
        ASSERT_TRUE(change.wait(30000)) << text.size();
        EXPECT_EQ(editor->ReportedText(), text) << text.size();
    }
    EXPECT_TRUE(editor->errors().isEmpty()) << editor->errors().join("\n").toStdString();
}

TEST_F(SyntaxEditorPage, CustomModeAddedBeforeReadyCanBeSelected) {
    editor->setMode(Modes::Custom);
    editor->setModeName("host_mode");
    EXPECT_EQ(editor->eval("editor.session.getMode().$id"), "ace/mode/host_mode");
}

TEST_F(SyntaxEditorPage, EveryModeAndThemeLoads) {
    editor->messages.clear();
    editor->consoleErrors.clear();
    editor->setText("# Heading\n\nsome `code` and \"text\" 'here' <b>1</b> 2.5\n");
    for (int value = 0; value < 143; ++value) {
        const auto mode = static_cast<Modes>(value);
        const QString path = "ace/mode/" + TarveshSyntaxEditor::ModeToString(mode);
        const qsizetype errorsBefore = editor->errors().size();
        editor->setMode(mode);
        // Modes the page does not carry load from the library's folder when first set.
        EXPECT_TRUE(EventWait::Until(
            [&] { return editor->eval("editor.session.getMode().$id") == path; }, 30000))
            << path.toStdString();
        EXPECT_EQ(editor->eval(
                      "String((function(m) {return !!m.Mode && editor.session.getMode() instanceof m.Mode;})"
                      "(ace.require('" +
                      path + "')))"),
                  "true")
            << path.toStdString();
        EXPECT_EQ(editor->errors().size(), errorsBefore) << path.toStdString();
        // A mode with a language worker: wait for the worker's first message before moving on.
        if (editor->eval("String(!!editor.session.$worker)") == "true") {
            editor->eval("window.workerSpoke = false;"
                         "(function(client) {var forward = client.$worker.onmessage;"
                         "client.$worker.onmessage = function(e) {window.workerSpoke = true;forward(e);};"
                         "})(editor.session.$worker);");
            EXPECT_TRUE(
                EventWait::Until([&] { return editor->eval("String(window.workerSpoke)") == "true"; }, 30000))
                << path.toStdString();
        }
    }
    for (int value = 0; value < 34; ++value) {
        const auto theme = static_cast<Themes>(value);
        editor->setTheme(theme);
        const QString name = TarveshSyntaxEditor::ThemeToString(theme);
        EXPECT_TRUE(EventWait::Until(
            [&] { return editor->eval("editor.renderer.$themeId") == "ace/theme/" + name; }, 30000))
            << name.toStdString();
        EXPECT_EQ(editor->eval("editor.renderer.$themeId + ' ' + !!editor.renderer.theme.cssClass"),
                  "ace/theme/" + name + " true");
    }
    // The language worker of a mode reports on the text.
    editor->setMode(Modes::javascript);
    editor->setText("var a = ;");
    ASSERT_TRUE(EventWait::Until(
        [&] { return editor->eval("String(editor.session.getAnnotations().length)") != "0"; }, 30000));
    EXPECT_TRUE(editor->errors().isEmpty()) << editor->errors().join("\n").toStdString();
    editor->setMode(Modes::markdown);
    editor->setTheme(Themes::chrome);
}

TEST_F(SyntaxEditorPage, CorvelModeColoursAndFolds) {
    editor->setMode(Modes::corvel);
    editor->setText("Dim s As String\nfor i = 0 to 1\n  x = \"a\"\"b\" ' note\nnext\n#If\n");
    const QString tokens = editor->eval("JSON.stringify(editor.session.getTokens(0).map(function(t) {"
                                        "return t.type + '=' + t.value; }))");
    EXPECT_EQ(
        tokens,
        R"(["keyword.control.corvel=Dim","text= ","identifier=s","text= ","keyword.operator.corvel=As",)"
        R"("text= ","storage.type.corvel=String"])");
    const QString line2 =
        editor->eval("JSON.stringify(editor.session.getTokens(2).map(function(t) {return t.type;}))");
    EXPECT_TRUE(line2.contains("constant.character.escape.apostrophe.corvel")) << line2.toStdString();
    EXPECT_TRUE(line2.contains("comment.line.apostrophe.corvel")) << line2.toStdString();
    EXPECT_EQ(editor->eval("JSON.stringify(editor.session.getFoldWidgetRange(1))"),
              R"({"start":{"row":1,"column":14},"end":{"row":3,"column":0}})");
    editor->setMode(Modes::markdown);
}

TEST_F(SyntaxEditorPage, ModeAndThemeNamesReachThePageAsText) {
    const QString name = QStringLiteral("x');document.title='1337';//");
    editor->eval("document.title = 'kept'; ''");
    editor->AddMode(name, kCustomMode);
    editor->AddTheme(name, QStringLiteral("window.themeScriptRan = true;"));
    editor->setMode(Modes::Custom);
    editor->setModeName(name);
    editor->setTheme(Themes::Custom);
    editor->setThemeName(name);
    settle();
    EXPECT_EQ(editor->eval("document.title"), QStringLiteral("kept"));
    editor->setMode(Modes::markdown);
    editor->setTheme(Themes::chrome);
    settle();
}

TEST_F(SyntaxEditorPage, TextTellsThePagesAnswerFromTheCache) {
    editor->setText("answered by the page");
    settle();
    bool fresh = false;
    EXPECT_EQ(editor->Text(fresh), QStringLiteral("answered by the page"));
    EXPECT_TRUE(fresh);
    // A page busy for longer than the host waits: the text given is the cache. It is the page's
    // text while the page has told of every edit; after one it has not reported, it says it is not.
    editor->setReadTimeoutMs(2000);
    editor->Host()->ExecuteJavaScript("(function() {var end = Date.now() + 8000; while (Date.now() < end) {}})()");
    EXPECT_EQ(editor->Text(fresh), QStringLiteral("answered by the page"));
    EXPECT_TRUE(fresh);
    settle();
    editor->Host()->ExecuteJavaScript(
        "(function() {editor.insert('new, '); var end = Date.now() + 8000; while (Date.now() < end) {}})()");
    EXPECT_EQ(editor->Text(fresh), QStringLiteral("answered by the page"));
    EXPECT_FALSE(fresh);
    editor->setReadTimeoutMs(TarveshSyntaxEditor::DefaultReadTimeoutMs);
    settle();
    EXPECT_EQ(editor->Text(fresh), QStringLiteral("new, answered by the page"));
    EXPECT_TRUE(fresh);
}

// Live completion offers the document's words: all of them in a document of ordinary length, the
// ones around the cursor in a long one (reading the whole of a long text at every key held typing up).
TEST_F(SyntaxEditorPage, LiveCompletionOffersTheWordsAroundTheCursor) {
    const char* offered =
        "(function() { var found = null;"
        " ace.require('ace/ext/language_tools').textCompleter.getCompletions(editor, editor.session,"
        "  {row: 0, column: 0}, '', function(error, list) { found = list.map(function(w) { return w.value; }); });"
        " return JSON.stringify(['nearword', 'farword'].map(function(w) { return found.indexOf(w) >= 0; })); })()";
    struct Case {
        int filler;
        const char* expected;
    } cases[] = {{100, "[true,true]"}, {3000, "[true,true]"}, {20000, "[true,false]"}};
    for (const Case& c : cases) {
        editor->eval(QStringLiteral("editor.setValue(['start', 'nearword'].concat(Array(%1).fill('plain line'),"
                                    " ['farword']).join('\\n'), -1); ''")
                         .arg(c.filler));
        EXPECT_EQ(editor->eval(offered), c.expected) << c.filler;
    }
}
