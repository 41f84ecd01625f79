/*
 * Checks a web-page control through its subclass PageControl, in three stages: static text
 * helpers, controls whose page is never loaded, and controls that load a real page. With a page
 * loaded, scripts go in through the control or its host, and what the page sends back is read from
 * the lists of messages and events that PageControl keeps. The fixture shares one loaded page
 * among its tests, so it empties those lists before each test, while script variables set in the
 * page live on. Page answers arrive asynchronously, so tests wait for a signal or a marker packet
 * before they check results.
 */
#include "../editor/EditorProbes.h"
#include "EventWait.h"
#include "TestEnvironment.h"
#include "platform/ScriptedDialogService.h"
#include "suite/web/WebPageHost.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An upper bound for a page load, two minutes in milliseconds. The waits that use it end as soon
// as the signal arrives, so a large value costs time only when a load fails.
constexpr int kLoadTimeoutMs = 120000;

// Waits until the control has taken an event packet of that name.
bool waitForEvent(PageControl& control, const QString& name, int timeoutMs = 30000) {
    // Looks through the whole recorded list on each try, so an event taken before the call
    // satisfies it too. Callers need a name that has not occurred yet, or a list that was just
    // cleared.
    return EventWait::Until(
        [&] {
            // The comparison is exact, letter case included.
            return std::any_of(control.events.begin(), control.events.end(),
                               [&](const auto& event) { return event.first == name; });
        },
        timeoutMs);
}

} // namespace

TEST(WebUIControlStatics, EscapeStringKeepsEveryCharacterOfTheText) {
    struct Case {
        QString text;
        QString escaped;
    };
    // The pair of backslash and apostrophe guards the order of the replacements. Its two
    // characters must become four; escaping the quote first and doubling backslashes afterwards
    // would give five. Tabs, accented letters and characters beyond 16 bits pass unchanged, while
    // U+2028 is escaped because older JavaScript treats it as a line end inside a string literal.
    const Case cases[] = {
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say \\\"hi\\\"")},
        {QStringLiteral("it's"), QStringLiteral("it\\'s")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\\rb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("\\'"), QStringLiteral("\\\\\\'")},
        {QStringLiteral("tab\there \u00e9 \U0001F600"), QStringLiteral("tab\there \u00e9 \U0001F600")},
        {QString(QChar(0x2028)), QStringLiteral("\\u2028")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TarveshWebUIControl::EscapeString(c.text), c.escaped) << c.text.toStdString();
}

TEST(WebUIControlStatics, GenerateUUIDGivesTwentyFiveLetters) {
    // The anchors make this a check of the length as well as of the alphabet: no digits and no
    // hyphens.
    const QRegularExpression letters(QStringLiteral("^[a-zA-Z]{25}$"));
    const QString first = TarveshWebUIControl::GenerateUUID();
    EXPECT_TRUE(letters.match(first).hasMatch()) << first.toStdString();
    // Two calls in direct succession must differ, so the result cannot rest on a coarse clock
    // alone.
    EXPECT_NE(first, TarveshWebUIControl::GenerateUUID());
}

TEST(WebUIControlStatics, HelpersForSubclassMarkup) {
    const QString root = TestEnvironment::Reset();
    const QString css = root + QStringLiteral("/style.css");
    TestEnvironment::WriteFile(css, "body{}");
    EXPECT_EQ(PageControl::AddCSSFile(css),
              QStringLiteral("<link rel='stylesheet' href='") + QUrl::fromLocalFile(css).toString() + "'>");
    // The style sheet serves as the script file here as well: the helper needs an existing file
    // and does not look at its extension.
    EXPECT_EQ(PageControl::AddJSFile(css),
              QStringLiteral("<script src='") + QUrl::fromLocalFile(css).toString() + "'></script>");
    // An empty path, a missing file and a folder each give empty markup, so a caller can append
    // the result without testing the path first.
    for (const QString& path : {QString(), root + "/missing.css", root}) {
        EXPECT_TRUE(PageControl::AddCSSFile(path).isEmpty());
        EXPECT_TRUE(PageControl::AddJSFile(path).isEmpty());
    }

    EXPECT_EQ(PageControl::ParseForIcon("plain text", {}, 16, 16), "plain text");
    // Only the FA tag is rewritten, into an element with the same class names; the ordinary bold
    // tag beside it must survive.
    EXPECT_EQ(PageControl::ParseForIcon("a <FA fa-home> b <b>c</b>", {}, 16, 16),
              "a <i class='FA fa-home'></i> b <b>c</b>");
    // With a null image there is nothing to embed, so the icon tag stays in the text as it is.
    EXPECT_EQ(PageControl::ParseForIcon("x<icon>", {}, 16, 16), "x<icon>");
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The picture is 2 by 2 but the style must say 12 by 14: the displayed size comes from the
    // arguments, not from the image.
    const QString withIcon = PageControl::ParseForIcon("<icon> Save", picture, 12, 14);
    // These letters are how the fixed signature at the start of a PNG file looks in Base64, so the
    // check holds whatever the encoder writes after it.
    EXPECT_TRUE(withIcon.startsWith("<img src='data:image/png;base64,iVBOR")) << withIcon.toStdString();
    EXPECT_TRUE(withIcon.endsWith("' style='width:12px;height:14px;'> Save"));

    // One text covers several rules: the request line is not a header, a line without a colon is
    // kept as a key, both kinds of line end are accepted, and reading stops at the blank line,
    // which leaves Body out.
    const auto headers =
        PageControl::ParseHeaders("GET / HTTP/1.1\r\nHost: a: b: c\nPlain\nHost: again\n\nBody: no");
    EXPECT_EQ(headers.size(), 2);
    // Host occurs twice and the later line wins, which is also why the map has two entries and not
    // three.
    EXPECT_EQ(headers.value("Host"), "again");
    EXPECT_TRUE(headers.contains("Plain"));
    EXPECT_FALSE(headers.contains("GET / HTTP/1.1"));
    // A value ends at the next colon, so "b: c" is cut to "b".
    EXPECT_EQ(PageControl::ParseHeaders("Host: a\nX: b: c").value("X"), "b");

    // The content runs from the first blank line to the next one, so "tail" is left out. Without
    // any blank line the result is empty, not the whole text.
    EXPECT_EQ(PageControl::ParseContent("head\r\n\r\nbody\n\ntail"), "body");
    EXPECT_EQ(PageControl::ParseContent("head\n\nbody"), "body");
    EXPECT_EQ(PageControl::ParseContent("no gap"), "");
}

TEST(WebUIControl, ReadyFlagRaisesUIReadyOnlyWhenItTurnsTrue) {
    PageControl control;
    QSignalSpy ready(&control, &TarveshWebUIControl::UIReady);
    control.setIsReady(true);
    control.setIsReady(true);
    EXPECT_EQ(ready.count(), 1);
    // Going back to false raises nothing but arms the signal again, so the next true brings the
    // count from 1 to 2.
    control.setIsReady(false);
    control.setIsReady(true);
    EXPECT_EQ(ready.count(), 2);
}

TEST(WebUIControl, PageAssemblyPlacesHeadBodyWrapperAndOverlay) {
    PageControl bare;
    bare.setObjectName("editor");
    const QString page = bare.BuildPage();
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("window.triggerServerEvent = function(name, content)"));
    EXPECT_TRUE(page.contains("initConsole();"));
    EXPECT_TRUE(page.contains("window.triggerServerEvent('resize', [performance.now()])"));
    EXPECT_TRUE(page.contains("@keyframes lds-ring"));
    // The object name becomes the id of the wrapper element, and the loader overlay follows
    // directly after the wrapper.
    EXPECT_TRUE(page.contains("<div id='editor' style='z-index:1;position:absolute;top:0;left:0;width:100%;"
                              "height:100%;overflow:hidden;'></div><div id='loader'>"));
    EXPECT_FALSE(page.contains("#HEAD#"));
    EXPECT_FALSE(page.contains("#CONTENT#"));

    // Each placeholder is filled once, head first: a head holding #CONTENT# receives the body there.
    PageControl odd;
    odd.header = "<meta name='x' content='#CONTENT#'>";
    odd.body = "<p>body</p>";
    const QString oddPage = odd.BuildPage();
    EXPECT_TRUE(oddPage.contains("<meta name='x' content='<div id='"));
    // The body went into the marker inside the head, so the page's own marker before the closing
    // body tag is left over as plain text.
    EXPECT_TRUE(oddPage.contains("#CONTENT#\n</body>"));
}

TEST(WebUIControl, EachControlWritesItsPageToANewPrivateFolder) {
    TestEnvironment::Reset();
    PageControl first;
    PageControl second;
    first.Open();
    second.Open();
    const QRegularExpression name(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.html$"));
    for (PageControl* control : {&first, &second}) {
        const QFileInfo file(control->PageFile());
        EXPECT_TRUE(file.exists());
        EXPECT_TRUE(name.match(file.fileName()).hasMatch()) << file.fileName().toStdString();
        // The page is the only file in its folder, so no other content lies next to it.
        EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files).size(), 1);
        // Masks out the two read bits for group and others; zero means that neither may read the
        // folder.
        EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    }
    EXPECT_NE(QFileInfo(first.PageFile()).absolutePath(), QFileInfo(second.PageFile()).absolutePath());
    first.setObjectName("x"); // Open runs once
    first.Open();
    // A second run would have built the page again with the new object name as the wrapper's id.
    EXPECT_FALSE(TestEnvironment::ReadFile(first.PageFile()).contains("<div id='x'"));
}

TEST(WebUIControl, ThePageFileAndItsFolderGoWithTheControl) {
    TestEnvironment::Reset();
    auto control = std::make_unique<PageControl>();
    control->Open();
    // The paths are copied out first, because the control that knows them is destroyed before they
    // are checked.
    const QString file = control->PageFile();
    const QString folder = QFileInfo(file).absolutePath();
    // Without this check the two negative ones below would also pass if the file had never been
    // written.
    ASSERT_TRUE(QFileInfo::exists(file));
    control.reset();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(WebUIControl, BeforeTheHandshakeEveryNavigationIsAllowed) {
    PageControl control;
    QSignalSpy dropped(&control, &TarveshWebUIControl::FileDropped);
    // False means that the navigation may go on. The control has to let its own page load at this
    // stage, so even a file address is not taken for a drop.
    EXPECT_FALSE(control.CancelLoad(QUrl("https://127.0.0.1/")));
    EXPECT_FALSE(control.CancelLoad(QUrl("file:///tmp/x.md")));
    EXPECT_FALSE(control.CancelLoad(QUrl("about:blank")));
    EXPECT_EQ(dropped.count(), 0);
    // The address is logged even though it is allowed. The list is searched for a whole entry, so
    // the wording must match exactly.
    EXPECT_TRUE(control.messagesAt(Levels::Log).contains("CancelLoad on 'https://127.0.0.1/'"));
}

TEST(WebUIControl, FocusSignalsAreRaisedOncePerChange) {
    PageControl control;
    QSignalSpy received(&control, &TarveshWebUIControl::FocusReceived);
    QSignalSpy lost(&control, &TarveshWebUIControl::FocusLost);
    control.JavaScriptRequest("bodyFocus", {});
    control.JavaScriptRequest("BODYFOCUS", {});
    EXPECT_EQ(received.count(), 1);
    control.JavaScriptRequest("bodyBlur", {});
    control.JavaScriptRequest("bodyBlur", {});
    EXPECT_EQ(lost.count(), 1);
    // An event request without arguments and an unknown request are both answered with empty text
    // and do not fail.
    EXPECT_EQ(control.JavaScriptRequest("event", {}), "");
    EXPECT_EQ(control.JavaScriptRequest("unknown", {"x"}), "");
}

TEST(WebUIControl, DuplicatePacketsWithinTwentyTicksAreDropped) {
    PageControl control;
    QSignalSpy events(&control, &TarveshWebUIControl::ExecuteEvent);
    const QString packet = R"({"name" : "ping","content" : [1]})";
    // Tick 20 tells two rules apart. Measured from the last packet taken, at 0, the gap is 20 and
    // the packet passes; measured from the dropped one at 10 it would be 10 and the packet would
    // be lost. So a dropped packet does not extend the window, and the window excludes 20 itself.
    for (qint64 tick : {0, 10, 20}) {
        control.fakeTicks = tick;
        control.HandleEvent(packet);
    }
    EXPECT_EQ(events.count(), 2); // 0 and 20 are taken, 10 is not

    control.fakeTicks = 100;
    control.HandleEvent(R"({"name" : "ping","content" : ["a"]})");
    // 119 is 19 ticks after 100, the last tick at which a repeat is still dropped.
    control.fakeTicks = 119;
    control.HandleEvent(R"({"NAME" : "PING","CONTENT" : ["A"]})"); // same but for letter case
    EXPECT_EQ(events.count(), 3);

    control.fakeTicks = 200;
    control.HandleEvent("not json");
    control.fakeTicks = 205;
    // The duplicate check covers unreadable packets too: the repeat after 5 ticks adds no second
    // message.
    control.HandleEvent("not json");
    EXPECT_EQ(control.messagesAt(Levels::InvalidPacket),
              QStringList{"eventContent is not a valid JSON string: not json"});
}

// One small page for the bridge's rules, loaded once.
class WebUIControlPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        control = std::make_unique<PageControl>();
        control->resize(400, 300);
        control->body = "<p id='content'>page</p>";
        // The first entry records whether the queued scripts had left anything behind when the
        // set-up script ran; creating the array here also means that a queued script run too early
        // would find nothing to push to.
        control->setupScript = "window.setupRuns = (window.setupRuns || 0) + 1;"
                               "window.order = ['setup:' + typeof window.queued];";
        // Queued before the page is ready: run once, in order, after the set-up script.
        control->ExecuteJS("window.order.push('first');", false);
        // Neither part is a valid script alone, so this works only if the list is joined into one
        // script before it runs.
        control->ExecuteJS(QStringList{"window.order.push(", "'second');"});
        // The spy has to exist before Open, or a signal raised early would be missed and the wait
        // would run to its limit.
        QSignalSpy ready(control.get(), &TarveshWebUIControl::ControlReady);
        control->Open();
        ASSERT_TRUE(ready.wait(kLoadTimeoutMs));
    }
    // Destroys the shared control when the suite ends and does not leave it to the destruction of
    // static objects at program exit.
    static void TearDownTestSuite() { control.reset(); }

    void SetUp() override {
        // Stops each test early if the suite's set-up left no control, since the lines below would
        // dereference a null pointer.
        ASSERT_TRUE(control);
        control->messages.clear();
        control->events.clear();
        // Takes back a fixed tick that an earlier test may have set; otherwise the clock would
        // stand still for the tests after it.
        control->fakeTicks.reset();
    }

    // Runs script in the page right away, unwrapped, then waits until a closing marker packet is back,
    // so that every packet the script sent has been taken.
    void runAndSettle(const QString& script) {
        // Static, so the number keeps rising across tests. A reused marker could be dropped as a
        // duplicate or be found among older events.
        static int serial = 0;
        const QString marker = QStringLiteral("marker%1").arg(++serial);
        // The leading semicolon closes a script that lacks its own and makes an empty script
        // valid. A script that throws never reaches the marker, so the wait below then fails after
        // its 30 seconds.
        control->Host()->ExecuteJavaScript(script +
                                           QStringLiteral(";triggerServerEvent('%1', []);").arg(marker));
        // A failed assertion here leaves this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(waitForEvent(*control, marker));
    }

    static std::unique_ptr<PageControl> control;
};

std::unique_ptr<PageControl> WebUIControlPage::control;

TEST_F(WebUIControlPage, HandshakeRunsSetupThenTheQueueOnceThenRaisesReady) {
    EXPECT_TRUE(control->isReady());
    EXPECT_EQ(control->Host()->EvaluateText("JSON.stringify(window.order)").value_or(""),
              R"(["setup:undefined","first","second"])");
    // Takes two entries from UIReady on, so ControlReady must be the very next one recorded.
    EXPECT_EQ(control->order.mid(control->order.indexOf("UIReady"), 2),
              (QStringList{"UIReady", "ControlReady"}));
    EXPECT_EQ(control->Host()->EvaluateText("$('#loader').css('display')").value_or(""), "none");

    // A second "ready" (the page loaded again, say) changes nothing.
    QSignalSpy ready(control.get(), &TarveshWebUIControl::UIReady);
    control->JavaScriptRequest("ready", {"true"});
    control->JavaScriptRequest("ui", {});
    // A repeated handshake that ran the set-up script again would make this 2.
    EXPECT_EQ(control->Host()->EvaluateText("String(window.setupRuns)").value_or(""), "1");
    EXPECT_EQ(ready.count(), 0);

    // Once ready, scripts run at once.
    control->ExecuteJS("window.order.push('later');", false);
    EXPECT_EQ(control->Host()->EvaluateText("window.order[window.order.length - 1]").value_or(""), "later");
}

TEST_F(WebUIControlPage, ValidationOfPackets) {
    runAndSettle("executeInCorvel('event', '{}');"
                 "executeInCorvel('event', '');"
                 "executeInCorvel('event', '{ }');"
                 "executeInCorvel('event', '{\"name\" : \"x\"}');"
                 "executeInCorvel('event', '[1, 2');"
                 "executeInCorvel('event', '{\"name\" : \"custom\",\"content\" : {\"a\":1},\"extra\" : 2}');"
                 "triggerServerEvent('Other', [\"it's\", 1.5, null]);");
    // Seven packets are sent and three messages expected: the exact text {} and the empty text are
    // ignored silently, while the same empty object with a space in it is reported.
    EXPECT_EQ(
        control->messagesAt(Levels::InvalidPacket),
        (QStringList{"Invalid JSON packet received: { }", "Invalid JSON packet received: {\"name\" : \"x\"}",
                     "eventContent is not a valid JSON string: [1, 2"}));
    // A lower bound, because the closing marker is recorded as well. The unknown extra key did not
    // get its packet refused.
    ASSERT_GE(control->events.size(), 2);
    EXPECT_EQ(control->events.at(0), (QPair<QString, QString>{"custom", R"({"a":1})"}));
    EXPECT_EQ(control->events.at(1), (QPair<QString, QString>{"Other", R"(["it's",1.5,null])"}));
}

// The page's packet function sends a packet as its name and content values; a call of that kind
// that is not a name and one content, or whose content nests past what the host reads, is refused
// with a message, and a good one is taken with its content as sent.
TEST_F(WebUIControlPage, PacketsSentAsValuesAreCheckedAsPacketTextsAre) {
    // The repeat calls build an array nested 600 levels deep. The last call leaves its content
    // out, which must arrive as null and not count as a missing argument.
    runAndSettle("executeInCorvel('packet', 'only a name');"
                 "executeInCorvel('packet', 5, []);"
                 "executeInCorvel('packet', 'a', [], 'more');"
                 "triggerServerEvent('deep', JSON.parse('['.repeat(600) + ']'.repeat(600)));"
                 "triggerServerEvent('kept', {a: [2, 'x', -3, 1e300], b: {c: null}});"
                 "triggerServerEvent('none');");
    EXPECT_EQ(control->messagesAt(Levels::InvalidPacket),
              (QStringList{R"(Invalid packet received: ["only a name"])", R"(Invalid packet received: [5,[]])",
                           R"(Invalid packet received: ["a",[],"more"])",
                           R"(Invalid JSON packet received: the content of "deep" nests too deeply)"}));
    ASSERT_GE(control->events.size(), 2);
    // The content is compared as the host writes it out again, hence 1e+300 for the number sent as
    // 1e300.
    EXPECT_EQ(control->events.at(0), (QPair<QString, QString>{"kept", R"({"a":[2,"x",-3,1e+300],"b":{"c":null}})"}));
    EXPECT_EQ(control->events.at(1), (QPair<QString, QString>{"none", "null"}));
}

TEST_F(WebUIControlPage, DuplicatesFromThePageAreDropped) {
    control->fakeTicks = 1000; // the clock stands still: every repeat falls within the window
    runAndSettle("triggerServerEvent('twice', [1]);triggerServerEvent('twice', "
                 "[1]);triggerServerEvent('twice', [2]);");
    QStringList names;
    for (const auto& event : control->events)
        names << event.first + event.second;
    // The third packet has the same name but other content and is kept, so both together decide
    // what a duplicate is. Taking two names leaves the marker out.
    EXPECT_EQ(names.mid(0, 2), (QStringList{"twice[1]", "twice[2]"}));
}

TEST_F(WebUIControlPage, ConsoleOutputBecomesDebugMessages) {
    runAndSettle("console.log('a', 1);console.warn('careful');console.error({code: 7});"
                 "executeInCorvel('event', '{\"name\" : \"CONSOLELOG\",\"content\" : [\"upper\"]}');"
                 "executeInCorvel('event', '{\"name\" : \"consolelog\",\"content\" : null}');");
    // The filter keeps entries that begin with a brace or bracket, so other log texts do not
    // disturb the count. Console arguments arrive as an object keyed by position, while content
    // sent directly as an array stays an array; the null content adds no entry here.
    EXPECT_EQ(control->messagesAt(Levels::Log).filter(QRegularExpression("^\\{|^\\[")),
              (QStringList{R"({"0":"a","1":1})", R"(["upper"])"}));
    EXPECT_EQ(control->messagesAt(Levels::Warning), QStringList{R"({"0":"careful"})"});
    EXPECT_EQ(control->messagesAt(Levels::Error), QStringList{R"({"0":{"code":7}})"});
}

TEST_F(WebUIControlPage, ResizeOfThePageRaisesResized) {
    QSignalSpy resized(control.get(), &TarveshWebUIControl::Resized);
    control->resize(420, 310);
    control->show();
    ASSERT_TRUE(EventWait::Until([&] { return resized.count() > 0; }, 30000));
    runAndSettle("triggerServerEvent('resize', [12.5]);");
    // At least one signal came from the real change of size and one from the packet sent by hand.
    EXPECT_GE(resized.count(), 2);
    // A resize packet is turned into the signal and is not passed on as an ordinary event.
    for (const auto& event : control->events)
        EXPECT_NE(event.first, "resize");
}

TEST_F(WebUIControlPage, ScriptExceptionsComeBackAndEndTheirScript) {
    // The assignment after the failing one must never run, so the variable still reads 0 at the
    // end.
    control->ExecuteJS("window.afterThrow = 0;null.x = 1;window.afterThrow = 1;", false);
    control->ExecuteJS("throw new RangeError('too far');", false);
    // JavaScript can throw any value. A plain string carries no error type, message or position,
    // hence "unknown" and three nulls.
    control->ExecuteJS("throw 'plain';", false);
    runAndSettle("");
    const QStringList exceptions = control->messagesAt(Levels::ScriptException);
    ASSERT_EQ(exceptions.size(), 3);
    // Only the start is compared, since the rest of the text is the engine's own wording.
    EXPECT_TRUE(exceptions.at(0).startsWith(R"(["type",null,"Cannot set properties of null)"))
        << exceptions.at(0).toStdString();
    EXPECT_TRUE(exceptions.at(1).startsWith(R"(["range",null,"too far",)"));
    EXPECT_EQ(exceptions.at(2), R"(["unknown",null,null,null])");
    EXPECT_EQ(control->Host()->EvaluateText("String(window.afterThrow)").value_or(""), "0");
}

TEST_F(WebUIControlPage, TheReadyPageIsNeverNavigatedAway) {
    UrlRecorder recorder;
    // Sends addresses of this scheme to the recorder in place of the desktop's own program, so a
    // wrongly opened address is recorded and starts nothing outside the test.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QSignalSpy dropped(control.get(), &TarveshWebUIControl::FileDropped);

    // A file dropped on the page or a link: neither replaces the page.
    runAndSettle("window.stillHere = 'yes';");
    control->Host()->ExecuteJavaScript("window.location.href = 'file:///tmp/dropped.md';");
    ASSERT_TRUE(dropped.wait(30000));
    EXPECT_EQ(dropped.first().first().toString(), "file:///tmp/dropped.md");
    control->Host()->ExecuteJavaScript("window.location.href = 'https://127.0.0.1:9/elsewhere';");
    runAndSettle("");
    // Gives a navigation that was wrongly let through time to replace the page before it is
    // checked.
    QTest::qWait(300);
    // A new document would start with a fresh window object, so the variable survives only if the
    // page was never replaced.
    EXPECT_EQ(control->Host()->EvaluateText("window.stillHere").value_or(""), "yes");
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_TRUE(control->CancelLoad(QUrl("about:blank")));
    EXPECT_TRUE(control->CancelLoad(QUrl("FILESYSTEM:x")));
    // Both addresses are refused, yet together they raise the count only from 1 to 2: refusing is
    // not the same as reporting a drop.
    EXPECT_EQ(dropped.count(), 2);
    EXPECT_TRUE(recorder.urls.isEmpty());

    EXPECT_TRUE(control->CancelLoad(QUrl("file:///etc/passwd")));
    EXPECT_EQ(dropped.count(), 3);
    // The recorder is a local object, so the handlers must be gone before it is.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

// A new-window request (a link the page opens in a new window, an address dropped where the page
// takes no drop) hands no address to the system unasked: a web, mail or telephone address asks the
// link question first and opens only on "Yes"; any other address goes nowhere; and no request
// lets a later one, or a navigation, out without its own question.
TEST_F(WebUIControlPage, ANewWindowGoesOutOnlyAfterTheLinkQuestion) {
    ScriptedDialogService* dialogs = ScriptedDialogService::Install();
    UrlRecorder recorder;
    const QStringList schemes{"https", "http", "mailto", "ftp", "data", "file"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    QSignalSpy dropped(control.get(), &TarveshWebUIControl::FileDropped);
    runAndSettle("");
    const auto asked = [&] { return dialogs->History().size(); };

    // "No": nothing goes out, now or later.
    control->NewWindow(QUrl("https://evil.example/x"));
    EXPECT_TRUE(recorder.urls.isEmpty()) << "handed out inside the engine's request, unasked";
    // The question comes up only after NewWindow has returned, so it has to be waited for.
    ASSERT_TRUE(EventWait::Until([&] { return asked() == 1; }, 30000));
    EXPECT_EQ(dialogs->History().at(0).Content.Title, QStringLiteral("External Link pressed"));
    EXPECT_EQ(dialogs->History().at(0).Content.Explanation, QStringLiteral("https://evil.example/x"));
    // An answered question must leave no permission behind: later navigations are cancelled even
    // to the same host.
    EXPECT_TRUE(control->CancelLoad(QUrl("https://evil.example/later")));
    EXPECT_TRUE(control->CancelLoad(QUrl("mailto:x@evil.example")));
    control->Host()->ExecuteJavaScript("window.location.href = 'http://127.0.0.1:9/navigated';");
    runAndSettle("");

    // Addresses that never leave the program: no question, nothing opens; a file is reported.
    for (const char* address : {"ftp://evil.example/x", "data:text/html,%3Ch1%3EX%3C/h1%3E", "about:blank",
                                "javascript:alert(1)"})
        control->NewWindow(QUrl(address));
    control->NewWindow(QUrl("file:///tmp/dropped.md"));
    EXPECT_EQ(dropped.count(), 1);

    // "Yes" opens the very address the question showed.
    dialogs->AnswerMessage(QStringLiteral("Yes"));
    control->NewWindow(QUrl("http://[::1]/x"));
    ASSERT_TRUE(EventWait::Until([&] { return !recorder.urls.isEmpty(); }, 30000));
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl("http://[::1]/x")});
    // One question from the refusal and one from this address make two, which also proves that the
    // five addresses in between asked nothing.
    EXPECT_EQ(asked(), 2);
    // Nor does that one let the next out unasked.
    control->NewWindow(QUrl("mailto:x@evil.example"));
    ASSERT_TRUE(EventWait::Until([&] { return asked() == 3; }, 30000));
    // The third question has been asked, and the recorder still holds just the address from the
    // second.
    EXPECT_EQ(recorder.urls.size(), 1);
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// A deferred page: Opening is raised and scripts queue as before, but no page is made until the
// control is first shown; then the queue runs after the set-up script as for any control.
TEST(WebUIControl, ADeferredPageIsMadeAtTheFirstShow) {
    TestEnvironment::Reset();
    PageControl control;
    control.resize(300, 200);
    control.setupScript = "window.order = ['setup'];";
    // Has to be set before Open, which would otherwise make the page at once.
    control.setPageDeferred(true);
    QSignalSpy opening(&control, &TarveshWebUIControl::Opening);
    control.Open();
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(control.PageFile().isEmpty());
    EXPECT_FALSE(control.IsPageLoading());
    control.ExecuteJS("window.order.push('queued');", false);
    // Runs the event loop for a moment, so that a page made by a delayed call would show up too.
    QTest::qWait(200);
    EXPECT_TRUE(control.PageFile().isEmpty()) << "a page was made before the control was shown";

    QSignalSpy ready(&control, &TarveshWebUIControl::ControlReady);
    control.show();
    // There is no wait between show and these checks: the page file and the loading state must be
    // there when show returns.
    EXPECT_FALSE(control.PageFile().isEmpty());
    EXPECT_TRUE(control.IsPageLoading());
    ASSERT_TRUE(ready.wait(kLoadTimeoutMs));
    EXPECT_FALSE(control.IsPageLoading());
    EXPECT_EQ(control.Host()->EvaluateText("JSON.stringify(window.order)").value_or(""),
              R"(["setup","queued"])");
    // Opening was raised by Open; making the page later must not raise it a second time.
    EXPECT_EQ(opening.count(), 1);
}

// A page whose view stays hidden freezes once settled; a script sent to it wakes it and is
// answered, and its state is all there; showing the view makes it active for good.
TEST(WebUIControl, AHiddenPageFreezesAndWakesForScripts) {
    TestEnvironment::Reset();
    PageControl control;
    control.resize(300, 200);
    QSignalSpy ready(&control, &TarveshWebUIControl::ControlReady);
    control.show();
    ASSERT_TRUE(ready.wait(kLoadTimeoutMs));
    WebPageHost* page = control.Host();
    page->ExecuteJavaScript("window.kept = 42;");
    bool settled = false;
    int asked = 0;
    // The page asks this function whether it may freeze. The counter shows that it was asked at
    // all, and the flag lets the test hold the freeze back.
    page->setFreezeWhenHidden([&settled, &asked] {
        ++asked;
        return settled;
    });
    control.hide();
    const auto waitState = [page](QWebEnginePage::LifecycleState state, int ms) {
        return EventWait::Until([page, state] { return page->lifecycleState() == state; }, ms);
    };
    // Not settled: it stays active.
    ASSERT_TRUE(EventWait::Until([&] { return asked > 0; }, 4 * WebPageHost::FreezeDelayMs));
    EXPECT_EQ(page->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    settled = true;
    // The view is not hidden again, so this passes only if the page keeps asking after a refusal.
    ASSERT_TRUE(waitState(QWebEnginePage::LifecycleState::Frozen, 2 * WebPageHost::FreezeDelayMs + 1500));
    // The fallback text keeps a missing answer apart from a wrong value.
    EXPECT_EQ(page->EvaluateText("String(window.kept)").value_or("no answer"), "42");
    EXPECT_EQ(page->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    // Waking for a script is temporary: with the view still hidden, the page must freeze again
    // without further prompting.
    ASSERT_TRUE(waitState(QWebEnginePage::LifecycleState::Frozen, 2 * WebPageHost::FreezeDelayMs + 1500));
    control.show();
    EXPECT_TRUE(waitState(QWebEnginePage::LifecycleState::Active, 5000));
    EXPECT_EQ(page->EvaluateText("String(window.kept)").value_or("no answer"), "42");
}
