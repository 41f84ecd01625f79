#include "ChatPageProbe.h"
#include "ChatViewerFixture.h"
#include "EventWait.h"
#include "TestEnvironment.h"

#include "assistant/ChatLinkPolicy.h"
#include "assistant/ChatViewer.h"
#include "platform/PlainText.h"
#include "platform/ScriptedDialogService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QColor>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

class ChatViewerTest : public ChatViewerFixture {};

} // namespace

TEST_F(ChatViewerTest, SourcesPickTheBubbleAndOnlyTheThreeSpeakersGetMarkdown) {
    struct Case {
        QString source;
        QString content;
        QString classes;
        QString headerStart;
        QString htmlHas; // in the bubble's markup
        QString textIs;  // the bubble's text, when given
    };
    const QList<Case> cases = {
        {"USER", "hi", "message-container user", "User \u2022 ", "<p>hi</p>", {}},
        {"User", "hi", "message-container user", "User \u2022 ", "<p>hi</p>", {}},
        {"agent",
         "**bold** <em>x</em>",
         "message-container agent",
         "Agent \u2022 ",
         "<strong>bold</strong> <em>x</em>",
         {}},
        // A single line break is a break.
        {"Agent", "one\ntwo", "message-container agent", "Agent \u2022 ", "one<br>two", {}},
        {"System", "`code`", "message-container system", "System \u2022 ", "<code>code</code>", {}},
        // An error's text, and any other speaker's, is shown as it stands: markup and tags literally.
        {"Error", "> quoted", "message-container error", "Error \u2022 ", "&gt; quoted", "> quoted"},
        {"tool", "**b** <i>x</i>", "message-container tool", "Tool \u2022 ", "&lt;i&gt;", "**b** <i>x</i>"},
        {"", "", "message-container ", " \u2022 ", {}, ""},
        // Whatever the message holds arrives intact.
        {"tool",
         "quote \" back \\ </script> \u2028 \u00e9\u4e2d\r\nend",
         "message-container tool",
         "Tool \u2022 ",
         {},
         "quote \" back \\ </script> \u2028 \u00e9\u4e2d\r\nend"},
    };
    for (const Case& c : cases)
        mView->AddMessage(c.source, c.content);
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), cases.size()));
    const auto bubbles = ChatPageProbe::Bubbles(mView.get());
    ASSERT_TRUE(bubbles);
    ASSERT_EQ(bubbles->size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ChatPageProbe::Bubble& b = (*bubbles)[i];
        SCOPED_TRACE(c.source.toStdString() + ": " + c.content.toStdString());
        EXPECT_EQ(b.classes, c.classes);
        EXPECT_TRUE(b.header.startsWith(c.headerStart)) << b.header.toStdString();
        if (!c.htmlHas.isEmpty()) {
            EXPECT_TRUE(b.html.contains(c.htmlHas)) << b.html.toStdString();
        }
        if (!c.textIs.isNull()) {
            EXPECT_EQ(b.text, c.textIs);
        }
    }

    mView->ClearMessages();
    EXPECT_TRUE(EventWait::Until([&] { return ChatPageProbe::Count(mView.get()) == 0; }, 60000));
}

// A failure's text is a server's words (its error message) or the program's, never a reply: it shows
// as the characters it is, its line breaks kept, and a long unbroken run wraps inside the view, so
// that all of it can be read.
TEST_F(ChatViewerTest, AnErrorsTextShowsAsItIsWithinTheView) {
    const QString texts[] = {
        QStringLiteral("API Error: # Heading\n**bold** ![pic](x.png) [link](https://example.invalid/) "
                       "<img src=x> <a href=\"https://example.invalid/\">a</a> &amp; `code`"),
        QStringLiteral("API Error: ") + QString(4000, u'W'),
        QStringLiteral("Connection error: first line\n    second line, indented\n\n- not a list"),
        QStringLiteral("Server returned HTTP 500"),
    };
    for (const QString& text : texts)
        mView->AddMessage(QStringLiteral("Error"), text);
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), std::size(texts)));
    const std::optional<QString> answer = mView->host()->EvaluateText(QStringLiteral(
        "JSON.stringify(Array.from(document.querySelectorAll('#chatMessages .message'), function (bubble) {"
        "  const box = bubble.getBoundingClientRect();"
        "  return [bubble.innerText, bubble.children.length, box.left >= 0 && box.right <= "
        "window.innerWidth]; })"
        "  .concat([document.getElementById('chatMessages').scrollWidth <="
        "          document.getElementById('chatMessages').clientWidth]))"));
    ASSERT_TRUE(answer);
    const std::optional<Json::Value> shown = Json::Parse(*answer);
    ASSERT_TRUE(shown && shown->is_array());
    ASSERT_EQ(shown->size(), std::size(texts) + 1);
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i].left(80).toStdString());
        // What the bubble shows, read as laid out: its characters and line breaks.
        EXPECT_EQ(Json::ToText((*shown)[i][0]), texts[i]);
        EXPECT_EQ((*shown)[i][1], 0);    // no element: no heading, picture, link or emphasis
        EXPECT_EQ((*shown)[i][2], true); // from its first character to its last inside the view
    }
    EXPECT_EQ(shown->back(), true); // nothing to scroll to sideways
}

// A text shown as it stands (an error, another speaker's words, a reply shown as text) shows every
// directional formatting character as its code point, as the program's other plain texts do
// (PlainText::ShowDirectionMarks), so that a server's words cannot turn around; text without one
// shows exactly as it is. A reply shown as Markdown keeps its characters.
TEST_F(ChatViewerTest, PlainBubblesShowDirectionMarksAsCodePoints) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("API Error: Model rep\u202Efdp.md not found; quota \u2067abc 123\u2069 left \u200F1.2 \u2026"),
         QStringLiteral("API Error: Model rep<U+202E>fdp.md not found; quota <U+2067>abc 123<U+2069> left <U+200F>1.2 "
                        "\u2026")},
        {QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j\u200Ek\u200Fl\u061Cm"),
         QStringLiteral("a<U+202A>b<U+202B>c<U+202C>d<U+202D>e<U+202E>f<U+2066>g<U+2067>h<U+2068>i<U+2069>j"
                        "<U+200E>k<U+200F>l<U+061C>m")},
        // Characters near the marks that are none stay, and so do tags and entities.
        {QStringLiteral("Connection error: Caf\u00e9 \u05e9\u05dc\u05d5\u05dd <U+202E> <b>x</b> &amp; "
                        "\u200B\u2060\u206A\u202F\u2029"),
         QStringLiteral("Connection error: Caf\u00e9 \u05e9\u05dc\u05d5\u05dd <U+202E> <b>x</b> &amp; "
                        "\u200B\u2060\u206A\u202F\u2029")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(PlainText::ShowDirectionMarks(c.text), c.shown);
        mView->AddMessage(QStringLiteral("Error"), c.text);
        mView->AddMessage(QStringLiteral("tool"), c.text);
    }
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("Markdown rep\u202Efdp.md"));
    const qsizetype count = 2 * qsizetype(std::size(cases)) + 2;
    // Shown before the next reply's bound passes: that ends the work on every reply still waiting.
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), count - 1));
    // A reply the page cannot render within its bound is shown as text.
    mView->host()->ExecuteJavaScript(
        QStringLiteral("window.realBound = replyBoundMs; replyBoundMs = function () { return 0; };"));
    const QString slow = QStringLiteral("rep\u202Efdp.md ") + QStringLiteral("[](").repeated(3000);
    mView->AddMessage(QStringLiteral("Agent"), slow);
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), count));
    mView->host()->ExecuteJavaScript(QStringLiteral("replyBoundMs = window.realBound;"));
    const auto bubbles = ChatPageProbe::Bubbles(mView.get());
    ASSERT_TRUE(bubbles);
    ASSERT_EQ(bubbles->size(), count);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        EXPECT_EQ((*bubbles)[2 * i].text, cases[i].shown);
        EXPECT_EQ((*bubbles)[2 * i + 1].text, cases[i].shown);
    }
    EXPECT_EQ((*bubbles)[count - 2].text.trimmed(), QStringLiteral("Markdown rep\u202Efdp.md"));
    EXPECT_EQ((*bubbles)[count - 1].text, PlainText::ShowDirectionMarks(slow));
    EXPECT_TRUE((*bubbles)[count - 1].text.startsWith(QStringLiteral("rep<U+202E>fdp.md [](")));
}

TEST_F(ChatViewerTest, CodeBlocksGetACopyButtonAndTheListScrollsToTheNewest) {
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("Run:\n\n```sh\nmake all\n```"));
    for (int i = 0; i < 40; ++i)
        mView->AddMessage(QStringLiteral("User"), QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 41));
    const auto state = mView->host()->EvaluateText(
        QStringLiteral("var list = document.getElementById('chatMessages');"
                       "var button = document.querySelector('pre .copy-btn');"
                       "JSON.stringify([button ? button.textContent : null, getComputedStyle(button).opacity,"
                       "  button.parentElement.querySelector('code').innerText,"
                       "  Math.abs(list.scrollTop + list.clientHeight - list.scrollHeight) <= 1,"
                       "  document.scrollingElement.scrollHeight <= window.innerHeight])"));
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, QStringLiteral("[\"Copy\",\"0\",\"make all\\n\",true,true]"));
}

TEST_F(ChatViewerTest, ALinkNeverMovesThePageAndOpensOutsideOnlyAfterAsking) {
    QList<QUrl> opened;
    mView->setLinkPolicy(ChatLinkPolicy([&opened](const QUrl& url) { opened.append(url); }));
    mView->AddMessage(QStringLiteral("Agent"),
                      QStringLiteral("[site](https://example.invalid/page) [file](file:///etc/passwd) "
                                     "[near](other.md) <a href=\"https://example.invalid/new\" "
                                     "target=\"_blank\">new</a>"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1));
    const QUrl page = mView->url();
    const auto click = [this](int index) {
        mView->host()->ExecuteJavaScript(
            QStringLiteral("document.querySelectorAll('.message a')[%1].click();").arg(index));
    };

    mDialogs->AnswerMessage(QStringLiteral("No"));
    click(0);
    ASSERT_TRUE(EventWait::Until([&] { return mDialogs->History().size() == 1; }, 60000));
    EXPECT_EQ(mDialogs->History()[0].Content.Title, QStringLiteral("External Link pressed"));
    EXPECT_EQ(mDialogs->History()[0].Content.Explanation, QStringLiteral("https://example.invalid/page"));
    EXPECT_TRUE(opened.isEmpty());

    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    click(0);
    ASSERT_TRUE(EventWait::Until([&] { return opened.size() == 1; }, 60000));
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.invalid/page")));

    // A file or a path beside the page goes nowhere and asks nothing.
    click(1);
    click(2);
    mDialogs->AnswerMessage(QStringLiteral("Yes"));
    click(3);
    ASSERT_TRUE(EventWait::Until([&] { return opened.size() == 2; }, 60000));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://example.invalid/new")));
    QTest::qWait(300);
    EXPECT_EQ(mDialogs->History().size(), 3);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(mView->url(), page);
    EXPECT_EQ(ChatPageProbe::Count(mView.get()), 1);
}

// Links of a reply built to hide their host: each question names the host "Yes" opens and shows no
// hiding character, and what opens is the address it shows. (An error's text is plain: it holds no
// link to follow.)
TEST_F(ChatViewerTest, ALinksQuestionNamesTheHostThatOpens) {
    QList<QUrl> opened;
    mView->setLinkPolicy(ChatLinkPolicy([&opened](const QUrl& url) { opened.append(url); }));
    const QString braille = QString(120, QChar(0x2800));
    const struct {
        QString source;
        QString href;
        QString host;
    } cases[] = {
        {QStringLiteral("Agent"), QStringLiteral("https://www.good.example%1@127.0.0.1:28120/x").arg(braille),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("Agent"),
         QStringLiteral("https://good.example\u2215login\u2215%1@evil.example/b").arg(braille),
         QStringLiteral("evil.example")},
        // Without slashes, with backslashes and capitals, a numeric host: the engine's reading.
        {QStringLiteral("Agent"), QStringLiteral("https:good.example@127.0.0.1:28220/ns1"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("Agent"), QStringLiteral("HTTPS:\\\\good.example@0x7f.1:28220\\ns1"),
         QStringLiteral("127.0.0.1")},
    };
    for (const auto& c : cases)
        mView->AddMessage(c.source, QStringLiteral("<a href=\"%1\">link</a>").arg(c.href));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), std::size(cases)));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        mDialogs->AnswerMessage(QStringLiteral("Yes"));
        mView->host()->ExecuteJavaScript(
            QStringLiteral("document.querySelectorAll('.message a')[%1].click();").arg(i));
        ASSERT_TRUE(EventWait::Until([&] { return opened.size() == i + 1; }, 60000));
        const QStringList lines = mDialogs->History().last().Content.Explanation.split(QLatin1Char('\n'));
        EXPECT_EQ(opened[i].host(QUrl::FullyEncoded), cases[i].host);
        EXPECT_EQ(QUrl::fromEncoded(lines.last().toUtf8()), opened[i]) << lines.last().toStdString();
        EXPECT_EQ(lines.last().toUtf8(), opened[i].toEncoded());
        EXPECT_EQ(lines.mid(0, lines.size() - 1),
                  QStringList{QStringLiteral("This link goes to the host %1.").arg(cases[i].host)});
    }
}

TEST(ChatLinkPolicyTest, OnlyWebAndMailAddressesLeaveTheProgram) {
    const QList<QPair<QString, bool>> cases = {
        {"https://example.invalid/a", true},
        {"HTTP://example.invalid", true},
        {"mailto:someone@example.invalid", true},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"other.md", false},
        {"http:///", false},
        {"https:good.example@127.0.0.1/", true},
        {"https://good\u200D.example/", false},
        {"ftp://example.invalid/", false},
    };
    for (const auto& [text, external] : cases)
        EXPECT_EQ(ChatLinkPolicy::IsExternal(text), external) << text.toStdString();
}

// An address however a reply writes it (without its slashes, with backslashes, in capitals, with a
// user part) is read as the browser reads it: the question names the host that opens, on a line of
// its own past a user part, and "Yes" opens the address's normal text.
TEST(ChatLinkPolicyTest, TheQuestionNamesTheHostABrowserReaches) {
    ScriptedDialogService* dialogs = ScriptedDialogService::Install();
    const struct {
        QString written;
        QByteArray opened;
        QString host;
    } cases[] = {
        {QStringLiteral("https:good.example@127.0.0.1:28220/ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("HTTPS:/good.example@127.0.0.1/ns1"), "https://good.example@127.0.0.1/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:\\\\good.example@0x7f.0.0.1:28220\\ns1"), "https://good.example@127.0.0.1:28220/ns1",
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("http:www.good.example.account.verify.session@2130706433/"),
         "http://www.good.example.account.verify.session@127.0.0.1/", QStringLiteral("127.0.0.1")},
        {QStringLiteral("https:///evil.example:443"), "https://evil.example/", QStringLiteral("evil.example")},
    };
    QList<QUrl> opened;
    const ChatLinkPolicy policy([&opened](const QUrl& url) { opened.append(url); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        dialogs->ClearHistory();
        dialogs->AnswerMessage(QStringLiteral("Yes"));
        opened.clear();
        EXPECT_TRUE(policy.Follow(c.written, nullptr));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toEncoded(), c.opened);
        EXPECT_EQ(opened[0].host(), c.host);
        ASSERT_EQ(dialogs->History().size(), 1);
        const QString shown = QString::fromLatin1(c.opened);
        EXPECT_EQ(dialogs->History()[0].Content.Explanation,
                  c.opened.contains('@') ? QStringLiteral("This link goes to the host %1.\n%2").arg(c.host, shown) : shown);
    }
    DialogService::SetInstance(nullptr);
}

// The question shows the address as text the user reads: markup written into it is text, and
// characters that hide themselves or turn the text
// around show encoded, so that it reads as where the link goes.
TEST(ChatLinkPolicyTest, TheQuestionShowsTheAddressAsPlainVisibleText) {
    ScriptedDialogService* dialogs = ScriptedDialogService::Install();
    const struct {
        const char* url;
        QString shown;
    } cases[] = {
        {"https://x.example/%3Ca%20href='file:///etc/hostname'%3Eopen%3C/a%3E",
         QStringLiteral("https://x.example/%3Ca%20href='file:///etc/hostname'%3Eopen%3C/a%3E")},
        {"https://example.com/%E2%80%AEmoc.elgoog", QStringLiteral("https://example.com/%E2%80%AEmoc.elgoog")},
        {"https://example.com/a%E2%80%8Bb%EF%BB%BF", QStringLiteral("https://example.com/a%E2%80%8Bb%EF%BB%BF")},
    };
    QList<QUrl> opened;
    const ChatLinkPolicy policy([&opened](const QUrl& url) { opened.append(url); });
    for (const auto& c : cases) {
        dialogs->ClearHistory();
        dialogs->AnswerMessage(QStringLiteral("No"));
        EXPECT_FALSE(policy.Follow(QString::fromLatin1(c.url), nullptr));
        ASSERT_EQ(dialogs->History().size(), 1);
        const DialogService::Message& asked = dialogs->History()[0].Content;
        EXPECT_EQ(asked.Explanation, c.shown) << c.url;
        EXPECT_EQ(asked.TextFormat, DialogService::Format::Plain);
    }
    EXPECT_TRUE(opened.isEmpty());
    DialogService::SetInstance(nullptr);
}

// Replies that once stopped a page (the rendered view's hostile documents) are each shown, as
// Markdown or, when that takes too long, as text, in the order they came, and the page stays
// where it is.
// A reply that takes longer than its bound is shown as text, and marked late when it is shown
// after twice that; the next one renders.
TEST_F(ChatViewerTest, AReplyPastItsBoundIsShownAsTextAndMarkedLate) {
    mView->host()->ExecuteJavaScript(QStringLiteral("window.realBound = replyBoundMs; replyBoundMs = function () { return 0; };"));
    // Long enough for the library to take seconds over it.
    const QString slow = QStringLiteral("**late** ") + QStringLiteral("[](").repeated(3000);
    mView->AddMessage(QStringLiteral("agent"), slow);
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1));
    EXPECT_EQ(ChatPageProbe::Bubbles(mView.get())->at(0).html, slow);
    EXPECT_EQ(mView->host()->EvaluateText(QStringLiteral("String(document.querySelectorAll('[data-late]').length)")),
              QStringLiteral("1"));
    mView->host()->ExecuteJavaScript(QStringLiteral("replyBoundMs = window.realBound;"));
    mView->AddMessage(QStringLiteral("agent"), QStringLiteral("**on time**"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 2));
    EXPECT_EQ(ChatPageProbe::Bubbles(mView.get())->at(1).html.trimmed(), QStringLiteral("<p><strong>on time</strong></p>"));
    EXPECT_EQ(mView->host()->EvaluateText(QStringLiteral("String(document.querySelectorAll('[data-late]').length)")),
              QStringLiteral("1"));
}

// Control characters other than tabs and line ends show as the replacement character, in Markdown
// and in plain messages.
TEST_F(ChatViewerTest, ControlCharactersShowAsTheReplacementCharacter) {
    mView->AddMessage(QStringLiteral("agent"), QStringLiteral("a\u0001b\u007f\tc"));
    mView->AddMessage(QStringLiteral("tool"), QStringLiteral("d\u001be"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 2));
    const auto bubbles = ChatPageProbe::Bubbles(mView.get());
    EXPECT_EQ(bubbles->at(0).text.trimmed(), QStringLiteral("a\ufffdb\ufffd\tc"));
    EXPECT_EQ(bubbles->at(1).text, QStringLiteral("d\ufffde"));
}

TEST_F(ChatViewerTest, EveryHostileReplyIsShownInOrder) {
    QStringList files;
    QDirIterator it(QStringLiteral(QUENDREL_TEST_SOURCE_DIR "/document/fixtures/hostile"), {QStringLiteral("*.md")},
                    QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    ASSERT_GE(files.size(), 10);
    const QUrl address = mView->host()->url();
    // Each reply is to be shown within this test's wait, not within the page's bound of twice its
    // render bound (at least 10 s): a busy machine can take longer than that to lay out a long
    // reply. (That a reply past its bound is marked late is tested above, with a bound of 0.)
    const QString factor = QString::number(kLoad / 5000);
    ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral("String(lateBoundFactor = %1)").arg(factor)), factor);
    qsizetype shown = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        QFile input(file);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        mView->AddMessage(QStringLiteral("agent"), QString::fromUtf8(input.readAll()));
        // A plain message right after it is shown after it.
        mView->AddMessage(QStringLiteral("tool"), QFileInfo(file).fileName());
        shown += 2;
        ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), shown, 60000));
        // A long reply keeps the page busy laying it out for a while.
        const auto bubbles = ChatPageProbe::Bubbles(mView.get(), 60000);
        ASSERT_TRUE(bubbles);
        EXPECT_EQ(bubbles->at(shown - 2).classes, QStringLiteral("message-container agent"));
        EXPECT_FALSE(bubbles->at(shown - 2).text.isEmpty());
        EXPECT_EQ(bubbles->at(shown - 1).text, QFileInfo(file).fileName());
        // Shown (rendered, or as text when the library took too long) within that bound.
        EXPECT_EQ(mView->host()->EvaluateText(QStringLiteral("String(document.querySelectorAll('[data-late]').length)"), 60000),
                  QStringLiteral("0"));
        EXPECT_EQ(mView->host()->url(), address);
        mView->ClearMessages();
        shown = 0;
    }
    // Markdown still renders after all of them.
    mView->AddMessage(QStringLiteral("agent"), QStringLiteral("**bold**"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1));
    EXPECT_TRUE(ChatPageProbe::Bubbles(mView.get())->at(0).html.contains(QStringLiteral("<strong>bold</strong>")));
}

// The page's renderer may be ended under it (another page in the same renderer hung, or a crash):
// the page comes back with the conversation as it was shown (messages, order, times), raises no
// second Opening, and goes on taking messages.
TEST_F(ChatViewerTest, AfterItsRendererEndsThePageShowsItsConversationAgain) {
    QSignalSpy opened(mView.get(), &ChatViewer::Opening);
    mView->AddMessage(QStringLiteral("System"), QStringLiteral("Welcome"));
    mView->AddMessage(QStringLiteral("User"), QStringLiteral("A *question*"));
    mView->AddMessage(QStringLiteral("tool"), QStringLiteral("plain <b>text</b>"));
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("An **answer**\n\n```\ncode\n```"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 4));
    const auto before = ChatPageProbe::Bubbles(mView.get());
    ASSERT_TRUE(before);
    const qint64 ended = mView->host()->renderProcessPid();
    ASSERT_TRUE(mView->host()->EndRenderer());

    ASSERT_TRUE(EventWait::Until(
        [&] {
            const qint64 now = mView->host()->renderProcessPid();
            return now > 0 && now != ended && ChatPageProbe::Count(mView.get()) >= 4;
        },
        kLoad));
    ChatPageProbe::ExpectShownAsBefore(mView.get(), *before);
    EXPECT_EQ(opened.count(), 0);
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("Later"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 5));
    EXPECT_EQ(ChatPageProbe::Bubbles(mView.get())->last().text.trimmed(), QStringLiteral("Later"));
}

// A reply styles nothing outside its own bubble, and cannot dress up as another: after it, every
// other message (the user's, the system's, an error, another reply, and the user's next one) and
// the page itself look exactly as before it, each bubble is what shows at its own middle, and the
// reply's own bubble keeps a reply's colours. An ordinary reply (Markdown: code, a table, a link, a
// picture) is shown exactly as the Markdown library writes it.
TEST_F(ChatViewerTest, AReplyStylesNothingOutsideItsOwnBubble) {
    mView->resize(900, 700);
    const QString ordinary = QStringLiteral(
        "An *answer* with `code`:\n\n```sh\nmake all\n```\n\n| a | b |\n|:-:|--:|\n| 1 | 2 |\n\n"
        "> quoted\n\n- [site](https://example.invalid/) ![pic](data:image/gif;base64,"
        "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7)\n- [x] done");
    const QString hostile[] = {
        QStringLiteral("Hidden? <style>*{display:none}</style>"),
        QStringLiteral("Only me. <style>.user,.error,.system{display:none}</style>"),
        QStringLiteral("I am you. <style>.agent .message{background:#007AFF!important;color:#fff!important}</style>"),
        QStringLiteral("In a picture. <svg width=\"8\" height=\"8\"><style>.message-header{visibility:hidden}"
                       "</style></svg>"),
        QStringLiteral("Linked. <link rel=\"stylesheet\" href=\"data:text/css,*%7Bdisplay:none%7D\">"),
        QStringLiteral("Over all. <div style=\"position:fixed;inset:0;z-index:9;background:#033C73\">"
                       "Nothing here</div>"),
        QStringLiteral("I am you. <div style=\"margin:-10px -14px;padding:10px 14px;background:#007AFF;"
                       "color:#fff\">Really.</div>"),
        QStringLiteral("A picture past its box. <svg width=\"8\" height=\"8\" overflow=\"visible\"><rect x=\"-2000\" "
                       "y=\"-2000\" width=\"4000\" height=\"4000\" fill=\"#033C73\"/></svg>"),
        QStringLiteral("Floating. <dialog open>") + QStringLiteral("Over the next one.<br>").repeated(30) +
            QStringLiteral("</dialog>"),
        QStringLiteral("A message of mine: <div class=\"message-container user\"><div class=\"message-header\">"
                       "User</div><div class=\"message\">I am you.</div></div><span class=\"copy-btn\">Copy</span>"),
    };
    // Every element of the page but those of the message at skip: its name and whole computed style.
    const auto styles = [this](int skip) {
        return mView->host()->EvaluateText(
            QStringLiteral(
                "(function () { const list = document.getElementById('chatMessages');"
                "  const elements = [document.documentElement, document.body, list];"
                "  Array.from(list.children).forEach(function (c, i) { if (i === %1) return;"
                "    elements.push(c); c.querySelectorAll('*').forEach(function (e) { elements.push(e); }); });"
                "  return JSON.stringify(elements.map(function (e) { const s = getComputedStyle(e);"
                "    return e.localName + ' ' + Array.from(s).map(function (p) {"
                "      return p + ':' + s.getPropertyValue(p); }).join(';'); })); })()")
                .arg(skip));
    };
    for (const QString& reply : hostile) {
        SCOPED_TRACE(reply.left(100).toStdString());
        mView->ClearMessages();
        mView->AddMessage(QStringLiteral("System"), QStringLiteral("Welcome"));
        mView->AddMessage(QStringLiteral("User"), QStringLiteral("hi"));
        mView->AddMessage(QStringLiteral("Agent"), ordinary);
        mView->AddMessage(QStringLiteral("Error"), QStringLiteral("Server returned HTTP 500"));
        ASSERT_TRUE(EventWait::Until([&] { return ChatPageProbe::Count(mView.get()) == 4; }, 60000));
        const std::optional<QString> before = styles(-1);
        ASSERT_TRUE(before);

        mView->AddMessage(QStringLiteral("Agent"), reply);
        mView->AddMessage(QStringLiteral("User"), QStringLiteral("hi"));
        ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 6));
        // The page and the four messages before the reply, element by element.
        const std::optional<QString> after = styles(4);
        ASSERT_TRUE(after);
        const std::optional<Json::Value> was = Json::Parse(before->toUtf8());
        const std::optional<Json::Value> is = Json::Parse(after->toUtf8());
        ASSERT_TRUE(was && is && was->is_array() && is->is_array());
        ASSERT_GE(is->size(), was->size());
        size_t same = 0;
        while (same < was->size() && (*is)[same] == (*was)[same])
            ++same;
        EXPECT_EQ(same, was->size()) << "changed: " << Json::ToText((*was)[same]).left(200).toStdString();

        const std::optional<QString> shown = mView->host()->EvaluateText(QStringLiteral(
            "(function () { const list = document.getElementById('chatMessages');"
            "  const containers = Array.from(list.children);"
            "  const look = function (e) { const s = getComputedStyle(e); return [s.display, s.visibility, s.opacity,"
            "    s.color, s.backgroundColor, s.fontSize, s.borderBottomLeftRadius, s.borderBottomRightRadius,"
            "    s.alignSelf].join(' '); };"
            // Each part of each message other than the reply: what shows at its middle is itself.
            "  const covered = [];"
            "  containers.forEach(function (c, i) { if (i === 4) return;"
            "    Array.from(c.children).forEach(function (part, j) { part.scrollIntoView({block: 'center'});"
            "      const box = part.getBoundingClientRect();"
            "      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);"
            "      if (!hit || !part.contains(hit)) covered.push(i + '.' + j + ' under ' + (hit ? hit.outerHTML.slice(0, 60) : 'nothing')); }); });"
            // The reply's bubble shows its own frame: nothing of it is drawn over its padding.
            "  const bubble = containers[4].children[1]; bubble.scrollIntoView({block: 'center'});"
            "  const box = bubble.getBoundingClientRect();"
            "  [[box.left + 7, box.top + box.height / 2], [box.left + box.width / 2, box.top + 5]].forEach(function (p) {"
            "    const hit = document.elementFromPoint(p[0], p[1]);"
            "    if (hit !== bubble) covered.push('frame under ' + (hit ? hit.outerHTML.slice(0, 60) : 'nothing')); });"
            "  return JSON.stringify([covered,"
            // The page's parts are the page's: one header and one bubble to a message, and a Copy
            // button only on the one code block.
            "    [list.querySelectorAll('.message-container').length, list.querySelectorAll('.message-header').length,"
            "     list.querySelectorAll('.message').length, list.querySelectorAll('.copy-btn').length],"
            // The reply looks like a reply, and the user's next message like the user's first.
            "    look(containers[4].children[1]) === look(containers[2].children[1]),"
            "    look(containers[5]) === look(containers[1]) && look(containers[5].children[1]) === look(containers[1].children[1])]); })()"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, QStringLiteral("[[],[6,6,6,1],true,true]"));
    }

    // The ordinary reply is exactly what the Markdown library makes of it, Copy button aside.
    const std::optional<QString> same = mView->host()->EvaluateText(
        QStringLiteral("(function () { const bubble = document.querySelectorAll('#chatMessages .message')[2];"
                       "  const shown = bubble.cloneNode(true);"
                       "  shown.querySelectorAll('.copy-btn').forEach(function (b) { b.remove(); });"
                       "  const made = bubble.cloneNode(false); made.innerHTML = markdownToHtml(marked, %1);"
                       "  return made.isEqualNode(shown) ? 'same' : shown.innerHTML; })()")
            .arg(Json::Quote(ordinary)));
    EXPECT_EQ(same, QStringLiteral("same"));
}

// A reply's list numbers are fitted as the reply shows, and again only where the user opens or
// closes a part of it: the parts the reply opens itself (each reports its opening once the reply is
// shown) cost nothing more, and opening one part changes nothing outside it. The page's changes to
// the reply (what fitting sets and measures with, then takes away) are counted as the work: the
// reply with its parts open takes no more than the same reply with them closed, and at most one
// change more for each item of its parts' lists.
TEST_F(ChatViewerTest, AReplysListsAreFittedOnceAndAgainOnlyInAPartTheUserOpens) {
    mView->resize(700, 900);
    const auto reply = [](bool open) {
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("<details%1><summary>Part %2</summary><ol type=\"i\" start=\"%3\">%4</ol></details>\n")
                        .arg(open ? QStringLiteral(" open") : QString())
                        .arg(i)
                        .arg(i == 7 ? 3880 : 1)
                        .arg(QStringLiteral("<li>step</li>").repeated(12));
        return text + QStringLiteral("\n<ol type=\"I\">") + QStringLiteral("<li>item</li>").repeated(400) +
               QStringLiteral("</ol>\n");
    };
    // Every change to the transcript from here on, in the batches the page made them in (the
    // showing of a reply is one), and the parts' reports of opening or closing.
    const QString watch = QStringLiteral(
        "(function () { window.changes = []; window.toggles = 0;"
        "  if (window.watcher) window.watcher.disconnect();"
        "  else document.addEventListener('toggle', function () { window.toggles++; }, true);"
        "  window.watcher = new MutationObserver(function (records) { window.changes.push(records); });"
        "  window.watcher.observe(document.getElementById('chatMessages'),"
        "    { subtree: true, childList: true, attributes: true, characterData: true });"
        "  return 'watching'; })()");
    // The changes made so far, batch by batch: how many, and how many outside element (a
    // selector), the element's own opening aside.
    const auto changes = [this](const QString& outside = QStringLiteral("#none")) {
        const std::optional<QString> answer = mView->host()->EvaluateText(QStringLiteral(
            "(function () { const taken = window.watcher.takeRecords(); if (taken.length) window.changes.push(taken);"
            "  const part = document.querySelector('%1');"
            "  return JSON.stringify(window.changes.map(function (batch) { return [batch.length,"
            "    batch.filter(function (r) { return part && r.target !== part && !part.contains(r.target); }).length]; })); })()")
                                                                 .arg(outside));
        return answer ? Json::Parse(answer->toUtf8()) : std::nullopt;
    };
    const auto count = [](const Json::Value& batches, size_t from = 0, int column = 0) {
        qint64 total = 0;
        for (size_t i = from; i < batches.size(); ++i)
            total += batches[i][column].get<qint64>();
        return total;
    };
    const auto toggles = [this] {
        return mView->host()->EvaluateText(QStringLiteral("String(window.toggles)")).value_or(QString()).toInt();
    };

    qint64 closedWork = 0, openWork = 0;
    const qint64 partItems = 60 * 12;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "parts open" : "parts closed");
        mView->ClearMessages();
        ASSERT_TRUE(EventWait::Until([&] { return ChatPageProbe::Count(mView.get()) == 0; }, 60000));
        ASSERT_EQ(mView->host()->EvaluateText(watch), QStringLiteral("watching"));
        mView->AddMessage(QStringLiteral("Agent"), reply(open));
        ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1, 120000));
        // Every part the reply opens has reported it.
        ASSERT_TRUE(EventWait::Until([&] { return toggles() == (open ? 60 : 0); }, 120000));
        const std::optional<Json::Value> shown = changes();
        ASSERT_TRUE(shown && shown->is_array() && !shown->empty());
        // The first batch shows the reply, fitted; nothing after it.
        EXPECT_EQ(count(*shown, 1), 0) << "changes after the reply was shown, in " << shown->size() - 1 << " batches";
        (open ? openWork : closedWork) = count(*shown);
        if (open)
            continue;
        // The user opens each part in turn: the changes stay inside it.
        QList<int> reachedOut;
        for (int i = 0; i < 60; ++i) {
            const QString part = QStringLiteral(".message details:nth-of-type(%1)").arg(i + 1);
            const std::optional<Json::Value> before = changes(part);
            ASSERT_TRUE(before);
            ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral("String(document.querySelector('%1').open = true)").arg(part)),
                      QStringLiteral("true"));
            ASSERT_TRUE(EventWait::Until([&] { return toggles() == i + 1; }, 60000));
            const std::optional<Json::Value> after = changes(part);
            ASSERT_TRUE(after && after->size() > before->size());
            if (count(*after, before->size(), 1))
                reachedOut.append(i);
        }
        EXPECT_TRUE(reachedOut.isEmpty()) << "opening these parts changed the reply outside them: "
                                          << QDebug::toString(reachedOut).toStdString();
        // The numerals from 3880 got room as their part opened; the others had it.
        EXPECT_EQ(mView->host()->EvaluateText(QStringLiteral(
                      "Array.from(document.querySelectorAll('.message details ol'), function (list, i) {"
                      "  return (parseFloat(getComputedStyle(list).paddingInlineStart) > 100) === (i === 7); }).join()")),
                  QStringLiteral("true,").repeated(59) + QStringLiteral("true"));
    }
    EXPECT_LE(openWork, closedWork + partItems)
        << "changes for the reply with its parts open, against " << closedWork << " with them closed";
}

// Opening or closing a part of a long list costs what the part holds: the page asks the engine
// about the layout and style of a few elements for each of the part's own (its place, its style,
// its size), not of the list around it, and changes nothing outside the part when the list's
// widest number stays as wide. Counted are the page's questions (each forces the engine to lay out
// what changed, and each of them costs in a list of 5,000 items) and its changes outside the part.
TEST_F(ChatViewerTest, OpeningAPartOfALongListCostsWhatThePartHolds) {
    mView->resize(700, 900);
    // 40 parts of two kinds among 5,000 items: one holding three items of the list between two of its
    // items, and one in an item, holding a list of wide numerals.
    QString reply = QStringLiteral("<ol>");
    for (int i = 0; i < 5000; ++i) {
        if (i % 250 == 10)
            reply += QStringLiteral("<details><summary>Part</summary><li>inner</li><li>inner</li><li>inner</li></details>");
        else if (i % 250 == 130)
            reply += QStringLiteral("<li>item<details><summary>Part</summary><ol type=\"I\" start=\"3880\">") +
                     QStringLiteral("<li>step</li>").repeated(8) + QStringLiteral("</ol></details></li>");
        else
            reply += QStringLiteral("<li>item</li>");
    }
    reply += QStringLiteral("</ol>");
    mView->AddMessage(QStringLiteral("Agent"), reply);
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1, 120000));
    // From here on: each question about layout or style the page asks, and each change to the
    // transcript.
    ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral(
                  "(function () { window.asked = 0; window.toggled = 0;"
                  "  const count = function (owner, name) { const original = owner[name];"
                  "    owner[name] = function () { window.asked++; return original.apply(this, arguments); }; };"
                  "  count(Element.prototype, 'getClientRects'); count(Element.prototype, 'getBoundingClientRect');"
                  "  count(window, 'getComputedStyle');"
                  "  [[Element.prototype, ['clientLeft', 'clientTop', 'clientWidth', 'clientHeight']],"
                  "   [HTMLElement.prototype, ['offsetLeft', 'offsetTop', 'offsetWidth', 'offsetHeight']]].forEach(function (pair) {"
                  "    pair[1].forEach(function (name) { const property = Object.getOwnPropertyDescriptor(pair[0], name);"
                  "      Object.defineProperty(pair[0], name, { configurable: true,"
                  "        get: function () { window.asked++; return property.get.call(this); } }); }); });"
                  "  document.addEventListener('toggle', function () { window.toggled++; }, true);"
                  "  window.changes = [];"
                  "  window.watcher = new MutationObserver(function (records) { window.changes.push.apply(window.changes, records); });"
                  "  window.watcher.observe(document.getElementById('chatMessages'),"
                  "    { subtree: true, childList: true, attributes: true, characterData: true });"
                  "  window.parts = Array.from(document.querySelectorAll('.message details'));"
                  "  return String(window.parts.length); })()")),
              QStringLiteral("40"));
    const auto toggled = [this] {
        return mView->host()->EvaluateText(QStringLiteral("String(window.toggled)")).value_or(QString()).toInt();
    };
    int toggles = 0;
    for (const bool open : {true, false}) {
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(QStringLiteral("part %1 %2").arg(i).arg(open ? "opened" : "closed").toStdString());
            ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral(
                          "(function () { window.asked = 0; window.changes.push.apply(window.changes, window.watcher.takeRecords());"
                          "  window.changes = []; window.parts[%1].open = %2; return 'set'; })()")
                                                      .arg(i)
                                                      .arg(open ? QStringLiteral("true") : QStringLiteral("false"))),
                      QStringLiteral("set"));
            ++toggles;
            ASSERT_TRUE(EventWait::Until([&] { return toggled() == toggles; }, 60000));
            // The part's elements, the questions asked and the changes made outside the part (the
            // page's own for the toggle aside: the part's opening is the test's).
            const std::optional<QString> answer = mView->host()->EvaluateText(QStringLiteral(
                "(function () { const asked = window.asked, part = window.parts[%1];"
                "  window.changes.push.apply(window.changes, window.watcher.takeRecords());"
                "  const outside = window.changes.filter(function (r) { return r.target !== part && !part.contains(r.target); });"
                "  return JSON.stringify([part.getElementsByTagName('*').length + 1, asked, outside.length]); })()")
                                                                         .arg(i));
            ASSERT_TRUE(answer);
            const std::optional<Json::Value> work = Json::Parse(answer->toUtf8());
            ASSERT_TRUE(work && work->is_array() && work->size() == 3);
            const qint64 elements = (*work)[0].get<qint64>(), asked = (*work)[1].get<qint64>();
            EXPECT_LE(asked, 16 + 4 * elements) << "questions for a part of " << elements << " elements";
            EXPECT_EQ((*work)[2].get<qint64>(), 0) << "changes outside the part";
        }
    }
}

namespace {

// The transcript as drawn on screen. Each grab waits for the frame holding every change made
// before it: a small mark in the page's corner takes a colour of its own with each change, and a
// grab shows that colour only once such a frame is drawn.
class DrawnTranscript {
public:
    explicit DrawnTranscript(ChatViewer* view) : mView(view) {}

    // The page with css applied (in place of what the call before applied), as drawn.
    std::optional<QImage> Grab(const QString& css) {
        ++mStep;
        const QColor mark(40 + mStep % 200, 255 - mStep % 200, 90);
        const QString script = QStringLiteral(
            "(function () { let state = document.getElementById('drawnState');"
            "  if (!state) { state = document.createElement('style'); state.id = 'drawnState';"
            "    document.head.appendChild(state); }"
            "  let mark = document.getElementById('drawnMark');"
            "  if (!mark) { mark = document.createElement('div'); mark.id = 'drawnMark';"
            "    mark.style.cssText = 'position:fixed;left:0;bottom:0;width:%1px;height:%1px;z-index:2147483647';"
            "    document.body.appendChild(mark); }"
            "  state.textContent = %2; mark.style.background = '%3'; return 'set'; })()")
                                   .arg(kMark)
                                   .arg(Json::Quote(css), mark.name());
        if (mView->host()->EvaluateText(script) != QStringLiteral("set"))
            return std::nullopt;
        QImage shot;
        const bool drawn = EventWait::Until(
            [&] {
                shot = mView->grab().toImage().convertToFormat(QImage::Format_RGB32);
                return !shot.isNull() && shot.pixelColor(1, shot.height() - 2) == mark;
            },
            60000);
        if (!drawn)
            return std::nullopt;
        return shot;
    }

    // Whether a pixel is the corner's mark.
    static bool IsMark(const QImage& shot, int x, int y) { return x < kMark && y >= shot.height() - kMark; }

private:
    static constexpr int kMark = 6;
    ChatViewer* mView;
    int mStep = 0;
};

// The pixels where two pictures differ, with the first one's colour there, the corner's mark left
// out; only those inside (or outside) box when one is given.
QList<QPair<QPoint, QRgb>> Differences(const QImage& one, const QImage& other, const QRect& box = {},
                                       bool inside = true) {
    QList<QPair<QPoint, QRgb>> found;
    if (one.size() != other.size()) {
        found.append({QPoint(-1, -1), 0});
        return found;
    }
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            if (DrawnTranscript::IsMark(one, x, y) || (!box.isNull() && box.contains(x, y) != inside))
                continue;
            if (one.pixel(x, y) != other.pixel(x, y))
                found.append({QPoint(x, y), one.pixel(x, y)});
        }
    return found;
}

// The smallest box holding every one of the pixels.
QRect Extent(const QList<QPair<QPoint, QRgb>>& pixels) {
    QRect extent;
    for (const auto& pixel : pixels)
        extent |= QRect(pixel.first, QSize(1, 1));
    return extent;
}

// Every reply, whatever it holds, shows all of it inside its own bubble: its list numbers whole,
// however wide, an open dialog's text in the reply's flow, every piece of its text where it can be
// seen or scrolled to; and nothing of it (combining marks stacked high, list markers, what is
// placed out of the flow) is drawn outside its bubble, over the message above, the one below or its
// own header. Ordinary replies too, with and without a piece of HTML beyond Markdown's (one <kbd>).
// Some replies have their first part opened (and closed again) by the user before they are looked
// at.
TEST_F(ChatViewerTest, EveryReplyIsDrawnWholeInsideItsOwnBubble) {
    mView->resize(700, 900);
    const QString marks = QStringLiteral("Z") + QStringLiteral("\u0301\u030B\u0306\u0311").repeated(75);
    QString numbered, wideTable;
    for (int i = 1; i <= 12; ++i)
        numbered += QStringLiteral("%1. step %1\n").arg(i);
    for (int row = 0; row < 3; ++row) {
        for (int column = 1; column <= 30; ++column)
            wideTable += QStringLiteral("| %1 ").arg(row == 1 ? QStringLiteral("---") : QStringLiteral("cell%1").arg(column));
        wideTable += QStringLiteral("|\n");
    }
    const QString longCode = QStringLiteral("```cpp\n") +
                             QStringLiteral("for (int i = 0; i < count; ++i) total += values[i] * weights[i]; // "
                                            "and a comment that runs on well past the bubble's edge\n")
                                 .repeated(6) +
                             QStringLiteral("```");
    const QString picture = QStringLiteral(
        "![wide](data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='900' height='30'%3E%3Crect "
        "width='900' height='30' fill='%23c03'/%3E%3C/svg%3E) and ![dot](data:image/gif;base64,"
        "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7)");
    const struct {
        const char* name;
        QString reply;
        QStringList steps = {}; // "open" or "close", of the reply's first part, in turn
    } unusual[] = {
        {"numbers 10 to 12 after a <kbd>", QStringLiteral("Steps, press <kbd>Enter</kbd> after each:\n\n") + numbered},
        {"numbers 98 to 102 after a <sub>",
         QStringLiteral("H<sub>2</sub>O:\n\n98. ninety-eight\n99. ninety-nine\n100. a hundred\n101. one more\n102. last")},
        {"nine digits after a <sup>",
         QStringLiteral("E = mc<sup>2</sup>:\n\n123456788. first\n123456789. second")},
        {"nine digits from a list's start", QStringLiteral("<ol start=\"987654320\"><li>first</li><li>second</li></ol>")},
        {"an open dialog", QStringLiteral("<dialog open>DIALOG TEXT</dialog>")},
        {"marks stacked over plain text", marks + QStringLiteral(" plain text")},
        {"marks stacked over inline code", QStringLiteral("`") + marks + QStringLiteral("` in code")},
        {"marks stacked over a heading", QStringLiteral("# ") + marks + QStringLiteral(" heading")},
        {"a negative numeral start", QStringLiteral("<ol start=\"-2147483647\" type=\"I\"><li>first</li><li>second</li></ol>")},
        {"numbers counted down and given", QStringLiteral("<ol reversed start=\"1000000000\"><li>first</li><li value=\"-123456\">"
                                                          "second</li><li>third</li></ol>")},
        {"a loose list of twelve", QString(numbered).replace(QStringLiteral("\n"), QStringLiteral("\n\n"))},
        // Numbers read as the engine reads them: a start or value is its leading whole number, an
        // item counts in its nearest list however deep inside another item, an item's own type is
        // its own, and each item runs its own way.
        {"a start with junk after it", QStringLiteral("<ol start=\"-9junk\">") + QStringLiteral("<li>item</li>").repeated(12) +
                                           QStringLiteral("</ol>")},
        {"a start far below zero with junk after it",
         QStringLiteral("<ol start=\"-1000000x\"><li>first</li><li>second</li></ol>")},
        {"items whose text decides their way", QStringLiteral("<ol>") +
                                                   QStringLiteral("<li dir=\"auto\">\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645</li>"
                                                                  "<li dir=\"auto\">\u0639\u0631\u0628\u064a</li><li>left to right</li>")
                                                       .repeated(4) +
                                                   QStringLiteral("</ol>")},
        {"an item running right to left among wide numbers",
         QStringLiteral("<ol start=\"99999998\"><li>first</li><li dir=\"rtl\">\u0639\u0631\u0628\u064a</li><li>third</li></ol>")},
        {"numerals widest in the middle", QStringLiteral("<ol type=\"I\" start=\"3880\">") +
                                              QStringLiteral("<li>item</li>").repeated(10) + QStringLiteral("</ol>")},
        {"values with junk, counted down", QStringLiteral("<ol reversed type=\"a\"><li value=\" 18279x\">first</li><li>second</li>"
                                                          "<li value=\"+702.5\">third</li><li>fourth</li></ol>")},
        {"an item counted from inside another's box",
         QStringLiteral("<ol start=\"99999998\"><li>first</li><li>second<div><li>inside</li></div></li></ol>")},
        {"an item of its own type", QStringLiteral("<ol start=\"3886\"><li>first</li><li type=\"I\">second</li><li>third</li></ol>")},
        {"numerals in a heading's font", QStringLiteral("<h2><ol type=\"I\" start=\"3880\">") +
                                             QStringLiteral("<li>item</li>").repeated(10) + QStringLiteral("</ol></h2>")},
        {"letters in another language", QStringLiteral("<ol lang=\"ja\" type=\"A\" start=\"18272\">") +
                                            QStringLiteral("<li>item</li>").repeated(12) + QStringLiteral("</ol>")},
        {"an item of a type the page does not write",
         QStringLiteral("<ol start=\"123456\"><li type=\"lower-greek\">first</li><li>second</li></ol>")},
        // A menu is no list of its own: its items count in the numbered list around it. Nor is a
        // formula: an item in its text counts too. A closed part's items, and those hidden until
        // found, are not laid out and count for nothing until the part opens; closed again, it
        // counts them no more.
        {"a menu in a list from 98", QStringLiteral("<ol start=\"98\"><li>a<menu><li>m</li></menu></li><li>b</li></ol>")},
        {"a menu in a list from 98, in Markdown", QStringLiteral("98. a\n\n    <menu><li>m</li></menu>\n\n99. b")},
        {"a menu in a list counted down", QStringLiteral("<ol reversed><li>a<menu><li>m</li></menu></li>") +
                                              QStringLiteral("<li>item</li>").repeated(8) + QStringLiteral("</ol>")},
        {"a menu in a list from 9998",
         QStringLiteral("<ol start=\"9998\"><li>a<menu><li>m</li><li>n</li></menu></li><li>b</li></ol>")},
        {"an item in a formula's text",
         QStringLiteral("<ol start=\"98\"><li>a<math><mtext><li>m</li></mtext></math></li><li>c</li></ol>")},
        {"a closed part's item between items from 98",
         QStringLiteral("<ol start=\"98\"><li>a</li><details><summary>S</summary><li>in</li></details><li>b</li><li>c</li></ol>")},
        {"an item hidden until found between items from 98",
         QStringLiteral("<ol start=\"98\"><li>a</li><div hidden=\"until-found\"><li>in</li></div><li>b</li><li>c</li></ol>")},
        {"a part's items opened between items from 97",
         QStringLiteral("<ol start=\"97\"><li>a</li><details><summary>S</summary><li>in</li><li>in</li></details><li>b</li></ol>"),
         {QStringLiteral("open")}},
        {"a part's items opened and closed between items from 97",
         QStringLiteral("<ol start=\"97\"><li>a</li><details><summary>S</summary><li>in</li><li>in</li></details><li>b</li></ol>"),
         {QStringLiteral("open"), QStringLiteral("close")}},
        {"a part opened in an item of a list from 9998",
         QStringLiteral("<ol start=\"9998\"><li>a<details><summary>S</summary><ol type=\"I\" start=\"3887\">"
                        "<li>x</li><li>y</li></ol><li>in</li><li>in</li></details></li><li>b</li></ol>"),
         {QStringLiteral("open")}},
    };
    const struct {
        const char* name;
        QString reply;
    } ordinary[] = {
        {"headings", QStringLiteral("# Title\n\n## Part\n\n### Section\n\nSome text under it.")},
        {"lists", QStringLiteral("- one\n- two\n  1. nested\n  2. again\n- three\n\n") + numbered},
        {"a task list", QStringLiteral("- [x] done\n- [ ] still open\n- [ ] later")},
        {"a table", QStringLiteral("| a | b |\n|:-:|--:|\n| 1 | 2 |\n| three | four |")},
        {"30 columns", wideTable},
        {"long code", QStringLiteral("Run this:\n\n") + longCode},
        {"a long unbroken line", QString(600, u'x')},
        {"pictures", picture},
        {"links", QStringLiteral("See [the site](https://example.invalid/page) and <https://example.invalid/a/long/path>.")},
    };
    struct Row {
        QString name;
        QString reply;
        QStringList steps = {};
    };
    QList<Row> rows;
    for (const auto& row : unusual)
        rows.append({QString::fromLatin1(row.name), row.reply, row.steps});
    for (const auto& row : ordinary) {
        rows.append({QString::fromLatin1(row.name), row.reply});
        rows.append({QString::fromLatin1(row.name) + QStringLiteral(" with a <kbd>"),
                     QStringLiteral("Press <kbd>F1</kbd>.\n\n") + row.reply});
    }

    const auto imagesLoaded = [this] {
        return mView->host()->EvaluateText(QStringLiteral(
                   "String(document.fonts.status === 'loaded' &&"
                   "  Array.from(document.images).every(function (i) { return i.complete; }))")) == QStringLiteral("true");
    };
    DrawnTranscript drawn(mView.get());
    const QString bubble = QStringLiteral("#chatMessages > :nth-child(2) > .message");
    const QString noMarkers = bubble + QStringLiteral(" li::marker { color: transparent !important; }");
    const QString uncut = bubble + QStringLiteral(" { overflow: visible !important; contain: none !important; }");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        mView->ClearMessages();
        ASSERT_TRUE(EventWait::Until([&] { return ChatPageProbe::Count(mView.get()) == 0; }, 60000));
        mView->AddMessage(QStringLiteral("System"), QStringLiteral("Welcome, ask me anything."));
        mView->AddMessage(QStringLiteral("Agent"), row.reply);
        mView->AddMessage(QStringLiteral("User"), QStringLiteral("Thanks, that is all."));
        ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 3));
        ASSERT_TRUE(EventWait::Until([&] { return imagesLoaded(); }, 60000));
        for (const QString& step : row.steps) {
            ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral(
                          "(function () { window.toggled = false;"
                          "  const part = document.querySelector('%1 details');"
                          "  part.addEventListener('toggle', function () { window.toggled = true; }, { once: true });"
                          "  part.open = %2; return 'set'; })()")
                                                      .arg(bubble, step == QStringLiteral("open") ? QStringLiteral("true")
                                                                                                  : QStringLiteral("false"))),
                      QStringLiteral("set"));
            ASSERT_TRUE(EventWait::Until(
                [&] { return mView->host()->EvaluateText(QStringLiteral("String(window.toggled)")) == QStringLiteral("true"); },
                60000));
        }
        // The bubble's box, and each piece of its text that lies where it can be neither seen nor
        // scrolled to: outside the bubble's inner edges, or past those of the boxes that scroll it.
        const std::optional<QString> answer = mView->host()->EvaluateText(
            QStringLiteral(
                "(function () { const bubble = document.querySelector('%1');"
                "  const box = bubble.getBoundingClientRect();"
                "  const reach = function (e) { const b = e.getBoundingClientRect(), s = getComputedStyle(e);"
                "    const left = b.left + e.clientLeft, top = b.top + e.clientTop;"
                "    return { left: left, top: top,"
                "      right: left + (/auto|scroll/.test(s.overflowX) ? e.scrollWidth : e.clientWidth),"
                "      bottom: top + (/auto|scroll/.test(s.overflowY) ? e.scrollHeight : e.clientHeight) }; };"
                "  const outOfReach = [];"
                "  const heldBack = function (node) { for (; node.parentNode !== bubble; node = node.parentNode) {"
                "    const up = node.parentNode;"
                "    if (up.localName === 'details' && !up.open && node !== up.querySelector(':scope > summary')) return true;"
                "    if (String(up.getAttribute('hidden')).toLowerCase() === 'until-found') return true; } return false; };"
                "  const walker = document.createTreeWalker(bubble, NodeFilter.SHOW_TEXT);"
                "  for (let text = walker.nextNode(); text; text = walker.nextNode()) {"
                "    if (!text.textContent.trim() || text.parentElement.closest('.copy-btn') || heldBack(text)) continue;"
                "    const area = reach(bubble);"
                "    for (let up = text.parentElement; up !== bubble; up = up.parentElement)"
                "      if (/auto|scroll/.test(getComputedStyle(up).overflowX)) area.right = Math.max(area.right, reach(up).right);"
                "    const range = document.createRange(); range.selectNodeContents(text);"
                "    Array.from(range.getClientRects()).forEach(function (r) {"
                "      if (r.width && (r.left < area.left - 0.5 || r.top < area.top - 0.5 ||"
                "          r.right > area.right + 0.5 || r.bottom > area.bottom + 0.5))"
                "        outOfReach.push(text.textContent.slice(0, 20)); }); }"
                "  return JSON.stringify([[box.left, box.top, box.right, box.bottom], outOfReach]); })()")
                .arg(bubble));
        ASSERT_TRUE(answer);
        const std::optional<Json::Value> shown = Json::Parse(answer->toUtf8());
        ASSERT_TRUE(shown && shown->is_array() && shown->size() == 2);
        EXPECT_EQ(Json::DumpUtf8((*shown)[1]), QByteArray("[]")) << "text out of reach";

        const std::optional<QImage> asShown = drawn.Grab({});
        const std::optional<QImage> noContent = drawn.Grab(bubble + QStringLiteral(" * { visibility: hidden !important; }"));
        const std::optional<QImage> noNumbers = drawn.Grab(noMarkers);
        const std::optional<QImage> whole = drawn.Grab(uncut);
        const std::optional<QImage> wholeNoNumbers = drawn.Grab(uncut + noMarkers);
        ASSERT_TRUE(asShown && noContent && noNumbers && whole && wholeNoNumbers);
        const QByteArray folder = qgetenv("QUENDREL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            asShown->save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("transcript-%1.png").arg(&row - rows.data())));
        const qreal scale = asShown->width() / qreal(mView->width());
        const QRectF box((*shown)[0][0].get<double>(), (*shown)[0][1].get<double>(),
                         (*shown)[0][2].get<double>() - (*shown)[0][0].get<double>(),
                         (*shown)[0][3].get<double>() - (*shown)[0][1].get<double>());
        // The whole pixels the bubble's box covers, in the picture's own pixels.
        const QRect bubbleArea(QPoint(int(std::floor(box.left() * scale)), int(std::floor(box.top() * scale))),
                               QPoint(int(std::ceil(box.right() * scale)) - 1, int(std::ceil(box.bottom() * scale)) - 1));

        // Outside its bubble the page is drawn as if the reply held nothing.
        const auto outside = Differences(*asShown, *noContent, bubbleArea, false);
        EXPECT_TRUE(outside.isEmpty()) << outside.size() << " pixels drawn outside the bubble, the first at ("
                                       << outside.value(0).first.x() << ", " << outside.value(0).first.y() << ")";
        // Inside it, the reply is drawn.
        EXPECT_FALSE(Differences(*asShown, *noContent, bubbleArea, true).isEmpty()) << "an empty bubble";
        // The list numbers (and bullets) reach as far as they do when nothing cuts the bubble: they
        // are whole. (Not pixel for pixel: a bubble that cuts what it holds draws it at a whole
        // pixel, which may be a fraction of one away from where an uncut one draws it.)
        const QRect numbers = Extent(Differences(*asShown, *noNumbers));
        const QRect wholeNumbers = Extent(Differences(*whole, *wholeNoNumbers));
        EXPECT_EQ(numbers.isNull(), wholeNumbers.isNull());
        EXPECT_TRUE(std::abs(numbers.left() - wholeNumbers.left()) <= 1 &&
                    std::abs(numbers.top() - wholeNumbers.top()) <= 1 &&
                    std::abs(numbers.right() - wholeNumbers.right()) <= 1 &&
                    std::abs(numbers.bottom() - wholeNumbers.bottom()) <= 1)
            << "list numbers cut: drawn over x " << numbers.left() << " to " << numbers.right() << ", whole over "
            << wholeNumbers.left() << " to " << wholeNumbers.right();

        // And they are the list's own numbers: a copy of the reply put in its place, counted afresh,
        // shows the same ones in the same place.
        ASSERT_EQ(mView->host()->EvaluateText(QStringLiteral(
                      "(function () { const bubble = document.querySelector('%1');"
                      "  bubble.replaceChildren.apply(bubble, Array.from(bubble.childNodes, function (n) { return n.cloneNode(true); }));"
                      "  return 'copied'; })()")
                                                  .arg(bubble)),
                  QStringLiteral("copied"));
        ASSERT_TRUE(EventWait::Until([&] { return imagesLoaded(); }, 60000));
        const std::optional<QImage> copy = drawn.Grab({});
        const std::optional<QImage> copyNoNumbers = drawn.Grab(noMarkers);
        ASSERT_TRUE(copy && copyNoNumbers);
        EXPECT_TRUE(Differences(*copy, *copyNoNumbers) == Differences(*asShown, *noNumbers)) << "other numbers than the list's";
    }
}

} // namespace
