// The transcript's links, forms and addresses as the user meets them: clicked with the mouse, a
// reply's link never takes the conversation away, whatever its address; the page stays where it is,
// reads no file and lists no folder.
#include "ChatPageProbe.h"
#include "ChatViewerFixture.h"
#include "EventWait.h"
#include "PageMouse.h"
#include "TestEnvironment.h"
#include "WarningLog.h"

#include "assistant/ChatLinkPolicy.h"
#include "assistant/ChatViewer.h"
#include "platform/ScriptedDialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ChatLinkClicksTest : public ChatViewerFixture {
protected:
    void SetUp() override {
        ChatViewerFixture::SetUp();
        mView->setLinkPolicy(ChatLinkPolicy([this](const QUrl& url) { mOpened.append(url); }));
    }

    // Clicks on the element that the script expression finds, as the user does.
    void mouseOn(const QString& element, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_TRUE(PageMouse::Click(mView.get(), element, button, kLoad)) << element.toStdString();
    }

    static QString linkNamed(const QString& text) {
        return QStringLiteral("Array.from(document.querySelectorAll('.message a')).find(a => a.textContent === '%1')")
            .arg(text);
    }
    static QString byId(const QString& id) { return QStringLiteral("document.getElementById('%1')").arg(id); }

    QList<QUrl> mOpened;
};

// One transparent pixel.
const QString kPixel = QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

} // namespace

// Every form of link, address and form a reply may hold, clicked with the mouse: the transcript keeps
// its page, its messages and their order; nothing opens; a web address the browser reads asks first
// (and opens on "Yes"), and nothing else asks. An address the page cannot read is dropped and
// logged, as the rendered document's page drops it. A link to a place in the page goes there.
TEST_F(ChatLinkClicksTest, NoLinkOfAReplyTakesTheTranscriptAway) {
    enum class Outcome { Asks, Unreadable, Relative, Nothing };
    const struct {
        QString reply;
        QString element;
        Outcome outcome;
        // Asks: the address the question shows; "Yes" opens it when answer is "Yes".
        QString shown = {};
        QString answer = QStringLiteral("No");
        Qt::MouseButton button = Qt::LeftButton;
    } cases[] = {
        // The forms, as the Markdown library writes them ("https:%5Cevil.example%5Cl3",
        // "http://%5B::1%5D/l9") and as written in HTML.
        {QStringLiteral("[L3](https:\\\\evil.example\\l3)"), linkNamed("L3"), Outcome::Unreadable},
        {QStringLiteral("[L9](http://[::1]/l9)"), linkNamed("L9"), Outcome::Unreadable},
        {QStringLiteral("[L9](http://[::1]/l9)"), linkNamed("L9"), Outcome::Unreadable, {}, {}, Qt::MiddleButton},
        {QStringLiteral("<a id=\"h3\" href=\"https:\\\\evil.example\\l3\">L3 as HTML</a>"), byId("h3"), Outcome::Asks,
         QStringLiteral("https://evil.example/l3")},
        {QStringLiteral("<a id=\"h9\" href=\"http://[::1]/l9\">L9 as HTML</a>"), byId("h9"), Outcome::Asks,
         QStringLiteral("http://[::1]/l9")},
        // Other addresses no browser reads.
        {QStringLiteral("<a id=\"u1\" href=\"https://256.0.0.1/x\">u1</a>"), byId("u1"), Outcome::Unreadable},
        {QStringLiteral("<a id=\"u2\" href=\"http://ex%00ample.example/\">u2</a>"), byId("u2"), Outcome::Unreadable},
        {QStringLiteral("<a id=\"u3\" href=\"https://[::1/x\">u3</a>"), byId("u3"), Outcome::Unreadable},
        {QStringLiteral("<a id=\"u4\" href=\"http://example.invalid:99999/\">u4</a>"), byId("u4"), Outcome::Unreadable},
        {QStringLiteral("[u5](https://%5Cevil.example/u5)"), linkNamed("u5"), Outcome::Unreadable},
        // Addresses of files and folders, relative or not.
        {QStringLiteral("[up](../)"), linkNamed("up"), Outcome::Relative},
        {QStringLiteral("[near](home.md)"), linkNamed("near"), Outcome::Relative},
        {QStringLiteral("[root](/etc/passwd)"), linkNamed("root"), Outcome::Relative},
        {QStringLiteral("<a id=\"r1\" href=\"\\\\evil.example\\share\">r1</a>"), byId("r1"), Outcome::Relative},
        {QStringLiteral("<a id=\"r2\" href=\"//evil.example/share\">r2</a>"), byId("r2"), Outcome::Relative},
        {QStringLiteral("[file](file:///etc/passwd)"), linkNamed("file"), Outcome::Nothing},
        {QStringLiteral("<a id=\"f1\" href=\"FILE:///\">f1</a>"), byId("f1"), Outcome::Nothing},
        // Other schemes, and script.
        {QStringLiteral("[about](about:blank)"), linkNamed("about"), Outcome::Nothing},
        {QStringLiteral("[js](javascript:location='../')"), linkNamed("js"), Outcome::Nothing},
        {QStringLiteral("<a id=\"j2\" href=\"#\" onclick=\"location.href='../'\">j2</a>"), byId("j2"), Outcome::Relative},
        {QStringLiteral("<button id=\"j3\" onclick=\"location.href='../'\">j3</button>"), byId("j3"), Outcome::Nothing},
        // Forms.
        {QStringLiteral("<form action=\"../\"><button id=\"s1\">Send</button></form>"), byId("s1"), Outcome::Nothing},
        {QStringLiteral("<form action=\"http://%5B::1%5D/f\"><input id=\"s2\" type=\"submit\" value=\"Go\"></form>"),
         byId("s2"), Outcome::Nothing},
        {QStringLiteral("<form action=\"https://example.invalid/f\" method=\"post\"><button id=\"s3\">Post</button></form>"),
         byId("s3"), Outcome::Nothing},
        // Links of pictures: an image map's area, and a link of a vector picture.
        {QStringLiteral("<img id=\"m1\" src=\"%1\" width=\"80\" height=\"30\" usemap=\"#m1map\">"
                        "<map name=\"m1map\"><area shape=\"rect\" coords=\"0,0,80,30\" href=\"http://%5B::1%5D/area\"></map>")
             .arg(kPixel),
         byId("m1"), Outcome::Unreadable},
        {QStringLiteral("<svg width=\"80\" height=\"30\"><a id=\"v1\" xlink:href=\"http://%5B::1%5D/svg\">"
                        "<rect width=\"80\" height=\"30\" fill=\"red\"/></a></svg>"),
         QStringLiteral("document.querySelector('#v1 rect')"), Outcome::Unreadable},
        // An ordinary web address asks, and opens on "Yes".
        {QStringLiteral("[ok](https://example.com/ok)"), linkNamed("ok"), Outcome::Asks,
         QStringLiteral("https://example.com/ok"), QStringLiteral("Yes")},
    };

    WarningLog log;
    const auto logged = [&log](const QString& what) {
        return log.lines.filter(QStringLiteral("A link of the transcript was not followed: ") + what).size();
    };
    // A reply that would move the page by itself as it shows.
    mView->AddMessage(QStringLiteral("System"), QStringLiteral("Welcome"));
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=../\">Refresh"));
    qsizetype count = 2;
    for (const auto& c : cases)
        mView->AddMessage(QStringLiteral("Agent"), c.reply + QStringLiteral("\n\n[next %1](sentinel)").arg(count++));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), count));
    const auto before = ChatPageProbe::Bubbles(mView.get());
    ASSERT_TRUE(before);
    const QUrl page = mView->url();
    QSignalSpy loads(mView->host(), &QWebEnginePage::loadStarted);
    QSignalSpy left(mView->host(), &WebPageHost::PageLeft);
    QSignalSpy opening(mView.get(), &ChatViewer::Opening);

    qsizetype asked = 0, unreadable = 0, relative = 0;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.reply.toStdString());
        if (c.outcome == Outcome::Asks)
            mDialogs->AnswerMessage(c.answer);
        mouseOn(c.element, c.button);
        if (c.outcome == Outcome::Asks) {
            ASSERT_TRUE(EventWait::Until([&] { return mDialogs->History().size() == asked + 1; }, kLoad));
            EXPECT_EQ(mDialogs->History().last().Content.Title, QStringLiteral("External Link pressed"));
            EXPECT_EQ(mDialogs->History().last().Content.Explanation, c.shown);
            ++asked;
        }
        unreadable += c.outcome == Outcome::Unreadable;
        relative += c.outcome == Outcome::Relative;
        // The message's own relative link comes after: once it is dropped, the click before it
        // has had its answer.
        mouseOn(linkNamed(QStringLiteral("next %1").arg(i + 2)));
        ++relative;
        ASSERT_TRUE(EventWait::Until([&] { return logged(QStringLiteral("an address relative")) == relative; }, kLoad))
            << log.lines.join(u'\n').toStdString();
        EXPECT_EQ(logged(QStringLiteral("an address that cannot be read")), unreadable);
        EXPECT_EQ(mDialogs->History().size(), asked);
        EXPECT_EQ(mView->url(), page);
    }
    EXPECT_EQ(mOpened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/ok"))});
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(left.count(), 0);
    EXPECT_EQ(opening.count(), 0);
    ChatPageProbe::ExpectShownAsBefore(mView.get(), *before);

    // A link to a place in the transcript itself goes there, within the page, and asks nothing.
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("[to the end](#far)"));
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("line\n\n").repeated(80) + QStringLiteral("<p id=\"far\">far</p>"));
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("line\n\n").repeated(80));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), count + 3));
    const QString inSight = QStringLiteral(
        "(function() { const r = document.getElementById('far').getBoundingClientRect();"
        " return String(r.top > -1 && r.bottom < window.innerHeight + 1); })()");
    ASSERT_EQ(mView->host()->EvaluateText(inSight), QStringLiteral("false"));
    mouseOn(linkNamed(QStringLiteral("to the end")));
    EXPECT_TRUE(EventWait::Until([&] { return mView->host()->EvaluateText(inSight) == QStringLiteral("true"); }, kLoad));
    EXPECT_EQ(mView->url().adjusted(QUrl::RemoveFragment), page);
    EXPECT_EQ(mDialogs->History().size(), asked);
    EXPECT_EQ(loads.count(), 0);
}

// Whatever moves the page (here the test's own script, as a hole a reply found would), the
// transcript comes back where it was, with its messages as they were shown and in their order; it
// never shows a folder. The conversation goes on: no second Opening.
TEST_F(ChatLinkClicksTest, APageMovedAwayComesBackWithItsConversation) {
    QSignalSpy opening(mView.get(), &ChatViewer::Opening);
    mView->AddMessage(QStringLiteral("System"), QStringLiteral("Welcome"));
    mView->AddMessage(QStringLiteral("User"), QStringLiteral("A *question*"));
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("An **answer**"));
    mView->AddMessage(QStringLiteral("Error"), QStringLiteral("API Error: a failure"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 4));
    const auto before = ChatPageProbe::Bubbles(mView.get());
    ASSERT_TRUE(before);
    const QUrl page = mView->url();
    QStringList titles;
    QObject::connect(mView->host(), &QWebEnginePage::loadFinished,
                     [&titles, this](bool) { titles << mView->host()->url().toString() + u' ' + mView->title(); });
    // A form sent by script (no "submit" event) to an address the engine cannot read, which it
    // answers with a blank page without asking; and a blank page asked for by name.
    const QString scripts[] = {
        QStringLiteral("const form = document.createElement('form'); form.action = 'http://%5B::1%5D/away';"
                       " document.body.appendChild(form); form.submit();"),
        QStringLiteral("location.href = 'about:blank';"),
    };
    for (const QString& away : scripts) {
        SCOPED_TRACE(away.toStdString());
        QSignalSpy left(mView->host(), &WebPageHost::PageLeft);
        mView->host()->ExecuteJavaScript(away);
        ASSERT_TRUE(left.wait(kLoad));
        ASSERT_TRUE(EventWait::Until(
            [&] {
                return !mView->host()->isLoading() && mView->url() == page &&
                       ChatPageProbe::Count(mView.get()) >= before->size();
            },
            kLoad))
            << titles.join(u'\n').toStdString();
        ChatPageProbe::ExpectShownAsBefore(mView.get(), *before);
    }
    EXPECT_TRUE(titles.filter(QStringLiteral("Index of")).isEmpty()) << titles.join(u'\n').toStdString();
    EXPECT_EQ(opening.count(), 0);
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("Later"));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 5));
    EXPECT_EQ(ChatPageProbe::Bubbles(mView.get())->last().text.trimmed(), QStringLiteral("Later"));
}

// The page's relative addresses resolve where nothing is, and no address of a reply reads a file:
// pictures named by a path, relative to the page or from the root, or beside it, stay empty.
TEST_F(ChatLinkClicksTest, AReplyReadsNoFileAndThePagesBaseNamesNothing) {
    const QString picture = QDir(TestEnvironment::Root()).filePath(QStringLiteral("pictures/pic.png"));
    QDir().mkpath(QFileInfo(picture).path());
    QImage image(7, 7, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    const QString base = QUrl(mView->host()->EvaluateText(QStringLiteral("document.baseURI")).value_or(QString())).toLocalFile();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(base)) << base.toStdString();
    const QString relative = QDir(base).relativeFilePath(picture);
    mView->AddMessage(QStringLiteral("Agent"), QStringLiteral("![a](%1) ![b](%2) ![c](home.md)").arg(relative, picture));
    ASSERT_TRUE(ChatPageProbe::WaitForCount(mView.get(), 1));
    const QString done = QStringLiteral("String(Array.from(document.images).every(i => i.complete))");
    ASSERT_TRUE(EventWait::Until([&] { return mView->host()->EvaluateText(done) == QStringLiteral("true"); }, kLoad));
    EXPECT_EQ(mView->host()->EvaluateText(QStringLiteral("Array.from(document.images, i => i.naturalWidth).join()")),
              QStringLiteral("0,0,0"));
}
