// CTest label: process
// A regular expression that backtracks without end ("(a+)+b" over a line of forty "a"), typed into
// the source editor's replace box, is stopped and refused in the box; the editor goes on taking
// keys and searches, and a save holds every word typed before it. The user's keys come through an
// X server of the test's own (xdotool), as in the box they are typed at a person's pace.
#include "../suite/editor/EditorPageReads.h"
#include "DocumentFixture.h"
#include "EventWait.h"
#include "OwnXServer.h"

#include <QTest>

namespace {

constexpr int kWaitMs = 30000;
const char* const kOnXVariable = "QUENDREL_RUNAWAY_SEARCH_RUN";

bool onX() {
    return OwnXServer::IsThisRun(kOnXVariable);
}

class RunawaySearch : public DocumentTest {
protected:
    void SetUp() override {
        if (!onX())
            GTEST_SKIP() << "runs on the X server that RunawaySearchOnX.OnAnXServerOfItsOwn starts";
        DocumentTest::SetUp();
    }

    static void user(const QStringList& steps) { OwnXServer::Hand(steps); }
};

} // namespace

TEST_F(RunawaySearch, AnExpressionThatRunsAwayIsStoppedAndTheWordsTypedBeforeItAreSaved) {
    const QByteArray start = "# Notes\n" + QByteArray(40, 'a') + "\nend\n";
    const QString path = file(QStringLiteral("runaway.md"), start);
    mSettings->setValue(QStringLiteral("defaultView"), QStringLiteral("1"));
    RecordingDocument* doc = open(path, true, Wait::Editor);
    doc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
    TarveshSyntaxEditor& editor = *doc->editor;
    ASSERT_TRUE(EventWait::Until([&] { return editor.isReady() && !editor.WaitingForText(); }, kWaitMs));
    editor.SetFocus();
    ASSERT_TRUE(EventWait::Until([&] { return read(editor, QStringLiteral("String(editor.isFocused())")) == "true"; },
                                 kWaitMs));
    const QString key = QStringLiteral("key"), type = QStringLiteral("type");
    const auto counter = [&] { return read(editor, QStringLiteral("editor.searchBox.searchCounter.textContent")); };
    const auto saved = [&] { return TestEnvironment::ReadFile(path); };

    // Words typed, unsaved; then the replace box, regular expressions on, and the expression typed
    // right after them.
    user({key, QStringLiteral("ctrl+End"), type, QStringLiteral("kept words")});
    user({key, QStringLiteral("ctrl+h")});
    ASSERT_TRUE(EventWait::Until(
        [&] {
            return read(editor, QStringLiteral("String(!!editor.searchBox && editor.searchBox.active && "
                                               "document.activeElement == editor.searchBox.searchInput)")) == "true";
        },
        kWaitMs));
    if (read(editor, QStringLiteral("String(editor.searchBox.regExpOption.checked)")) != "true")
        user({key, QStringLiteral("alt+r")});
    user({type, QStringLiteral("(a+)+b")});
    EXPECT_TRUE(EventWait::Until(
        [&] { return counter() == QStringLiteral("Search stopped: the expression takes too long on this text."); },
        kWaitMs))
        << "the box shows " << counter().toStdString();

    ASSERT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(saved(), start + "kept words");

    // The same expression, stepped through with Return and replaced with Alt+Return, changes
    // nothing; an ordinary one typed over it finds and replaces.
    user({key, QStringLiteral("Return"), key, QStringLiteral("Tab"), type, QStringLiteral("x")});
    user({key, QStringLiteral("alt+Return")});
    user({key, QStringLiteral("Tab"), key, QStringLiteral("ctrl+a"), type, QStringLiteral("kept (\\w+)")});
    EXPECT_TRUE(EventWait::Until([&] { return counter() == QStringLiteral("1 of 1"); }, kWaitMs))
        << "the box shows " << counter().toStdString();
    user({key, QStringLiteral("Tab"), key, QStringLiteral("ctrl+a"), type, QStringLiteral("all $1")});
    user({key, QStringLiteral("alt+Return")});
    // Keys typed in the editor after it reach the text in their order.
    user({key, QStringLiteral("Escape"), key, QStringLiteral("ctrl+End"), type, QStringLiteral(" and more")});
    EXPECT_TRUE(EventWait::Until(
        [&] { return read(editor, QStringLiteral("editor.getValue()")).endsWith(QStringLiteral("all words and more")); },
        kWaitMs))
        << read(editor, QStringLiteral("editor.getValue()")).toStdString();
    ASSERT_TRUE(doc->SaveChanges(false));
    EXPECT_EQ(saved(), start + "all words and more");
}

// Starts an X server of its own and runs the case above there, on the xcb platform.
TEST(RunawaySearchOnX, OnAnXServerOfItsOwn) {
    if (onX())
        GTEST_SKIP() << "this is the run on the X server";
    OwnXServer::RunCases(kOnXVariable, QStringLiteral("RunawaySearch.*"), 1);
}
