/*
 * Drives the error report window as a user would and checks what it shows, what it sends and which
 * exit code it asks for. A SentryError goes into the window; Send posts it through the client to a
 * local test server, Cancel posts nothing, and both end in the Quitting signal with a code. The
 * fixture records those codes instead of letting the program quit, and a scripted dialog service
 * takes the closing message. The window deletes itself later, so tests that check or rely on its
 * end deliver the deferred deletions themselves.
 */
#include "SentryTestClient.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"

#include "controls/ColoredButton.h"
#include "controls/ColoredLabel.h"
#include "crashreport/windowErrorReport.h"
#include "platform/ScriptedDialogService.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The error number 5 comes back as the exit code and in the posted text. The numbers beside the
// frame names are not shown in the window.
const SentryError Failure(QStringLiteral("IOException"), QStringLiteral("Settings file inaccessible"), 5,
                          {{QStringLiteral("SettingsProvider::read"), 1},
                           {QStringLiteral("App::Opening"), 2}});

// Holds the server, the client and the scripted dialogs for one test. The server must listen
// before the client is made, since the client's DSN comes from it. Members are destroyed in
// reverse order, so the client goes before the server it talks to.
class ErrorReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        ASSERT_TRUE(server.Listen());
        dialogs = ScriptedDialogService::Install();
        client = std::make_unique<SentryTestClient>(server.DSN());
    }
    // Takes the scripted service out again, so that it does not answer for later tests.
    void TearDown() override { DialogService::SetInstance(nullptr); }

    // A window whose Quitting signal is recorded; quitting itself has no loop to end here.
    windowErrorReport* open(const SentryError& error = Failure) {
        // There is no call of show() here: the constructor shows the window, as LayoutAndStack
        // checks. The caller gets a plain pointer to a window that goes away after quitting, so it
        // is held in a QPointer where it is used beyond that.
        auto* window = new windowErrorReport(error, client.get());
        QObject::connect(window, &windowErrorReport::Quitting, [this](int code) { exitCodes << code; });
        return window;
    }

    SentryTestServer server;
    std::unique_ptr<SentryTestClient> client;
    ScriptedDialogService* dialogs = nullptr;
    QList<int> exitCodes;
};

} // namespace

TEST_F(ErrorReportWindowTest, LayoutAndStack) {
    QPointer<windowErrorReport> window = open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Error Report"));
    EXPECT_EQ(window->size(), QSize(600, 412));
    EXPECT_EQ(window->labelTitle()->text(), QStringLiteral("An error has occurred"));
    EXPECT_EQ(window->labelStack()->text(), QStringLiteral("Error Details"));
    EXPECT_EQ(window->buttonSubmit()->Text(), QStringLiteral("Send"));
    EXPECT_TRUE(window->buttonSubmit()->Default());
    EXPECT_EQ(window->buttonCancel()->Text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(window->buttonCancel()->Cancel());
    EXPECT_EQ(window->buttonSubmit()->focusPolicy(), Qt::NoFocus);
    // The button keeps 20 pixels from the right and bottom edges of the 600 x 412 window: 600 - 80
    // - 20 = 500 and 412 - 24 - 20 = 368.
    EXPECT_EQ(window->buttonSubmit()->geometry(), QRect(500, 368, 80, 24));
    EXPECT_EQ(window->textStack()->toPlainText(), QStringLiteral("SettingsProvider::read\nApp::Opening"));
    EXPECT_TRUE(window->textStack()->isReadOnly());
    EXPECT_FALSE(window->textMessage()->isReadOnly());
    // Without a close button, the user has to choose between Send and Cancel.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);

    QImage shot(window->size(), QImage::Format_ARGB32);
    window->render(&shot);
    // With this variable set to a folder, the rendered window is also kept there as a picture to
    // look at.
    const QString png = qEnvironmentVariable("QUENDREL_SCREENSHOT_DIR");
    if (!png.isEmpty())
        shot.save(png + QStringLiteral("/windowErrorReport.png"));
    // The theme background, a more saturated title band and white text areas.
    EXPECT_EQ(shot.pixelColor(5, 40), QColor(0x03, 0x3C, 0x73));
    // Row 5 lies in the title band, which must stand out from the background checked at row 40.
    EXPECT_NE(shot.pixelColor(5, 5), QColor(0x03, 0x3C, 0x73));
    EXPECT_EQ(shot.pixelColor(300, 160), QColor(Qt::white));
    // Ends the window through its own Cancel path instead of leaving it open for the next test.
    window->backingCancelButton()->click();
}

// A frame is named after its module when the module exports no name for it, and a module's name is
// outside text: a direction mark in it shows as its code point, not turning the lines after it.
// Names without one show exactly as they are.
TEST_F(ErrorReportWindowTest, TheStackShowsDirectionMarksAsCodePoints) {
    // The first two entries cover the twelve Unicode direction controls. The third has Hebrew
    // letters, which run right to left but are no marks, and text that looks like HTML and must
    // not be read as such. The last has invisible or special characters, among them U+202F and
    // U+206A, which directly follow ranges of marks and would catch a range that is one too long.
    const struct {
        QString frame;
        QString shown;
    } cases[] = {
        {QStringLiteral("lib\u202Eos.lmth+0x1f"), QStringLiteral("lib<U+202E>os.lmth+0x1f")},
        {QStringLiteral("a\u2067b\u2069 \u200Ec\u200F\u061Cd\u202Ae\u202Bf\u202Cg\u202Dh\u2066i\u2068j"),
         QStringLiteral("a<U+2067>b<U+2069> <U+200E>c<U+200F><U+061C>d<U+202A>e<U+202B>f<U+202C>g<U+202D>h"
                        "<U+2066>i<U+2068>j")},
        // Ordinary names, and characters next to the marks that are none, stay as they are.
        {QStringLiteral("Caf\u00e9::run<int>(\u05e9\u05dc\u05d5\u05dd) & <b>x</b>"),
         QStringLiteral("Caf\u00e9::run<int>(\u05e9\u05dc\u05d5\u05dd) & <b>x</b>")},
        {QStringLiteral("zero\u200Bwidth\u2060joiner\u202F\u206A"),
         QStringLiteral("zero\u200Bwidth\u2060joiner\u202F\u206A")},
    };
    QList<SentryError::StackFrame> frames;
    QStringList shown;
    for (const auto& c : cases) {
        // Numbers the frames from 1, so that each has an address of its own.
        frames.append({c.frame, quint64(frames.size() + 1)});
        shown << c.shown;
    }
    QPointer<windowErrorReport> window = open(SentryError(QStringLiteral("E"), QStringLiteral("m"), 3, frames));
    // One line per frame in the order given; a mark that slipped through would make the text
    // differ.
    EXPECT_EQ(window->textStack()->toPlainText(), shown.join(u'\n'));
    window->backingCancelButton()->click();
}

TEST_F(ErrorReportWindowTest, SendStoresPostsAndReportsAnAbnormalSession) {
    QPointer<windowErrorReport> window = open();
    window->textMessage()->setPlainText(QStringLiteral("I clicked Save"));
    window->buttonSubmit()->Press();
    // The report was on disk before it was posted, and the option is back as it was.
    EXPECT_FALSE(client->Options().save_before_sending);
    // The error number becomes the exit code as it is, because 5 is a valid one.
    EXPECT_EQ(exitCodes, QList<int>{5});
    EXPECT_EQ(dialogs->MessageTexts(),
              QStringList{QStringLiteral(
                  "The application will now exit.\nPlease restart the application to continue.")});
    ASSERT_TRUE(server.WaitForRequests(2));
    QByteArrayList targets;
    for (const auto& request : server.Requests())
        targets << request.target;
    // The event and the session are separate requests whose order of arrival is not part of the
    // check, so the targets are sorted.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (QByteArrayList{"/api/42/envelope/", "/api/42/store/"}));
    for (const auto& request : server.Requests()) {
        if (request.target == "/api/42/store/") {
            const Json::Value event = Json::Parse(request.body).value();
            // The user's words become the event's message, while the error's own text goes into
            // the exception with its number added.
            EXPECT_EQ(event["message"], "I clicked Save");
            EXPECT_EQ(event["level"], "error");
            EXPECT_EQ(event["exception"][0]["value"], "Settings file inaccessible - ErrorNumber: 5");
        } else {
            // The session is closed as abnormal and counts this one error.
            EXPECT_TRUE(request.body.contains("\"status\":\"abnormal\""));
            EXPECT_TRUE(request.body.contains("\"errors\":1"));
        }
    }
    // Runs the window's deferred deletion, which no event loop would do here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ErrorReportWindowTest, CancelReturnAndEscape) {
    // Cancel sends nothing, yet ends the program; an error number that is no exit code ends it
    // with 1, never with 0.
    const struct {
        // Codes from 1 to 255 pass unchanged, as 7 and 255 show; 0, 300 and -2 become 1, so that a
        // failure never looks like success to the caller.
        int errorNumber;
        int key; // 0: the Cancel button
        int exitCode;
        int requests;
    } cases[] = {{0, 0, 1, 0},
                 {300, Qt::Key_Escape, 1, 0},
                 {-2, 0, 1, 0},
                 {255, Qt::Key_Escape, 255, 0},
                 {7, Qt::Key_Return, 7, 2}};
    // The server keeps its requests across the cases, so the expected count is a running total: it
    // stays 0 through the four cancelled reports and rises to 2 with the sent one.
    int expectedRequests = 0;
    for (const auto& c : cases) {
        exitCodes.clear();
        windowErrorReport* window = open(SentryError(QStringLiteral("E"), QString(), c.errorNumber));
        if (c.key == 0) {
            window->buttonCancel()->Press();
        } else {
            // The key goes to the window itself and not to a button: Escape must act as Cancel and
            // Return as Send.
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &press);
        }
        EXPECT_EQ(exitCodes, QList<int>{c.exitCode}) << c.errorNumber;
        expectedRequests += c.requests;
        if (c.requests) {
            ASSERT_TRUE(server.WaitForRequests(expectedRequests));
        }
        EXPECT_EQ(server.Requests().size(), expectedRequests) << c.errorNumber;
        // Removes this case's window before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ErrorReportWindowTest, WithoutAClientSendStillEndsTheProgram) {
    // Built directly because open() always hands over the fixture's client. With a null client
    // there is nothing to post, but Send must still raise Quitting once, with the error's number.
    auto* window = new windowErrorReport(Failure, nullptr);
    QSignalSpy quitting(window, &windowErrorReport::Quitting);
    window->buttonSubmit()->Press();
    ASSERT_EQ(quitting.size(), 1);
    EXPECT_EQ(quitting[0][0].toInt(), 5);
}
