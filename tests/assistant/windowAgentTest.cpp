/*
 * Drives the assistant's window from end to end: a real document, the window on it, and a local
 * server that plays the model with replies queued beforehand. An instruction goes from the prompt
 * through Send to the server, and the reply comes back either as a bubble on the chat page or as
 * new text for the document. The conversation is one list shared by the window's agent and the
 * document, so a later window can go on with it. Pages, requests and the editor work
 * asynchronously, so the tests wait for a visible state before they check. Replies have to be
 * queued before the instruction that is to receive them is sent.
 */
#include "AgentStandIn.h"
#include "ChatPageProbe.h"
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "TestEnvironment.h"

#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "assistant/ChatViewer.h"
#include "assistant/windowAgent.h"
#include "controls/ColoredButton.h"
#include "controls/DesktopRectangle.h"
#include "diff/DiffViewer.h"
#include "document/MarkdownFile.h"
#include "git/FileGit.h"
#include "platform/ScriptedDialogService.h"
#include "suite/editor/TarveshSyntaxEditor.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Milliseconds. An upper limit for web pages to load, not a delay: the waits end as soon as their
// condition holds.
constexpr int kReady = 60000;
// Ends its lines with LF, while text from a reply arrives with CR LF, so a comparison also tells
// which of the two the document holds.
const QString kDocument = QStringLiteral("# Notes\n\nFirst line.\n");

// The messages of one request body, as [role, content] pairs.
QList<QPair<QString, QString>> messagesOf(const LocalHttpServer::Request& request) {
    // A body that does not parse, or has no "messages", gives an empty list, so callers check for
    // that before they take the last message.
    QList<QPair<QString, QString>> result;
    const std::optional<Json::Value> body = Json::Parse(request.body);
    if (!body || !body->contains("messages"))
        return result;
    for (const Json::Value& message : (*body)["messages"])
        result.append({Json::String(message, "role"), Json::String(message, "content")});
    return result;
}

class windowAgentTest : public AgentStandInTest {
protected:
    // The base class goes first because the model name is written into the settings it provides.
    void SetUp() override {
        AgentStandInTest::SetUp();
        mSettings->setValue(QStringLiteral("AgentModel"), QStringLiteral("test-model"));
    }
    void TearDown() override {
        // The windows go before the documents they work on, and both before the base class takes
        // down what it set up. A window that closed itself has left a null QPointer here, and
        // deleting null does nothing.
        for (const QPointer<windowAgent>& window : mWindows)
            delete window.data();
        mDocs.clear();
        AgentStandInTest::TearDown();
    }

    // A document as the main window opens it, with its editor ready; no name: a new document.
    MarkdownFile* openDocument(const QString& name = QStringLiteral("notes.md"),
                               const QString& text = kDocument, const QString& folder = QString()) {
        // Stays null for an empty name, which is how MarkdownFile is told that the document has no
        // file yet.
        BookmarkedFolderItemPtr ref;
        if (!name.isEmpty()) {
            const QString path = QDir(folder.isEmpty() ? mRoot : folder).filePath(name);
            TestEnvironment::WriteFile(path, text.toUtf8());
            ref = std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native);
        }
        auto doc = std::make_unique<MarkdownFile>(ref, true);
        doc->resize(900, 600);
        // The spy has to exist before the tree is opened, or a ready signal sent during opening or
        // showing would be lost. For the same reason the count is looked at before waiting: wait()
        // only notices signals that come after it is called.
        QSignalSpy ready(doc->editor, &TarveshWebUIControl::UIReady);
        Openable::OpenTree(doc.get());
        doc->show();
        EXPECT_TRUE(ready.count() > 0 || ready.wait(kReady));
        // The fixture owns the document; the returned pointer holds until mDocs is cleared. Since
        // the vector stores pointers, opening further documents does not move the earlier ones.
        mDocs.push_back(std::move(doc));
        return mDocs.back().get();
    }

    // The document's assistant window, shown, its welcome text on the page and Send enabled.
    windowAgent* openWindow(MarkdownFile* doc) {
        // The welcome text is bubble 1, so the bubble counts in the tests start from one and not
        // from zero.
        auto* window = new windowAgent(doc);
        mWindows.append(window);
        window->show();
        EXPECT_TRUE(EventWait::Until([&] { return window->cButtonSend()->isEnabled(); }, kReady));
        EXPECT_TRUE(ChatPageProbe::WaitForCount(window->history(), 1, kReady));
        return window;
    }

    // Types an instruction and presses Send; waits until the request has ended.
    void ask(windowAgent* window, const QString& instruction) {
        window->prompt()->setPlainText(instruction);
        // The reply must already be queued. Press() starts the request before it returns, so the
        // button reads "Cancel" at once; Default() becomes true again when the request has ended,
        // whether with an answer or an error.
        window->cButtonSend()->Press();
        EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(EventWait::Until([&] { return window->cButtonSend()->Default(); }, 60000));
    }

    // Queues a reply that comes delayMs late and sends an instruction; returns while it runs.
    void startSlow(windowAgent* window, const QString& replyContent, const QString& instruction,
                   int delayMs) {
        LocalHttpServer::Reply reply = LocalHttpServer::Reply::Json(chatReply(replyContent));
        // The delay has to outlast whatever the test does while the request runs, or the reply
        // would arrive before those steps.
        reply.delayMs = delayMs;
        mServer.Enqueue(reply);
        window->prompt()->setPlainText(instruction);
        window->cButtonSend()->Press();
    }

    QList<ChatPageProbe::Bubble> bubbles(windowAgent* window, qsizetype atLeast) {
        // Waits for a minimum and then reads everything on the page, so a surplus bubble shows up
        // in the caller's size check. If the page gives no answer the list is empty, and callers
        // check the size before they index it.
        EXPECT_TRUE(ChatPageProbe::WaitForCount(window->history(), atLeast));
        return ChatPageProbe::Bubbles(window->history()).value_or(QList<ChatPageProbe::Bubble>());
    }

    static QStringList classesOf(const QList<ChatPageProbe::Bubble>& list) {
        QStringList result;
        for (const auto& bubble : list)
            result.append(bubble.classes);
        return result;
    }

    std::vector<std::unique_ptr<MarkdownFile>> mDocs;
    QList<QPointer<windowAgent>> mWindows;
};

} // namespace

TEST_F(windowAgentTest, AQuestionAndItsAnswerAppearAsBubblesAndTheConversationGoesToTheDocument) {
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Agent [notes.md]"));
    EXPECT_EQ(window->labelTitle()->text(), QStringLiteral("Agent [notes.md]"));
    EXPECT_EQ(window->agent()->ModelName(), QStringLiteral("test-model"));
    // The priming request had no endpoint to go to.
    EXPECT_TRUE(mServer.Requests().isEmpty());

    mServer.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("It holds **notes**."))));
    // The blanks around the instruction are cut off before it is shown and sent: both the bubble
    // and the end of the request have "What is this?".
    ask(window, QStringLiteral("  What is this?  "));

    const auto shown = bubbles(window, 3);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(classesOf(shown),
              QStringList({"message-container system", "message-container user", "message-container agent"}));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Welcome to the Quendrel AI Agent window.")));
    EXPECT_TRUE(shown[1].header.startsWith(QStringLiteral("User \u2022 ")));
    EXPECT_EQ(shown[1].text.trimmed(), QStringLiteral("What is this?"));
    EXPECT_TRUE(shown[2].header.startsWith(QStringLiteral("Agent \u2022 ")));
    // The reply's Markdown is turned into HTML for the page, while the conversation below keeps it
    // as the model wrote it.
    EXPECT_EQ(shown[2].html, QStringLiteral("<p>It holds <strong>notes</strong>.</p>\n"));

    EXPECT_TRUE(window->prompt()->toPlainText().isEmpty());
    EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Send"));
    ASSERT_EQ(mServer.Requests().size(), 1);
    const auto& request = mServer.Requests()[0];
    EXPECT_EQ(request.Header("Authorization"), QByteArray("Bearer sk-test"));
    const auto messages = messagesOf(request);
    ASSERT_FALSE(messages.isEmpty());
    // The document's current text travels in the same message as the instruction, ahead of it.
    EXPECT_TRUE(messages.back().second.contains(kDocument));
    EXPECT_TRUE(messages.back().second.endsWith(QStringLiteral("INSTRUCTION: What is this?")));

    // The document holds the client's own list, the answer in it.
    ASSERT_TRUE(doc->AgentHistory);
    // Compares the two handles, not the contents: an equal copy would fail here, and turns added
    // later through one side would be missing on the other.
    EXPECT_EQ(doc->AgentHistory, window->agent()->History());
    EXPECT_EQ(Json::String(doc->AgentHistory->back(), "content"), QStringLiteral("It holds **notes**."));
    EXPECT_EQ(doc->SourceCode(), kDocument);
}

TEST_F(windowAgentTest, AnUpdateReplaceTheTextAsOneUndoStepAndShowsInTheDifferencePane) {
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    mServer.Enqueue(LocalHttpServer::Reply::Json(
        chatReply(QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n# Notes\n\nBetter line.\n```"))));
    ask(window, QStringLiteral("Improve this document for me"));

    // The marker line and the code fence are taken off, the line break before the closing fence
    // goes with them, and the remaining LFs become CR LF.
    const QString updated = QStringLiteral("# Notes\r\n\r\nBetter line.");
    EXPECT_TRUE(EventWait::Until([&] { return doc->SourceCode() == updated; }, 60000));
    EXPECT_TRUE(doc->IsChanged());
    EXPECT_EQ(doc->diff->CompareText(), updated);
    // The difference pane still compares with the text of the file, so the rewrite shows as a
    // change against it.
    EXPECT_EQ(doc->diff->BaseText(), kDocument);
    // Nothing goes to the transcript for an update.
    EXPECT_EQ(classesOf(bubbles(window, 2)),
              QStringList({"message-container system", "message-container user"}));
    // No question is asked, since the text did not change between the request and its reply.
    EXPECT_TRUE(mDialogs->History().isEmpty());

    // The rewrite reaches the editor's undo history with some delay, and an Undo() before that
    // would have nothing to take back.
    ASSERT_TRUE(EventWait::Until([&] { return doc->editor->CanUndo(); }, 60000));
    // One undo brings the whole earlier text back, and the document hears of it as of an edit.
    QSignalSpy changed(doc, &MarkdownFile::Changed);
    doc->editor->Undo();
    ASSERT_TRUE(changed.wait(10000));
    // The document compares as unchanged again because the undone text equals the file's, although
    // nothing was saved.
    EXPECT_FALSE(doc->IsChanged());
    // The earlier text exactly, with its own line endings (the reply's are CR LF).
    EXPECT_EQ(doc->diff->CompareText(), kDocument);
    EXPECT_EQ(doc->SourceCode(), kDocument);
}

TEST_F(windowAgentTest, EditsMadeWhileTheRequestRanAreReplacedOnlyWhenTheUserSaysSo) {
    struct Case {
        QString answer;
        bool replaced;
    };
    for (const Case& c : {Case{QStringLiteral("No"), false}, Case{QStringLiteral("Yes"), true}}) {
        SCOPED_TRACE(c.answer.toStdString());
        // The dialog history is emptied for each case, so that the one question expected below is
        // this case's own.
        mDialogs->ClearHistory();
        MarkdownFile* doc = openDocument(QStringLiteral("edited-%1.md").arg(c.answer));
        windowAgent* window = openWindow(doc);
        // The 1500 ms leave time to change the text and to queue the dialog's answer before the
        // reply comes. The reply has no code fence, which is accepted too: everything after the
        // marker line is the new text.
        startSlow(window, QStringLiteral("$$!UPDATECONTENT!$$\nAssistant's text"),
                  QStringLiteral("Rewrite it"), 1500);
        // The user goes on writing while the assistant works.
        const QString mine = kDocument + QStringLiteral("My own line.\n");
        doc->setSourceCode(mine);
        // Queued before the reply arrives, since the question is asked as soon as the window finds
        // that the text has changed.
        mDialogs->AnswerMessage(c.answer);
        ASSERT_TRUE(EventWait::Until([&] { return window->cButtonSend()->Default(); }, 60000));

        ASSERT_EQ(mDialogs->History().size(), 1);
        EXPECT_EQ(mDialogs->History()[0].Content.Buttons, QStringList({"Yes", "No"}));
        EXPECT_TRUE(EventWait::Until(
            [&] { return doc->SourceCode() == (c.replaced ? QStringLiteral("Assistant's text") : mine); },
            60000));
        // "Yes" replaces the text and adds no bubble, leaving the welcome text and the
        // instruction. "No" keeps the user's text and adds a third bubble, a system notice.
        const auto shown = bubbles(window, c.replaced ? 2 : 3);
        EXPECT_EQ(shown.size(), c.replaced ? 2 : 3);
        if (!c.replaced) {
            EXPECT_EQ(shown.back().classes, QStringLiteral("message-container system"));
        }
    }
}

TEST_F(windowAgentTest, FailuresShowAsErrorBubblesAndTheWindowStaysUsable) {
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    // For the first reply the HTTP status decides and the "boom" in its body is not shown. The
    // second reply has no error status, so the error is recognized from its body alone, here as a
    // plain string and not an object.
    mServer.Enqueue(LocalHttpServer::Reply::Json("{\"error\":{\"message\":\"boom\"}}", 500));
    mServer.Enqueue(LocalHttpServer::Reply::Json("{\"error\":\"quota\"}"));
    ask(window, QStringLiteral("First"));
    ask(window, QStringLiteral("Second"));

    // The bubbles are the welcome text, "First", its error, "Second" and its error, which puts the
    // errors at 2 and 4.
    const auto shown = bubbles(window, 5);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[2].classes, QStringLiteral("message-container error"));
    EXPECT_EQ(shown[2].text.trimmed(), QStringLiteral("Server returned HTTP 500"));
    EXPECT_TRUE(shown[2].header.startsWith(QStringLiteral("Error \u2022 ")));
    EXPECT_EQ(shown[4].text.trimmed(), QStringLiteral("API Error: quota"));
    EXPECT_TRUE(window->cButtonSend()->isEnabled());
    // The unanswered instructions stay in the conversation.
    ASSERT_TRUE(doc->AgentHistory);
    // A failed request adds no turn of its own: the last one is still the instruction, not the
    // error text.
    EXPECT_EQ(Json::String(doc->AgentHistory->back(), "content"), QStringLiteral("Second"));
    EXPECT_EQ(doc->SourceCode(), kDocument);
}

TEST_F(windowAgentTest, TitleNamesTheFileOrANewDocumentAndTheControlsFollowTheWindowsEdges) {
    windowAgent* named = openWindow(openDocument(QStringLiteral("Read Me.md")));
    EXPECT_EQ(named->windowTitle(), QStringLiteral("Agent [Read Me.md]"));
    windowAgent* fresh = openWindow(openDocument(QString()));
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("Agent [New Document]"));
    EXPECT_EQ(fresh->labelTitle()->text(), QStringLiteral("Agent [New Document]"));

    // The button keeps its 80 by 53 pixels in the lower right corner: 474 - 80 = 394 and 398 - 53
    // = 345. The history starts under the 34 pixel title bar and ends at 344, one pixel above the
    // prompt, and the prompt is one pixel short of the button.
    fresh->resize(474, 398);
    const QRect title = fresh->labelTitle()->geometry();
    EXPECT_EQ(fresh->cButtonSend()->geometry(), QRect(394, 345, 80, 53));
    EXPECT_EQ(fresh->history()->geometry(), QRect(0, 34, 474, 310));
    EXPECT_EQ(fresh->prompt()->geometry(), QRect(0, 345, 393, 53));
    EXPECT_EQ(title, QRect(55, 7, 365, 20));
    // A hundred pixels more each way move the button by that much, widen the title, history and
    // prompt, and make only the history taller; the prompt keeps its height of 53.
    fresh->resize(574, 498);
    EXPECT_EQ(fresh->cButtonSend()->geometry(), QRect(494, 445, 80, 53));
    EXPECT_EQ(fresh->rectTitlebar()->geometry(), QRect(0, 0, 574, 34));
    EXPECT_EQ(fresh->labelTitle()->geometry(), QRect(55, 7, 465, 20));
    EXPECT_EQ(fresh->history()->geometry(), QRect(0, 34, 574, 410));
    EXPECT_EQ(fresh->prompt()->geometry(), QRect(0, 445, 493, 53));
    // A click on Send therefore leaves the keyboard focus where it was, for example in the prompt.
    EXPECT_EQ(fresh->cButtonSend()->focusPolicy(), Qt::NoFocus);
}

TEST_F(windowAgentTest, ASecondWindowOfTheDocumentContinuesTheConversation) {
    MarkdownFile* doc = openDocument();
    windowAgent* first = openWindow(doc);
    mServer.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Answer one"))));
    ask(first, QStringLiteral("Question one"));
    first->close();

    windowAgent* second = openWindow(doc);
    // The new window's agent takes over the document's list itself, so the turns it adds are the
    // document's as well.
    EXPECT_EQ(second->agent()->History(), doc->AgentHistory);
    // Only the welcome text: earlier turns are not shown again.
    EXPECT_EQ(bubbles(second, 1).size(), 1);
    // Up brings back the instruction of the first window.
    EXPECT_EQ(second->getPreviousMessage(), QStringLiteral("Question one"));

    mServer.Enqueue(LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Answer two"))));
    ask(second, QStringLiteral("Question two"));
    ASSERT_EQ(mServer.Requests().size(), 2);
    // The second request carries the first window's question and answer along. In the conversation
    // the instructions stand bare, without the document's text around them, hence the exact
    // matches below.
    const auto messages = messagesOf(mServer.Requests()[1]);
    QStringList contents;
    for (const auto& [role, content] : messages)
        contents.append(role + QLatin1Char(':') + content);
    EXPECT_TRUE(contents.contains(QStringLiteral("user:Question one")));
    EXPECT_TRUE(contents.contains(QStringLiteral("assistant:Answer one")));
    EXPECT_TRUE(contents.contains(QStringLiteral("user:Question two")));
    EXPECT_EQ(Json::String(doc->AgentHistory->back(), "content"), QStringLiteral("Answer two"));
}

TEST_F(windowAgentTest, RepliesThatCarryScriptRunNothingAndLeaveThePageInPlace) {
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    // Each reply that could run script would set window.pwned to a name of its own, so a failing
    // check tells which one ran. The meta refresh would instead lead the page elsewhere, which the
    // address check catches.
    const QStringList replies = {
        QStringLiteral("<script>window.pwned = 'script';</script>"),
        QStringLiteral("<img src=\"missing.png\" onerror=\"window.pwned = 'img'\">"),
        QStringLiteral("[click me](javascript:window.pwned='markdown-link')"),
        QStringLiteral("<a href=\"javascript:window.pwned='a'\">click</a>"),
        QStringLiteral("<svg onload=\"window.pwned = 'svg'\"><circle r=\"4\"></circle></svg>"),
        QStringLiteral("<iframe srcdoc=\"<script>parent.pwned='srcdoc'</script>\"></iframe>"),
        QStringLiteral("<iframe src=\"javascript:parent.pwned='iframe'\"></iframe>"),
        QStringLiteral("<details open ontoggle=\"window.pwned='details'\">x</details>"),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=https://example.invalid/\">"),
    };
    for (const QString& reply : replies) {
        mServer.Enqueue(LocalHttpServer::Reply::Json(chatReply(reply)));
        ask(window, QStringLiteral("Say it"));
    }
    // The welcome text plus an instruction and a reply for each of the 9 entries: 1 + 2 * 9 = 19.
    const qsizetype expected = 1 + 2 * replies.size();
    ASSERT_EQ(bubbles(window, expected).size(), expected);
    const QUrl page = window->history()->url();

    // Whatever is left of the links is clicked, too.
    window->history()->host()->ExecuteJavaScript(
        QStringLiteral("document.querySelectorAll('.message a').forEach(function (a) { a.click(); });"));
    // Gives handlers, link clicks and navigation time to take effect; checking at once could pass
    // before anything had happened.
    QTest::qWait(1000);
    // Three values come back: the marker, "undefined" if no script set it; the number of script,
    // iframe and meta elements left in the messages; and the number of elements with an "on..."
    // attribute or a value starting with "javascript:". Expected is ["undefined",0,0].
    const auto state = window->history()->host()->EvaluateText(QStringLiteral(
        "JSON.stringify([String(window.pwned),"
        "  document.querySelectorAll('.message script, .message iframe, .message meta').length,"
        "  Array.from(document.querySelectorAll('.message *')).filter(function (e) {"
        "    return Array.from(e.attributes).some(function (a) {"
        "      return /^on/i.test(a.name) || /^\\s*javascript:/i.test(a.value); }); }).length])"));
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, QStringLiteral("[\"undefined\",0,0]"));
    // Checked along with the marker because a page loaded anew would have lost window.pwned and
    // looked untouched.
    EXPECT_EQ(window->history()->url(), page);
    EXPECT_EQ(ChatPageProbe::Count(window->history()), expected);
    EXPECT_TRUE(mDialogs->History().isEmpty());
}

TEST_F(windowAgentTest, ClosingTheWindowWhileARequestRunsDropsItsReply) {
    MarkdownFile* doc = openDocument();
    QPointer<windowAgent> window = openWindow(doc);
    startSlow(window, QStringLiteral("$$!UPDATECONTENT!$$\nToo late"), QStringLiteral("Rewrite it"), 1000);
    // Closing before the server has the request would test a request that was not yet under way.
    ASSERT_TRUE(mServer.WaitForRequests(1));
    window->close();
    // The window deletes itself on closing, which the QPointer shows by turning null.
    EXPECT_TRUE(EventWait::Until([&] { return window.isNull(); }, 60000));
    // Twice the reply's delay, so the reply would have arrived by now if something still listened
    // for it.
    QTest::qWait(2000);
    EXPECT_EQ(doc->SourceCode(), kDocument);
    EXPECT_FALSE(doc->IsChanged());
    // The document receives the conversation when a request ends with an answer, an error or a
    // cancel; closing the window in the middle hands over nothing.
    EXPECT_FALSE(doc->AgentHistory);
}

TEST_F(windowAgentTest, CancelShowsANoticeAndAWindowGoesWithItsDocument) {
    MarkdownFile* doc = openDocument();
    QPointer<windowAgent> window = openWindow(doc);
    startSlow(window, QStringLiteral("Slow"), QStringLiteral("Wait for it"), 1000);
    // While a request runs the same button cancels it, and the window is ready to send again
    // before Press() returns.
    window->cButtonSend()->Press();
    EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Send"));
    const auto shown = bubbles(window, 3);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2].text.trimmed(), QStringLiteral("[Request canceled]"));
    ASSERT_TRUE(doc->AgentHistory);
    EXPECT_EQ(Json::String(doc->AgentHistory->back(), "content"), QStringLiteral("Wait for it"));
    // Longer than the reply's delay of 1000 ms, so a reply that still came through would show as a
    // fourth bubble.
    QTest::qWait(1500);
    EXPECT_EQ(ChatPageProbe::Count(window->history()), 3);

    // An older window the document does not know of closes with it all the same.
    mDocs.clear();
    EXPECT_TRUE(EventWait::Until([&] { return window.isNull(); }, 60000));
}

TEST_F(windowAgentTest, ReplacingTheTextWhileGitRunsSkipsTheStatusRefresh) {
    const QString repo = QDir(mRoot).filePath(QStringLiteral("repo"));
    QDir().mkpath(repo);
    // Needs git on the search path: if it cannot be started, waitForFinished() returns false and
    // the test stops here.
    QProcess git;
    git.setWorkingDirectory(repo);
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(git.waitForFinished(10000));
    MarkdownFile* doc = openDocument(QStringLiteral("tracked.md"), kDocument, repo);
    // Opening a document in a repository starts git on its own; that run has to end first, so that
    // the one checked below is the Add().
    ASSERT_TRUE(EventWait::Until([&] { return !doc->git->IsRunning(); }, 60000));
    doc->git->Add();
    // Add() returns while git is still at work, so the text is replaced in the middle of the run.
    ASSERT_TRUE(doc->git->IsRunning());
    EXPECT_NO_THROW(doc->setSourceCode(QStringLiteral("# Replaced\n")));
    EXPECT_TRUE(EventWait::Until([&] { return doc->SourceCode() == QStringLiteral("# Replaced\n"); }, 60000));
}

// A picture of the window after a few turns, for a person to look at: run by hand under a display
// with --gtest_also_run_disabled_tests and QUENDREL_SCREENSHOT set to the PNG file to write.
TEST_F(windowAgentTest, DISABLED_Screenshot) {
    const QString target = qEnvironmentVariable("QUENDREL_SCREENSHOT");
    ASSERT_FALSE(target.isEmpty());
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    window->move(40, 40);
    window->resize(520, 620);
    mServer.Enqueue(LocalHttpServer::Reply::Json(
        chatReply(QStringLiteral("It is a short note with one heading.\n\n- **Notes**: the title\n- one line "
                                 "of text\n\n```sh\nquendrel notes.md\n```"))));
    ask(window, QStringLiteral("What is in this document?"));
    mServer.Enqueue(LocalHttpServer::Reply::Json("{}", 503));
    ask(window, QStringLiteral("And in the next one?"));
    window->prompt()->setPlainText(QStringLiteral("Improve this document for me"));
    // Two questions, one answer and one error bubble besides the welcome text make five.
    ASSERT_TRUE(ChatPageProbe::WaitForCount(window->history(), 5));
    QTest::qWait(1500);
    // Grabs from the screen, which takes in the window's frame. Where the platform does not allow
    // that, the picture is null and the widget paints itself instead, without the frame.
    QPixmap picture = window->screen()->grabWindow(
        0, window->x(), window->y(), window->frameGeometry().width(), window->frameGeometry().height());
    if (picture.isNull())
        picture = window->grab();
    ASSERT_TRUE(picture.save(target));
}

TEST_F(windowAgentTest, ThePromptSendsOnReturnBreaksOnShiftReturnAndRecallsWithTheArrows) {
    MarkdownFile* doc = openDocument();
    windowAgent* window = openWindow(doc);
    QTextEdit* prompt = window->prompt();

    // Blank: nothing is sent and the text stays.
    prompt->setPlainText(QStringLiteral("   "));
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_EQ(prompt->toPlainText(), QStringLiteral("   "));
    EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Send"));

    prompt->setPlainText(QStringLiteral("first"));
    // setPlainText() leaves the caret at the start, where the break and "second" would otherwise
    // go in front of "first".
    prompt->moveCursor(QTextCursor::End);
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(prompt, QStringLiteral("second"));
    EXPECT_EQ(prompt->toPlainText(), QStringLiteral("first\nsecond"));

    LocalHttpServer::Reply slow = LocalHttpServer::Reply::Json(chatReply(QStringLiteral("Late")));
    // Keeps the request running long enough for the second Return to meet it and cancel it.
    slow.delayMs = 1000;
    mServer.Enqueue(slow);
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(prompt->toPlainText().isEmpty());
    // Return while the request runs cancels it.
    prompt->setPlainText(QStringLiteral("kept"));
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_EQ(window->cButtonSend()->Text(), QStringLiteral("Send"));
    // Cancelling leaves the prompt alone, whereas sending had emptied it.
    EXPECT_EQ(prompt->toPlainText(), QStringLiteral("kept"));

    QTest::keyClick(prompt, Qt::Key_Up);
    // The cancelled instruction is still in the conversation and is recalled whole, with its line
    // break; it takes the place of "kept".
    EXPECT_EQ(prompt->toPlainText(), QStringLiteral("first\nsecond"));
    // Older still: the turn the client opened the conversation with.
    QTest::keyClick(prompt, Qt::Key_Up);
    EXPECT_TRUE(prompt->toPlainText().startsWith(QStringLiteral("You are an AI assistant")));
    QTest::keyClick(prompt, Qt::Key_Up);
    EXPECT_TRUE(prompt->toPlainText().isEmpty());
    QTest::keyClick(prompt, Qt::Key_Down);
    // The Up that found nothing cleared the prompt but kept the position on the opening turn, so
    // Down gives the next newer instruction.
    EXPECT_EQ(prompt->toPlainText(), QStringLiteral("first\nsecond"));
}
