/*
 * Drives the updater from the first check to the hand-over against a local HTTP server, with
 * scripted dialog answers and a recorder in place of opening files and quitting. Check() probes
 * the feed address with HEAD, then the feed is fetched with GET, and the updater either ends or
 * shows its window. The download button then saves the file, compares its digest and hands it
 * over. The tests follow this path and break it off at different stages. Because instance() turns
 * null once the updater ends, they wait on that and copy any path they need beforehand.
 */
#include "EventWait.h"
#include "TarveshUpdaterTestSupport.h"
#include "suite/base/BaseCanvas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {
using Response = LocalHttpServer::Reply;

const QString ServerUnavailable =
    QStringLiteral("The update server is currently unavailable. Please try again later.");
const QString MostRecent = QStringLiteral("You have the most recent version installed.");

// Fills the bytes with a pattern that repeats only after 253 of them, so lost, zeroed or swapped
// blocks generally show up in the digest and in the content comparison.
QByteArray fileOf(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 13 % 253);
    return bytes;
}

// Records the status line each time the progress bar moves.
std::shared_ptr<QStringList> recordProgress(TarveshUpdater* updater) {
    // The list is shared with the connection, so a test can still read it after the updater is
    // gone. Reading the label inside valueChanged gives the matching text only because the updater
    // sets the label before it moves the bar. A text that changes while the bar's whole number
    // stays the same is not recorded.
    auto labels = std::make_shared<QStringList>();
    QObject::connect(updater->progress(), &QProgressBar::valueChanged, updater->progress(),
                     [labels, updater] { *labels << updater->labelProgress()->text(); });
    return labels;
}

struct CheckCase {
    const char* name;
    // The entry of this program; empty serves the raw feed below instead.
    QString entry;
    Response feed = {};
    // Status for the HEAD probe that comes before the feed is fetched.
    int headStatus = 200;
    // Texts expected from a check that is not silent; the silent run of the same case expects
    // none.
    QStringList messages = {};
};

// Runs every case twice, told and silent. All of them end without an offer, so the window never
// stays and the download is never requested, whichever reason stopped the check.
TEST_F(UpdaterTest, CheckEndsWithThePartsTextsOrOffersTheBuild) {
    const QString platforms =
        QStringLiteral(
            R"("platforms": {"win": {"url": "https://example.invalid/setup.exe", "digest": "%1"}})")
            .arg(md5("x"));
    const QString noDigest =
        QStringLiteral(R"("platforms": {"win": {"url": "https://example.invalid/setup.exe"}})");
    const QString insecure =
        QStringLiteral(R"("platforms": {"win": {"url": "http://example.invalid/setup.exe", "digest": "%1"}})")
            .arg(md5("x"));
    const CheckCase cases[] = {
        {"same build", QStringLiteral(R"({"buildNumber": 39, %1})").arg(platforms), {}, 200, {MostRecent}},
        {"older build", QStringLiteral(R"({"buildNumber": 38, %1})").arg(platforms), {}, 200, {MostRecent}},
        {"no entry", {}, reply(200, R"({"other.app": {}})"), 200, {MostRecent}},
        {"feed status 503", {}, reply(503, "busy"), 200, {ServerUnavailable}},
        {"feed not JSON", {}, reply(200, "<html>"), 200, {ServerUnavailable}},
        {"feed connection dropped", {}, droppedReply(), 200, {ServerUnavailable}},
        {"probe status 404", QStringLiteral(R"({"buildNumber": 40, %1})").arg(platforms), {}, 404, {}},
        {"no digest",
         QStringLiteral(R"({"buildNumber": 40, %1})").arg(noDigest),
         {},
         200,
         {QString::fromLatin1(TarveshUpdater::TextNoDigest)}},
        {"plain http download",
         QStringLiteral(R"({"buildNumber": 40, %1})").arg(insecure),
         {},
         200,
         {QString::fromLatin1(TarveshUpdater::TextInsecureAddress)}},
    };
    for (const bool silent : {false, true}) {
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : ""));
            // A new server for each case drops the earlier routes and request counts, so the zero
            // count below speaks for this case alone.
            startServer();
            dialogs_->ClearHistory();
            if (c.entry.isEmpty())
                server_->Serve("GET", FeedPath, c.feed);
            else
                serveFeed(c.entry);
            server_->Serve("HEAD", FeedPath, reply(c.headStatus));
            // True means that the probe was answered, whatever its status; the outcome arrives
            // later through the event loop, hence the wait for instance() to become null.
            EXPECT_TRUE(TarveshUpdater::Check(QString::fromLatin1(Bundle), feedUrl(), silent, QIcon()));
            EXPECT_TRUE(EventWait::Until([] { return !TarveshUpdater::instance(); }, 60000));
            EXPECT_EQ(dialogs_->MessageTexts(), silent ? QStringList() : c.messages);
            EXPECT_EQ(server_->Count("GET", "/files/setup.exe"), 0);
            // No outer event loop runs between cases, so pending deletions are carried out here,
            // before the next case replaces the server.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(UpdaterTest, NewerBuildFillsTheWindow) {
    serveFeed(
        QStringLiteral(
            R"({"buildNumber": 40, "platforms": {"win-x86": null, "win": {"url": "%1", "digest": "%2"}}})")
            .arg(server_->Url(QStringLiteral("/files/setup.exe")), md5("x")));
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    EXPECT_TRUE(dialogs_->MessageTexts().isEmpty());
    EXPECT_EQ(updater->windowTitle(), QStringLiteral("A new version is available"));
    EXPECT_EQ(updater->labelUpdate()->text(), QStringLiteral("A new version is available"));
    EXPECT_EQ(updater->labelCurrentVersion()->text(), QStringLiteral("Current Version: 1.1.1"));
    EXPECT_EQ(updater->labelNewVersion()->text(), QStringLiteral("New Version: 40"));
    EXPECT_EQ(updater->downloadUrl(), server_->Url(QStringLiteral("/files/setup.exe")));
    EXPECT_EQ(updater->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(updater->pages()->currentIndex(), 0);

    // A second check while this one is live asks nothing and shows nothing.
    EXPECT_FALSE(TarveshUpdater::Check(QString::fromLatin1(Bundle), feedUrl(), false, QIcon()));
    // Still the first check's probe: the second call returns false before it sends anything.
    EXPECT_EQ(server_->Count("HEAD", FeedPath), 1);
    EXPECT_EQ(TarveshUpdater::instance(), updater);
}

// Nothing listens at this address. The results are read straight after each call, without waiting,
// because Check() finishes a failed probe before it returns.
TEST_F(UpdaterTest, UnreachableServerIsToldOnlyWhenNotSilent) {
    const QString url = LocalHttpServer::UnusedUrl(QString::fromLatin1(FeedPath));
    EXPECT_FALSE(TarveshUpdater::Check(QString::fromLatin1(Bundle), url, true, QIcon()));
    EXPECT_TRUE(dialogs_->MessageTexts().isEmpty());
    EXPECT_FALSE(TarveshUpdater::Check(QString::fromLatin1(Bundle), url, false, QIcon()));
    EXPECT_EQ(dialogs_->MessageTexts(), QStringList{ServerUnavailable});
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);
}

TEST_F(UpdaterTest, AProbeAnsweredTooLateCountsAsUnreachable) {
    // Puts back the program's own time-out, which SetUp raised to 60 seconds for the other tests.
    // TearDown restores it as well, so the order of the tests does not matter.
    TarveshUpdater::setProbeTimeoutSeconds(ProgramProbeTimeout);
    // Answered long after any time-out, so only the time-out can end the probe before it.
    Response late = reply(200);
    late.delayMs = 120000;
    server_->Serve("HEAD", FeedPath, late);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(TarveshUpdater::Check(QString::fromLatin1(Bundle), feedUrl(), false, QIcon()));
    // Qt's coarse timers may fire up to 5 % early (960 ms has been seen); 10 % leaves room for
    // the rounding of two millisecond clocks.
    EXPECT_GE(clock.elapsed(), ProgramProbeTimeout * 900);
    EXPECT_EQ(dialogs_->MessageTexts(), QStringList{ServerUnavailable});
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);
    // A failed probe ends the check before the feed is asked for.
    EXPECT_EQ(server_->Count("GET", FeedPath), 0);
}

TEST_F(UpdaterTest, DownloadsDigestsOnTheWorkerAndHandsOver) {
    // The size sets the percentages below: the server holds after 1,000,000 of 2,500,000 bytes,
    // which is 40 %, and hashing in steps of a million gives 40, 80 and 100.
    const QByteArray file = fileOf(2500000);
    Response response = reply(200);
    response.holdAfter = 1000000;
    offerFile(file, response);
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    // Connected before the click so that no movement of the bar is missed.
    const auto labels = recordProgress(updater);

    updater->buttonDownload()->click();
    EXPECT_EQ(updater->windowTitle(), QStringLiteral("Downloading..."));
    EXPECT_EQ(updater->pages()->currentIndex(), 1);
    EXPECT_FALSE(updater->buttonDownload()->isVisible());
    EXPECT_FALSE(updater->canvasLogo()->isVisible());
    // The download button is hidden now, so the default role it had passes to Cancel.
    EXPECT_TRUE(updater->buttonCancel()->isDefault());
    // 40.00 shows from 999,999 bytes on (rounded); the bar reaches 40 only with the millionth.
    QTRY_COMPARE_WITH_TIMEOUT(updater->progress()->value(), 40, 30000);
    EXPECT_EQ(updater->labelProgress()->text(), QStringLiteral("Downloading Update (40.00%)..."));

    server_->Resume();
    QTRY_COMPARE_WITH_TIMEOUT(log_->Launched.size(), 1, 30000);
    const QString saved = QDir(downloads()).filePath(QStringLiteral("setup.exe"));
    EXPECT_EQ(log_->Launched.value(0), saved);
    // The recorder read the file at the moment of the launch, so this shows that it was complete
    // by then and not merely later.
    EXPECT_EQ(log_->LaunchedContent, file);
    EXPECT_EQ(log_->Quits, 1);
    EXPECT_TRUE(dialogs_->MessageTexts().isEmpty());
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);

    // Download progress, 100.00 on arrival, then one hash line per million bytes.
    const QStringList tail = labels->mid(labels->indexOf(QStringLiteral("Downloading Update (100.00%)...")));
    EXPECT_EQ(tail, (QStringList{QStringLiteral("Downloading Update (100.00%)..."),
                                 QStringLiteral("Computing file hash... (40.00%)"),
                                 QStringLiteral("Computing file hash... (80.00%)"),
                                 QStringLiteral("Computing file hash... (100.00%)")}));
}

// Without a Content-Length there is no total to divide by, so the text stays at 0.00 and the bar
// does not move. The first recorded change is therefore the jump to 100 when the reply ends.
TEST_F(UpdaterTest, SizeNotAnnouncedShowsZeroUntilComplete) {
    Response response = reply(200);
    response.announceLength = false;
    // Holding after a few bytes keeps the download open long enough to read the 0.00 text.
    response.holdAfter = 10;
    offerFile(fileOf(5000), response);
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    const auto labels = recordProgress(updater);
    updater->buttonDownload()->click();
    QTRY_COMPARE_WITH_TIMEOUT(updater->labelProgress()->text(),
                              QStringLiteral("Downloading Update (0.00%)..."), 10000);
    server_->Resume();
    QTRY_COMPARE_WITH_TIMEOUT(log_->Launched.size(), 1, 30000);
    EXPECT_EQ(labels->value(0), QStringLiteral("Downloading Update (100.00%)..."));
}

// One way for a download to fail and the single message it must lead to.
struct FailureCase {
    const char* name;
    Response response = reply(200);
    // The digest the feed gives; empty gives the file's own.
    QString digest;
    QString message;
};

TEST_F(UpdaterTest, UnverifiedDownloadIsDeletedAndNeverOpened) {
    const QByteArray file = fileOf(3000);
    // The 404 and 302 replies carry the real file and the feed gives its true digest, so the
    // status alone has to reject them. The 302 also shows that a redirect is not taken as a
    // successful download.
    const FailureCase cases[] = {
        {"digest mismatch", reply(200, file), md5("other"),
         QStringLiteral("File digest mismatch, cancelling...")},
        {"status 404", reply(404, file), {}, QString::fromLatin1(TarveshUpdater::TextDownloadFailed)},
        {"status 302", reply(302, file), {}, QString::fromLatin1(TarveshUpdater::TextDownloadFailed)},
        {"connection dropped", droppedReply(), {}, QString::fromLatin1(TarveshUpdater::TextDownloadFailed)},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with a fresh environment, so a file found in the download folder at the
        // end can only come from this case.
        TestEnvironment::Reset();
        startServer();
        dialogs_->ClearHistory();
        server_->Serve(FilePath, c.response);
        serveOffer(server_->Url(QString::fromLatin1(FilePath)), c.digest.isEmpty() ? md5(file) : c.digest);
        TarveshUpdater* updater = check(true);
        ASSERT_NE(updater, nullptr);
        updater->buttonDownload()->click();
        EXPECT_TRUE(EventWait::Until([] { return !TarveshUpdater::instance(); }, 60000));
        // Shown although the check was silent: the user asked for this download.
        EXPECT_EQ(dialogs_->MessageTexts(), QStringList{c.message});
        EXPECT_TRUE(log_->Launched.isEmpty());
        EXPECT_EQ(log_->Quits, 0);
        // Lists the folder instead of testing one path, so a file left under another name is
        // noticed too.
        EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdaterTest, CancelMidwayStopsAndDeletesThePartialFile) {
    Response response = reply(200);
    // 1000 of 4000 bytes gives the 25.00 % awaited below and leaves a partial file on disk.
    response.holdAfter = 1000;
    offerFile(fileOf(4000), response);
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    updater->buttonDownload()->click();
    QTRY_COMPARE_WITH_TIMEOUT(updater->labelProgress()->text(),
                              QStringLiteral("Downloading Update (25.00%)..."), 10000);
    // Copied now, because the updater must not be asked for its path once it has ended.
    const QString partial = updater->downloadPath();
    EXPECT_TRUE(QFileInfo::exists(partial));

    // No: nothing changes.
    dialogs_->AnswerMessage(QStringLiteral("No"));
    updater->buttonCancel()->click();
    ASSERT_EQ(dialogs_->History().size(), 1);
    const DialogService::Message question = dialogs_->History().at(0).Content;
    // The question takes the window's current title, which differs before and during a download.
    EXPECT_EQ(question.Title, QStringLiteral("Downloading..."));
    EXPECT_EQ(question.Text, QStringLiteral("Are you sure you wish to cancel the update process?"));
    EXPECT_EQ(question.Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(TarveshUpdater::instance(), updater);
    EXPECT_FALSE(updater->canceled());

    // Yes: the download stops, the file goes and nothing arrives afterwards.
    dialogs_->AnswerMessage(QStringLiteral("Yes"));
    // Connected only now, so that anything recorded comes from after the cancel.
    const auto labels = recordProgress(updater);
    // A QPointer turns null when the object is deleted, which a plain pointer could not show.
    const QPointer<TarveshUpdater> watched(updater);
    updater->buttonCancel()->click();
    // The updater has ended and the file is gone as soon as click() returns; no waiting is needed.
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(partial));
    // Releases the remaining 3000 bytes. A download that was still connected would now move the
    // bar or write the file again, and the wait gives it time to do so.
    server_->Resume();
    QTest::qWait(300);
    EXPECT_FALSE(watched);
    EXPECT_TRUE(labels->isEmpty());
    EXPECT_TRUE(log_->Launched.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(dialogs_->MessageTexts().size() == 2); // the two questions, nothing after
}

TEST_F(UpdaterTest, CancelBeforeDownloadEndsWithoutDownloading) {
    offerFile(fileOf(100));
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    dialogs_->AnswerMessage(QStringLiteral("Yes"));
    updater->buttonCancel()->click();
    EXPECT_EQ(dialogs_->History().value(0).Content.Title, QStringLiteral("A new version is available"));
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);
    // Gives a stray request time to reach the server before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(server_->Count("GET", FilePath), 0);

    // A later check starts afresh.
    EXPECT_NE(check(), nullptr);
    // The same server saw both checks, one probe each, so the cancelled updater did not block the
    // second.
    EXPECT_EQ(server_->Count("HEAD", FeedPath), 2);
}

// A taken name gets a number, and a name from the address cannot leave the download folder. In the
// second case %2F decodes to a slash, which becomes an underscore: ../../escape.exe is saved as
// .._.._escape.exe.
TEST_F(UpdaterTest, SavesUnderAPlainNewName) {
    const QByteArray file = fileOf(100);
    const std::pair<const char*, const char*> cases[] = {
        {"/files/setup.exe", "setup (1).exe"},
        {"/files/..%2F..%2Fescape.exe", ".._.._escape.exe"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        TestEnvironment::Reset();
        // Without this, the wait for one launch would be met at once by the previous case's entry.
        log_->Launched.clear();
        QDir().mkpath(downloads());
        TestEnvironment::WriteFile(QDir(downloads()).filePath(QStringLiteral("setup.exe")),
                                   "earlier download");
        server_->Serve(path, reply(200, file));
        serveOffer(server_->Url(QString::fromLatin1(path)), md5(file));
        TarveshUpdater* updater = check();
        ASSERT_NE(updater, nullptr);
        updater->buttonDownload()->click();
        QTRY_COMPARE_WITH_TIMEOUT(log_->Launched.size(), 1, 30000);
        EXPECT_EQ(log_->Launched.value(0), QDir(downloads()).filePath(QString::fromUtf8(expected)));
        EXPECT_EQ(log_->LaunchedContent, file);
        // The file already there must keep its content in both cases.
        EXPECT_EQ(TestEnvironment::ReadFile(QDir(downloads()).filePath(QStringLiteral("setup.exe"))),
                  "earlier download");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Unlike a failed digest, a failed launch keeps the file: it has been verified, and the message
// names its path.
TEST_F(UpdaterTest, LaunchFailureIsToldAndTheProgramKeepsRunning) {
    // The log is shared with the installed recorder, so the change takes effect although SetUp has
    // already handed it over.
    log_->LaunchSucceeds = false;
    offerFile(fileOf(100));
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    updater->buttonDownload()->click();
    QTRY_COMPARE_WITH_TIMEOUT(log_->Launched.size(), 1, 30000);
    const QString saved = log_->Launched.value(0);
    EXPECT_EQ(dialogs_->MessageTexts(),
              QStringList{QString::fromLatin1(TarveshUpdater::TextLaunchFailed).arg(saved)});
    EXPECT_EQ(log_->Quits, 0);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(TarveshUpdater::instance(), nullptr);
}
} // namespace

namespace {
// Escape and close() must go through the same question as the button, so neither can drop the
// updater unasked.
TEST_F(UpdaterTest, EscapeAndClosingTheWindowAskLikeCancel) {
    offerFile(fileOf(100));
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    // Unanswered, the question takes its cancel button, "No".
    QTest::keyClick(updater, Qt::Key_Escape);
    ASSERT_EQ(dialogs_->History().size(), 1);
    EXPECT_EQ(dialogs_->History().at(0).Content.Text,
              QStringLiteral("Are you sure you wish to cancel the update process?"));
    EXPECT_EQ(TarveshUpdater::instance(), updater);
    EXPECT_TRUE(updater->isVisible());

    // Closed from outside, as the window manager would.
    dialogs_->AnswerMessage(QStringLiteral("Yes"));
    updater->close();
    // Polled rather than checked at once, so an ending that completes in a later event also
    // passes.
    QTRY_VERIFY(!TarveshUpdater::instance());
    EXPECT_EQ(dialogs_->History().size(), 2);
    EXPECT_EQ(server_->Count("GET", FilePath), 0);
}
} // namespace

namespace {
// Cancels from inside the progress signal, at the first hash line. With 5,000,000 bytes hashed a
// million at a time, that line reads 20 %, and four more would follow if the digest were not
// stopped.
TEST_F(UpdaterTest, CancelDuringTheDigestStopsItAndDeletesTheFile) {
    offerFile(fileOf(5000000));
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    QStringList seen;
    // Answered in advance, because the question comes up while the signal is being handled.
    dialogs_->AnswerMessage(QStringLiteral("Yes"));
    QObject::connect(updater->progress(), &QProgressBar::valueChanged, updater, [updater, &seen] {
        seen << updater->labelProgress()->text();
        // The canceled() test keeps a further hash line from clicking again and raising a second
        // question.
        if (seen.last().startsWith(QStringLiteral("Computing file hash")) && !updater->canceled())
            updater->buttonCancel()->click();
    });
    updater->buttonDownload()->click();
    // The path is set by the time click() returns. It is read before events run again, since the
    // updater ends during the wait.
    const QString saved = updater->downloadPath();
    QTRY_VERIFY_WITH_TIMEOUT(!TarveshUpdater::instance(), 30000);
    // Leaves time for results still on their way from the hashing to arrive, so that the check on
    // the last line means something.
    QTest::qWait(200);
    // Nothing of the digest arrived after the first hash line, and nothing was opened.
    EXPECT_EQ(seen.last(), QStringLiteral("Computing file hash... (20.00%)"));
    EXPECT_TRUE(log_->Launched.isEmpty());
    EXPECT_EQ(dialogs_->MessageTexts(),
              QStringList{QStringLiteral("Are you sure you wish to cancel the update process?")});
    EXPECT_FALSE(QFileInfo::exists(saved));
}
} // namespace
