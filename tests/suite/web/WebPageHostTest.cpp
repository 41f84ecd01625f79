#include "EventWait.h"
#include "LocalHttpServer.h"
#include "WarningLog.h"
#include "TestEnvironment.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <csignal>
#include <sys/types.h>

namespace {
constexpr int LoadWaitMs = 60000;


struct Call {
    QString method;
    QJsonArray parameters;
    bool synchronous;
};

class WebPageHostTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::Reset(); }

    // A page whose bridge calls are recorded; sync calls are answered with "answer:" + method.
    std::unique_ptr<WebPageHost> makePage(WebPageHost::Kind kind = WebPageHost::Kind::Rendered) {
        auto page = std::make_unique<WebPageHost>(kind);
        page->setRequestHandler([this](const QString& method, const QJsonArray& parameters, bool sync) {
            calls.push_back({method, parameters, sync});
            return QStringLiteral("answer:") + method;
        });
        return page;
    }

    static bool loadHtml(WebPageHost& page, const QString& html) {
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.LoadHtml(html, QUrl(QStringLiteral("file:///")));
        return finished.wait(LoadWaitMs) && finished.first().first().toBool();
    }

    std::vector<Call> calls;
};
} // namespace

TEST_F(WebPageHostTest, AsynchronousCallsMadeBeforeTheChannelIsUpArriveInOrder) {
    auto page = makePage();
    // The calls run while the document is parsed, before the web channel can be connected.
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><script>"
                                               "executeInCorvel('first', 1, 'two', [3]);"
                                               "executeInCorvel('second');"
                                               "</script></body></html>")));
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), size_t(2), LoadWaitMs);
    EXPECT_EQ(calls[0].method, QStringLiteral("first"));
    EXPECT_EQ(calls[0].parameters, (QJsonArray{1, QStringLiteral("two"), QJsonArray{3}}));
    EXPECT_FALSE(calls[0].synchronous);
    EXPECT_EQ(calls[1].method, QStringLiteral("second"));
    EXPECT_TRUE(calls[1].parameters.isEmpty());
}

TEST_F(WebPageHostTest, SynchronousCallsGetTheHostsAnswerAndPlainPromptsAreNotTaken) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>"
                                               "<script>window.answer = executeInCorvelSync('ask', 'x');"
                                               "window.plain = prompt('hello', 'default');</script>"
                                               "</body></html>")));
    ASSERT_EQ(calls.size(), size_t(1));
    EXPECT_TRUE(calls[0].synchronous);
    EXPECT_EQ(calls[0].parameters, QJsonArray{QStringLiteral("x")});
    EXPECT_EQ(page->EvaluateText(QStringLiteral("window.answer")), QStringLiteral("answer:ask"));
    // The base class has no view to ask, so a plain prompt is declined.
    EXPECT_EQ(page->EvaluateText(QStringLiteral("String(window.plain)")), QStringLiteral("null"));
    // The bridge functions cannot be replaced by page script.
    page->Evaluate(
        QStringLiteral("try { window.executeInCorvelSync = function() { return 'fake'; }; } catch (e) {}"));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("executeInCorvelSync('again')")),
              QStringLiteral("answer:again"));
}

// The engine drops a page's dialogs while the page is being left (and, seen under heavy load,
// while a long page loads); a synchronous call it never hands over still reaches the host, over
// the channel, rather than being lost.
TEST_F(WebPageHostTest, ASynchronousCallTheEngineDropsArrivesOverTheChannel) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><script>"
                                               "addEventListener('pagehide', () => {"
                                               "  window.answer = executeInCorvelSync('leaving', 1); });"
                                               "</script></body></html>")));
    QTRY_VERIFY_WITH_TIMEOUT(page->EvaluateText(QStringLiteral("String(typeof qt)")) == QStringLiteral("object"),
                             LoadWaitMs);
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>next</body></html>")));
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), size_t(1), LoadWaitMs);
    EXPECT_EQ(calls[0].method, QStringLiteral("leaving"));
    EXPECT_EQ(calls[0].parameters, QJsonArray{1});
    EXPECT_FALSE(calls[0].synchronous);
}

// The engine's injected copy of the bridge can reach a busy renderer after the document began;
// the pages the host loads carry their own, so their calls never meet a missing bridge.
TEST_F(WebPageHostTest, PagesTheHostLoadsCarryTheBridgeThemselves) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large page" : "small page");
        calls.clear();
        auto page = makePage();
        for (const QWebEngineScript& script : page->scripts().find(QStringLiteral("corvel-bridge")))
            page->scripts().remove(script);
        ASSERT_TRUE(page->scripts().find(QStringLiteral("corvel-bridge")).isEmpty());
        const QString filler(large ? WebPageHost::LargePageBytes : 0, QLatin1Char('x'));
        ASSERT_TRUE(loadHtml(*page, QStringLiteral("<!DOCTYPE html><html><body>") + filler +
                                        QStringLiteral("<script>window.answer = executeInCorvelSync('ask');"
                                                       "executeInCorvel('told');</script></body></html>")));
        EXPECT_EQ(page->EvaluateText(QStringLiteral("window.answer")), QStringLiteral("answer:ask"));
        // The doctype still comes first: the page keeps its standards mode.
        EXPECT_EQ(page->EvaluateText(QStringLiteral("document.compatMode")), QStringLiteral("CSS1Compat"));
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), size_t(2), LoadWaitMs);
        EXPECT_TRUE(calls[0].synchronous);
        EXPECT_EQ(calls[1].method, QStringLiteral("told"));
    }
}

TEST_F(WebPageHostTest, EvaluationTellsNoAnswerFromAnEmptyAnswer) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><p id='p'>text</p></body></html>")));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("''")), QString(""));
    EXPECT_TRUE(page->EvaluateText(QStringLiteral("undefined")).has_value());
    EXPECT_EQ(page->EvaluateText(QStringLiteral("({a: [1, 'b']})")), QStringLiteral("{\"a\":[1,\"b\"]}"));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("document.getElementById('p').textContent")),
              QStringLiteral("text"));
    // A page that stays busy past the time-out gives no answer at all.
    EXPECT_FALSE(
        page->EvaluateText(
                QStringLiteral("{ const end = Date.now() + 3000; while (Date.now() < end) {} 'late' }"), 200)
            .has_value());
}

// A renderer that ends while the host waits for a script's value (it crashed, or the system took
// it) gives no answer at once, not after the whole time-out, and the page can be used again.
TEST_F(WebPageHostTest, ARendererThatEndsWhileTheHostWaitsGivesNoAnswerAtOnce) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>text</body></html>")));
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    // Ended once the page is busy with the script below.
    QTimer::singleShot(500, [renderer] { ::kill(pid_t(renderer), SIGKILL); });
    const int timeoutMs = 10 * 60 * 1000;
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(page->EvaluateText(QStringLiteral("while (true) {}"), timeoutMs).has_value());
    EXPECT_LT(waited.elapsed(), timeoutMs / 2);
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>again</body></html>")));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("document.body.textContent")), QStringLiteral("again"));
}

TEST_F(WebPageHostTest, LargePagesLoadFromAFileThatGoesWithThePage) {
    auto page = makePage();
    const QString filler(3 * 1024 * 1024, QLatin1Char('x'));
    ASSERT_TRUE(loadHtml(
        *page, QStringLiteral("<html><body><div id='d'>") + filler +
                   QStringLiteral("</div><script>executeInCorvelSync('big');</script></body></html>")));
    EXPECT_TRUE(page->url().isLocalFile());
    const QString file = page->url().toLocalFile();
    EXPECT_TRUE(file.startsWith(KnownFolders::ProgramTemporary()));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("String(document.getElementById('d').textContent.length)")),
              QString::number(filler.size()));
    // The page's call comes over the channel after the load; wait for it rather than read at once.
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), size_t(1), LoadWaitMs);
    page.reset();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(WebPageHostTest, InlinedScriptsCannotCloseTheirElement) {
    auto page = makePage();
    const QString text = QStringLiteral("</script><b>bold</b></SCRIPT >");
    const QString script = QStringLiteral("window.text = ") +
                           QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) +
                           QStringLiteral("[0];");
    EXPECT_FALSE(WebLibraries::EscapeScript(script).contains(QLatin1String("</script"), Qt::CaseInsensitive));
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>") + WebLibraries::ScriptBlock(script) +
                                    QStringLiteral("</body></html>")));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("window.text")), text);
    EXPECT_EQ(page->EvaluateText(QStringLiteral("String(document.getElementsByTagName('b').length)")),
              QStringLiteral("0"));
}

TEST_F(WebPageHostTest, NavigationAwayFromTheHostsPageIsRefusedUnlessTheHandlerAllowsIt) {
    auto page = makePage();
    const QString folder = TestEnvironment::Root();
    const QString own = QDir(folder).filePath(QStringLiteral("own.html"));
    const QString other = QDir(folder).filePath(QStringLiteral("other.html"));
    TestEnvironment::WriteFile(own, "<html><body><a id='a' href='other.html'>other</a></body></html>");
    TestEnvironment::WriteFile(other, "<html><body>other</body></html>");
    QList<QUrl> asked;
    page->setNavigationHandler([&asked](const QUrl& url, QWebEnginePage::NavigationType, bool) {
        asked << url;
        return false;
    });
    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    page->LoadPage(own);
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    page->Evaluate(QStringLiteral("location.href = 'other.html'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, LoadWaitMs);
    EXPECT_EQ(asked.first(), QUrl::fromLocalFile(other));
    QTest::qWait(200);
    EXPECT_EQ(page->url(), QUrl::fromLocalFile(own));
    // Moving within the page itself is allowed.
    page->Evaluate(QStringLiteral("location.hash = 'x'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(page->url().fragment(), QStringLiteral("x"), LoadWaitMs);
    EXPECT_EQ(asked.size(), 1);
}

// A page made from text that something moves away (here a form sent by script to an address the
// engine cannot read, which it answers with a blank page without asking anyone) comes back to its
// text, whatever its base: never to the base itself, which lists a folder when it names one.
TEST_F(WebPageHostTest, APageMadeFromTextThatIsMovedAwayComesBackToItsText) {
    const QString folder = QDir(TestEnvironment::Root()).filePath(QStringLiteral("base"));
    QDir().mkpath(folder);
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("secret.md")), "secret\n");
    for (const QUrl& base : {QUrl(), QUrl::fromLocalFile(folder + u'/')}) {
        SCOPED_TRACE(base.toString().toStdString());
        auto page = makePage();
        QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
        page->LoadHtml(QStringLiteral("<html><body><p id='own'>own text</p></body></html>"), base);
        ASSERT_TRUE(finished.wait(LoadWaitMs));
        const QUrl shown = page->url();
        QSignalSpy left(page.get(), &WebPageHost::PageLeft);
        page->ExecuteJavaScript(QStringLiteral("window.mark = 'before';"
                                               " const form = document.createElement('form');"
                                               " form.action = 'http://%5B::1%5D/away';"
                                               " document.body.appendChild(form); form.submit();"));
        ASSERT_TRUE(left.wait(LoadWaitMs));
        ASSERT_TRUE(EventWait::Until(
            [&] {
                return !page->isLoading() && page->url() == shown &&
                       page->EvaluateText(QStringLiteral("String(window.mark)")) == QStringLiteral("undefined");
            },
            LoadWaitMs));
        EXPECT_EQ(page->EvaluateText(QStringLiteral("document.body.innerText")), QStringLiteral("own text"));
    }
}

// Whatever a page is let go to, or asked to load, it never shows a folder as a listing of its
// files: the page goes back to its own file, or shows nothing.
TEST_F(WebPageHostTest, NoPageShowsAFolder) {
    auto page = makePage();
    page->setNavigationHandler([](const QUrl&, QWebEnginePage::NavigationType, bool) { return true; });
    const QString folder = QDir(TestEnvironment::Root()).filePath(QStringLiteral("listed"));
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("secret.md")), "secret\n");
    const QUrl listed = QUrl::fromLocalFile(folder + u'/');
    QList<QPair<QUrl, bool>> loads;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished,
                     [&loads, &page](bool ok) { loads.append({page->url(), ok}); });
    page->LoadPageText("<html><body>own</body></html>");
    ASSERT_TRUE(EventWait::Until([&] { return loads.size() == 1; }, LoadWaitMs));
    const QUrl own = page->url();
    QSignalSpy left(page.get(), &WebPageHost::PageLeft);
    page->ExecuteJavaScript(QStringLiteral("location.href = %1;").arg(WebPageHost::Quote(listed.toString())));
    ASSERT_TRUE(left.wait(LoadWaitMs));
    ASSERT_TRUE(EventWait::Until([&] { return !page->isLoading() && page->url() == own && loads.size() >= 2; },
                                 LoadWaitMs));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("document.body.innerText")), QStringLiteral("own"));
    const qsizetype before = loads.size();
    page->LoadPage(folder);
    ASSERT_TRUE(EventWait::Until([&] { return loads.size() > before && !page->isLoading(); }, LoadWaitMs));
    EXPECT_FALSE(page->EvaluateText(QStringLiteral("document.body.innerText")).value_or(QString()).contains(u"secret.md"));
    for (const auto& [url, ok] : loads)
        EXPECT_TRUE(!ok || url == own) << url.toString().toStdString();
}

TEST_F(WebPageHostTest, RenderedPagesAndControlsUseTheirOwnProfiles) {
    EXPECT_NE(WebProfiles::Rendered(), WebProfiles::Controls());
    EXPECT_TRUE(WebProfiles::Rendered()->isOffTheRecord());
    auto control = makePage(WebPageHost::Kind::Control);
    auto rendered = makePage(WebPageHost::Kind::Rendered);
    EXPECT_EQ(control->profile(), WebProfiles::Controls());
    EXPECT_EQ(rendered->profile(), WebProfiles::Rendered());
    ASSERT_TRUE(loadHtml(*control, QStringLiteral("<html><body></body></html>")));
    ASSERT_TRUE(loadHtml(*rendered, QStringLiteral("<html><body></body></html>")));
    EXPECT_EQ(control->EvaluateText(QStringLiteral("navigator.userAgent")),
              QString::fromLatin1(WebProfiles::ControlUserAgent));
    EXPECT_NE(rendered->EvaluateText(QStringLiteral("navigator.userAgent")),
              QString::fromLatin1(WebProfiles::ControlUserAgent));
}

TEST_F(WebPageHostTest, LibraryTextsAreReadOnce) {
    const QString marked = WebLibraries::Text(QStringLiteral("marked/marked.umd.js"));
    EXPECT_TRUE(marked.contains(QLatin1String("marked")));
    // The same shared text comes back without another read.
    EXPECT_TRUE(WebLibraries::Text(QStringLiteral("marked/marked.umd.js")).isSharedWith(marked));
    EXPECT_TRUE(WebLibraries::HighlightLanguages().contains(QLatin1String("registerLanguage")));
    EXPECT_THROW(WebLibraries::Text(QStringLiteral("missing/none.js")), RuntimeException);

    // The program's own page scripts, below the resources folder itself, are read once as well; a
    // page without one of them would fail silently.
    const QString render = WebLibraries::Own(QStringLiteral("page/render.js"));
    EXPECT_TRUE(render.contains(QLatin1String("corvelPage")));
    EXPECT_TRUE(WebLibraries::Own(QStringLiteral("page/render.js")).isSharedWith(render));
    EXPECT_THROW(WebLibraries::Own(QStringLiteral("page/none.js")), RuntimeException);
}

TEST_F(WebPageHostTest, QuotedTextsComeBackUnchanged) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body></body></html>")));
    const QStringList texts{QString(),
                            QStringLiteral("x');document.title='1337';//"),
                            QStringLiteral("\"double\" \\ back\\slash"),
                            QStringLiteral("line\nbreak\r\nand\ttab"),
                            QStringLiteral("</script><script>alert(1)</script>"),
                            QStringLiteral("separators \u2028 \u2029 and ${template} `tick`"),
                            QStringLiteral("Ελληνικά 日本語 😀")};
    for (const QString& text : texts) {
        EXPECT_EQ(page->EvaluateText(WebPageHost::Quote(text)), text) << text.toStdString();
    }
    EXPECT_EQ(page->EvaluateText(QStringLiteral("document.title")), QString());
}

TEST_F(WebPageHostTest, ErrorsOfAPageCallGoToTheOwnersSink) {
    auto page = makePage();
    QStringList reported;
    page->setRequestHandler([](const QString&, const QJsonArray&, bool) -> QString {
        throw IOException(QStringLiteral("handler failed"), 5);
    });
    page->setErrorSink([&](const RuntimeException& error) { reported << error.Message(); });
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><script>window.answer = executeInCorvelSync('x');"
                                               "</script></body></html>")));
    EXPECT_EQ(page->EvaluateText(QStringLiteral("window.answer")), QString());
    QTRY_COMPARE_WITH_TIMEOUT(reported, QStringList{QStringLiteral("handler failed")}, LoadWaitMs);
}

TEST_F(WebPageHostTest, PageFilesLiveInAPrivateFolderUntilALaterOneShows) {
    auto page = makePage();
    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    const QString first = page->LoadPageText("<html><body>first</body></html>");
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    const QString folder = page->PageFolder();
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(folder).absolutePath().startsWith(KnownFolders::ProgramTemporary()));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    const QString second = page->LoadPageText("<html><body>second</body></html>");
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    page.reset();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A view shown before its page has loaded anything has the engine make the page a blank document
// at the next turn of the loop, in a renderer of its own, which the first load then leaves for the
// renderer its kind of page shares. Held back, the page starts no renderer of its own, and its
// first load shows it with its view.
TEST_F(WebPageHostTest, APageShownBeforeItsFirstLoadStartsNoRendererOfItsOwn) {
    auto shown = makePage();
    QSignalSpy shownFinished(shown.get(), &QWebEnginePage::loadFinished);
    shown->LoadPageText("<html><body>shown</body></html>");
    ASSERT_TRUE(shownFinished.wait(LoadWaitMs));
    const qint64 shared = shown->renderProcessPid();
    ASSERT_GT(shared, 0);

    auto page = makePage();
    QSignalSpy renderers(page.get(), &QWebEnginePage::renderProcessPidChanged);
    QWebEngineView view;
    view.setPage(page.get());
    view.resize(400, 300);
    view.show();
    page->ShowWithFirstLoad();
    // The engine's own show would have come by now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isVisible());

    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    page->LoadPageText("<html><body>loaded</body></html>");
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->EvaluateText(QStringLiteral("document.visibilityState")), QStringLiteral("visible"));
    EXPECT_EQ(page->renderProcessPid(), shared);
    for (const QList<QVariant>& changed : std::as_const(renderers))
        EXPECT_EQ(changed.first().toLongLong(), shared);
    // Once loaded, the page stays shown with its view.
    page->ShowWithFirstLoad();
    EXPECT_TRUE(page->isVisible());
}

TEST_F(WebPageHostTest, PagesNeitherSendFormsNorReloadTheirFile) {
    auto page = makePage();
    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    page->LoadPageText("<html><body><form id='f'><input name='q' value='1'></form>"
                       "<script>window.mark = 'same page';</script></body></html>");
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    page->Evaluate(QStringLiteral("window.mark = 'changed'; document.getElementById('f').submit(); ''"));
    page->Evaluate(QStringLiteral("location.reload(); ''"));
    QTest::qWait(1000);
    EXPECT_EQ(page->EvaluateText(QStringLiteral("window.mark")), QStringLiteral("changed"));
}

// While the host handles one of the page's messages, the page cannot answer a script: a read made
// there gives no answer at once instead of holding the program (and the keyboard) until its
// time-out. Outside the handler the page answers as usual.
TEST_F(WebPageHostTest, AReadInsideThePagesOwnMessageGivesNoAnswerWithoutWaiting) {
    auto page = std::make_unique<WebPageHost>(WebPageHost::Kind::Rendered);
    std::optional<QVariant> inside = QVariant(QStringLiteral("not asked"));
    bool handling = false;
    qint64 waitedMs = -1;
    WebPageHost* raw = page.get();
    page->setRequestHandler([&](const QString&, const QJsonArray&, bool) {
        handling = raw->IsHandlingMessage();
        QElapsedTimer clock;
        clock.start();
        inside = raw->Evaluate(QStringLiteral("1 + 1"), 120000);
        waitedMs = clock.elapsed();
        return QString();
    });
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><script>executeInCorvel('report');</script>"
                                               "</body></html>")));
    ASSERT_TRUE(EventWait::Until([&] { return waitedMs >= 0; }, LoadWaitMs));
    EXPECT_TRUE(handling);
    EXPECT_FALSE(inside.has_value());
    // Far below the time-out it was given: it did not wait for it.
    EXPECT_LT(waitedMs, 60000);
    EXPECT_FALSE(page->IsHandlingMessage());
    EXPECT_EQ(page->Evaluate(QStringLiteral("1 + 1")), QVariant(2));
}

// A text of megabytes, with every character JSON and the channel treat specially, arrives in one
// call as the very text the page held, among other parameters that keep their kinds.
TEST_F(WebPageHostTest, ALargeTextArrivesInOneCallAsThePageHeldIt) {
    auto page = makePage();
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body>page</body></html>")));
    const QString unit = QStringLiteral("a\"\\/\n\r\t\u0001\u007f\u00e9\u2028\u20ac\U0001F600</script> ");
    const int times = 300000;
    page->ExecuteJavaScript(QStringLiteral("executeInCorvel('big', %1.repeat(%2), 7, 2.5, [true, null], {k: 'v'});")
                                .arg(WebPageHost::Quote(unit))
                                .arg(times));
    ASSERT_TRUE(EventWait::Until([&] { return !calls.empty(); }, LoadWaitMs));
    ASSERT_EQ(calls.size(), size_t(1));
    EXPECT_EQ(calls[0].method, QStringLiteral("big"));
    ASSERT_EQ(calls[0].parameters.size(), 5);
    const QString text = calls[0].parameters.at(0).toString();
    EXPECT_EQ(text.size(), unit.size() * times);
    EXPECT_TRUE(text == unit.repeated(times));
    EXPECT_EQ(calls[0].parameters.at(1).toInteger(), 7);
    EXPECT_EQ(calls[0].parameters.at(2).toDouble(), 2.5);
    EXPECT_EQ(calls[0].parameters.at(3), (QJsonArray{true, QJsonValue::Null}));
    EXPECT_EQ(calls[0].parameters.at(4).toObject().value(QStringLiteral("k")).toString(), QStringLiteral("v"));
}

// The host's channel object is reachable by any script of the page that opens the channel itself:
// a call that is not a method name and a list of parameters is refused with a warning, and the
// calls around it still arrive in order.
TEST_F(WebPageHostTest, MalformedChannelCallsAreRefusedWithAWarning) {
    auto page = makePage();
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    ASSERT_TRUE(client.open(QIODevice::ReadOnly));
    ASSERT_TRUE(loadHtml(*page, QStringLiteral("<html><body><script>executeInCorvel('up');</script>"
                                               "<script>") +
                                    QString::fromUtf8(client.readAll()) +
                                    QStringLiteral("</script></body></html>")));
    // The bridge's own client is connected once its first call is in.
    ASSERT_TRUE(EventWait::Until([&] { return !calls.empty(); }, LoadWaitMs));
    WarningLog warnings;
    page->ExecuteJavaScript(QStringLiteral(
        "new QWebChannel(qt.webChannelTransport, function(channel) {"
        "  var bridge = channel.objects.corvelBridge;"
        "  bridge.post(7, []);"
        "  bridge.post('', []);"
        "  bridge.post({method: 'm'}, []);"
        "  bridge.post('m', 'not a list');"
        "  bridge.post('m', {0: 'x'});"
        "  bridge.post('m', null);"
        "  bridge.post('last', ['in order']);"
        "});"));
    ASSERT_TRUE(EventWait::Until([&] { return calls.size() >= 2; }, LoadWaitMs));
    ASSERT_EQ(calls.size(), size_t(2));
    EXPECT_EQ(calls[0].method, QStringLiteral("up"));
    EXPECT_EQ(calls[1].method, QStringLiteral("last"));
    EXPECT_EQ(calls[1].parameters, QJsonArray{QStringLiteral("in order")});
    EXPECT_EQ(warnings.lines.filter(QStringLiteral("page call that is not a method name")).size(), 6)
        << warnings.lines.join(QLatin1Char('\n')).toStdString();
}

// A page the host did not load (the handler let the page go there) cannot speak for it: its calls,
// over the channel and synchronous, are refused; the host's own page was heard before it left.
TEST_F(WebPageHostTest, CallsFromAPageTheHostDidNotLoadAreRefused) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Listen());
    server.Serve("/foreign", LocalHttpServer::Reply::WithType(
                                 "text/html", "<html><body><script>"
                                              "window.answer = executeInCorvelSync('foreignSync');"
                                              "executeInCorvel('foreign', window.answer);"
                                              "</script></body></html>"));
    auto page = makePage(WebPageHost::Kind::Control);
    page->setNavigationHandler([](const QUrl&, QWebEnginePage::NavigationType, bool) { return true; });
    QSignalSpy left(page.get(), &WebPageHost::PageLeft);
    WarningLog warnings;
    QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
    page->LoadHtml(QStringLiteral("<html><body><script>executeInCorvel('own');</script></body></html>"),
                   QUrl(server.Url(QStringLiteral("/own"))));
    ASSERT_TRUE(finished.wait(LoadWaitMs));
    ASSERT_TRUE(EventWait::Until([&] { return !calls.empty(); }, LoadWaitMs));
    page->ExecuteJavaScript(QStringLiteral("location.href = '/foreign';"));
    ASSERT_TRUE(EventWait::Until(
        [&] { return !warnings.lines.filter(QStringLiteral("page the host did not load")).isEmpty(); },
        LoadWaitMs))
        << warnings.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(left.count(), 1);
    ASSERT_EQ(calls.size(), size_t(1));
    EXPECT_EQ(calls[0].method, QStringLiteral("own"));
}
