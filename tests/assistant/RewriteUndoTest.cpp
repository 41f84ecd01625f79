// The assistant's rewrite of a document is one step of the document's undo history, whatever views
// were open when it came: a document shown rendered, as the program shows it first, whose source
// (and with it the editor's page) is opened only afterwards, gives the text from before the
// rewrite back whole at Ctrl+Z or Edit > Undo, line endings included, and the rewrite again at the
// redo; two rewrites are two steps.
#include "AgentStandIn.h"
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include "application/App.h"
#include "assistant/windowAgent.h"
#include "controls/ColoredButton.h"
#include "controls/ColoredSegmentButton.h"
#include "document/MarkdownFile.h"
#include "document/MarkdownViewer.h"
#include "menus/MainMenuBar.h"
#include "menus/SharedMenuBar.h"
#include "platform/ScriptedDialogService.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "suite/editor/TarveshSyntaxEditor.h"
#include "suite/web/WebPageHost.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

constexpr int kReady = 60000;
// The file's own line endings are LF; the assistant's replies come with CR LF.
const QString kOriginal = QStringLiteral("# Notes\n\nFirst line.\nSecond line.\n");

QWidget* inputTarget(TarveshSyntaxEditor* editor) {
    return editor->focusProxy() ? editor->focusProxy() : editor;
}

class RewriteUndoTest : public AgentStandInTest {
protected:
    void TearDown() override {
        delete mAgent.data();
        delete mWindow.data();
        AgentStandInTest::TearDown();
    }

    // A main window with the program's menu bar, showing the document as the program shows one:
    // rendered, its editor's page made only once the source shows.
    MarkdownFile* openRendered(const QString& name, const QByteArray& bytes = kOriginal.toUtf8()) {
        const QString path = QDir(mRoot).filePath(name);
        TestEnvironment::WriteFile(path, bytes);
        mWindow = new QMainWindow;
        mWindow->setMenuBar(new MainMenuBar(mWindow, &mMenus));
        auto* doc = new MarkdownFile(
            std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native), true);
        doc->viewer->setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        doc->editor->setPageDeferred(true);
        mWindow->setCentralWidget(doc);
        mWindow->resize(900, 650);
        Openable::OpenTree(doc);
        mWindow->show();
        EXPECT_TRUE(EventWait::Until([doc] { return doc->viewer->isLoaded(); }, kReady));
        return doc;
    }

    // The user goes back to the main window and into the rendered view.
    void backToRendered(MarkdownFile* doc) {
        mWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mWindow));
        doc->viewer->setFocus();
    }

    // The user clicks the view selector's Source segment (or the one that shows both views side by
    // side), then the source.
    void showSource(MarkdownFile* doc, int segment = 1) {
        mWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mWindow));
        ColoredSegmentButton* selector = doc->viewSegment;
        const int width = selector->width() / (selector->LastIndex() + 1);
        QTest::mouseClick(selector, Qt::LeftButton, {},
                          QPoint(segment * width + width / 2, selector->height() / 2));
        EXPECT_TRUE(EventWait::Until(
            [doc] { return doc->editor->isReady() && !doc->editor->WaitingForText(); }, kReady));
        doc->editor->SetFocus();
        EXPECT_TRUE(EventWait::Until(
            [doc] {
                return doc->editor->Host()->EvaluateText(QStringLiteral("String(editor.isFocused())")) ==
                       "true";
            },
            kReady));
    }

    // Asks the assistant for a rewrite whose reply is that text; waits until the document has it.
    void rewrite(MarkdownFile* doc, const QString& text) {
        if (!mAgent) {
            mAgent = new windowAgent(doc);
            mAgent->show();
            ASSERT_TRUE(EventWait::Until([this] { return mAgent->cButtonSend()->isEnabled(); }, kReady));
        }
        mServer.Enqueue(LocalHttpServer::Reply::Json(chatReply(
            QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n") + text + QStringLiteral("\n```"))));
        mAgent->prompt()->setPlainText(QStringLiteral("Rewrite it"));
        mAgent->cButtonSend()->Press();
        ASSERT_TRUE(EventWait::Until([this] { return mAgent->cButtonSend()->Default(); }, kReady));
        ASSERT_EQ(doc->SourceCode(), QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    }

    // One step back or forth as the user takes it ('Z' Ctrl+Z, 'U' Edit > Undo, 'R' Ctrl+Shift+Z);
    // waits until the editor's page holds the text wanted (its lines, whatever their endings, when
    // anyEndings).
    testing::AssertionResult step(MarkdownFile* doc, char how, const QString& wanted,
                                  bool anyEndings = false) {
        if (how == 'U')
            mMenus.Item(QStringLiteral("EditUndo"))->trigger();
        else
            QTest::keyClick(inputTarget(doc->editor), Qt::Key_Z,
                            how == 'R' ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QString text;
        const auto lines = [anyEndings](const QString& t) {
            return anyEndings ? t.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))) : QStringList{t};
        };
        if (EventWait::Until([&] { return lines(text = doc->SourceCode()) == lines(wanted); }, 30000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "after " << how << " the editor holds\n"
                                           << text.toStdString() << "\ninstead of\n"
                                           << wanted.toStdString();
    }

    // Saves the document; the file's bytes.
    QByteArray save(MarkdownFile* doc) {
        EXPECT_TRUE(doc->SaveChanges(false));
        EXPECT_FALSE(doc->IsChanged());
        return TestEnvironment::ReadFile(doc->path->NativePath());
    }

    SharedMenuBar mMenus;
    QPointer<QMainWindow> mWindow;
    QPointer<windowAgent> mAgent;
};

} // namespace

// The source is opened for the first time after the rewrite came, in the rendered view: the first
// Ctrl+Z gives the file's text back exactly, and the document is unchanged again; the redo brings
// the rewrite back. In the rendered view the Edit menu's Undo is not offered: that view has no undo
// of its own.
TEST_F(RewriteUndoTest, ARewriteMadeBeforeTheSourceWasOpenedIsUndoneWhole) {
    MarkdownFile* doc = openRendered(QStringLiteral("notes.md"));
    ASSERT_TRUE(doc->editor->IsPageWaiting());
    const QString rewritten = QStringLiteral("# Notes\r\n\r\nA better first line.");
    rewrite(doc, QStringLiteral("# Notes\n\nA better first line."));
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_TRUE(doc->editor->IsPageWaiting());

    // Back in the main window, the rendered view has the keyboard: it serves Copy, not Undo.
    backToRendered(doc);
    EXPECT_TRUE(EventWait::Until([this] { return mMenus.Item(QStringLiteral("EditCopy"))->isEnabled(); }));
    EXPECT_FALSE(mMenus.Item(QStringLiteral("EditUndo"))->isEnabled());

    showSource(doc);
    EXPECT_TRUE(mMenus.Item(QStringLiteral("EditUndo"))->isEnabled());
    EXPECT_EQ(doc->SourceCode(), rewritten);
    ASSERT_TRUE(step(doc, 'Z', kOriginal));
    EXPECT_TRUE(EventWait::Until([doc] { return !doc->IsChanged(); }, 30000));
    ASSERT_TRUE(step(doc, 'R', rewritten));
    EXPECT_TRUE(EventWait::Until([doc] { return doc->IsChanged(); }, 30000));
}

// Two rewrites in a row, with the source opened after both or open all along: each is its own
// step, by Ctrl+Z or by Edit > Undo, and the redo goes through them again in order.
TEST_F(RewriteUndoTest, EachRewriteIsAStepOfItsOwn) {
    struct Case {
        const char* name;
        bool sourceOpenFirst;
        char undo;
    };
    for (const Case& c : {Case{"source opened after, Ctrl+Z", false, 'Z'},
                          Case{"source opened after, Edit > Undo", false, 'U'},
                          Case{"source open all along, Ctrl+Z", true, 'Z'}}) {
        SCOPED_TRACE(c.name);
        MarkdownFile* doc =
            openRendered(QStringLiteral("twice-%1%2.md").arg(int(c.sourceOpenFirst)).arg(c.undo));
        if (c.sourceOpenFirst)
            showSource(doc);
        rewrite(doc, QStringLiteral("# Notes\n\nFirst rewrite."));
        rewrite(doc, QStringLiteral("# Notes\n\nSecond rewrite.\n\nWith more."));
        // Back from the assistant's window to the source.
        showSource(doc);
        const QString first = QStringLiteral("# Notes\r\n\r\nFirst rewrite.");
        const QString second = QStringLiteral("# Notes\r\n\r\nSecond rewrite.\r\n\r\nWith more.");
        EXPECT_EQ(doc->SourceCode(), second);
        ASSERT_TRUE(step(doc, c.undo, first));
        ASSERT_TRUE(step(doc, c.undo, kOriginal));
        // Nothing before the file's text: the first text the editor had is no step.
        EXPECT_FALSE(doc->editor->CanUndo());
        ASSERT_TRUE(step(doc, 'R', first));
        ASSERT_TRUE(step(doc, 'R', second));
        delete mAgent.data();
        delete mWindow.data();
    }
}

// A file whose lines end in different ways: the undo of a rewrite gives the file's own bytes back at
// a save, whether or not the rewrite was saved meanwhile, and a redo exactly what saving the rewrite
// gave; after two rewrites, two undos give the file back, and the redos each rewrite's save. (The
// editor shows each text with one line ending; the save writes the ones it had.)
TEST_F(RewriteUndoTest, AFileWithMixedLineEndingsComesBackByteForByte) {
    const QString first = QStringLiteral("# Title\n\nA.\n\n- one");
    const QString second = QStringLiteral("# Title\n\nB.\n\n- two\n- three");
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray firstSaved; // what a save of the first rewrite writes
        int shownFirst;        // the view selector's segment shown before the first rewrite; 0: rendered
        int segment;           // the segment the user takes the steps in
        char undo;
    };
    const QByteArray mixed = "# Title\r\n\r\nFirst line.\nSecond line.\r\n\n## Part\r\n\r\nEnd.\n";
    const QByteArray mixedFirst = "# Title\r\n\r\nA.\n\r\n- one";
    for (const Case& c : {Case{"source opened after, Ctrl+Z", mixed, mixedFirst, 0, 1, 'Z'},
                          Case{"source open first, Ctrl+Z", mixed, mixedFirst, 1, 1, 'Z'},
                          Case{"side by side, Edit > Undo", mixed, mixedFirst, 2, 2, 'U'},
                          // Files with one kind of line ending keep it.
                          Case{"LF only", "# Title\n\nFirst line.\n", "# Title\n\nA.\n\n- one", 1, 1, 'Z'},
                          Case{"CR LF only", "# Title\r\n\r\nFirst line.\r\n",
                               "# Title\r\n\r\nA.\r\n\r\n- one", 2, 2, 'U'}}) {
        SCOPED_TRACE(c.name);
        const QString original = QString::fromUtf8(c.file);
        MarkdownFile* doc =
            openRendered(QStringLiteral("mixed-%1%2.md").arg(c.shownFirst).arg(c.file.size()), c.file);
        if (c.shownFirst)
            showSource(doc, c.shownFirst);
        rewrite(doc, first);
        showSource(doc, c.segment);
        ASSERT_TRUE(step(doc, c.undo, original, true));
        EXPECT_EQ(save(doc), c.file);
        ASSERT_TRUE(step(doc, 'R', first, true));
        EXPECT_EQ(save(doc), c.firstSaved);
        ASSERT_TRUE(step(doc, c.undo, original, true));
        EXPECT_EQ(save(doc), c.file);
        ASSERT_TRUE(step(doc, 'R', first, true));
        EXPECT_EQ(save(doc), c.firstSaved);

        rewrite(doc, second);
        const QByteArray savedSecond = save(doc);
        showSource(doc, c.segment);
        ASSERT_TRUE(step(doc, c.undo, first, true));
        ASSERT_TRUE(step(doc, c.undo, original, true));
        EXPECT_EQ(save(doc), c.file);
        ASSERT_TRUE(step(doc, 'R', first, true));
        EXPECT_EQ(save(doc), c.firstSaved);
        ASSERT_TRUE(step(doc, 'R', second, true));
        EXPECT_EQ(save(doc), savedSecond);
        delete mAgent.data();
        delete mWindow.data();
    }
}
