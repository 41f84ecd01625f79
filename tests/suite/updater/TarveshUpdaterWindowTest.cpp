/*
 * Checks the updater's real widgets: their layout, logo drawing, release notes request and
 * shrinking, and how the real hand-over quits the program. Several tests build the updater
 * directly and hold back the feed, so the window stays as constructed. Others go through a full
 * offer and stop the download part-way, which keeps the window alive while it is measured. The
 * last part uses no updater at all, only a window that can refuse to close.
 */
#include "EventWait.h"
#include "TarveshUpdaterTestSupport.h"
#include "suite/base/BaseCanvas.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineView>

namespace {
using Response = LocalHttpServer::Reply;

const QByteArray Notes = R"(<!doctype html><html><body style="font-family: sans-serif">
<h2>Quendrel 1.2.0</h2><ul><li>Faster rendering of long documents</li><li>Fixed printing of tables</li></ul>
</body></html>)";

// A single-colour picture, so a test can tell drawn pixels from background by colour alone.
QIcon pictureOf(int width, int height, const QColor& colour) {
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Steps the shrinking by hand: the timer is stopped so that each tick is the test's.
void tick(TarveshUpdater* updater, int count) {
    for (int i = 0; i < count; ++i)
        updater->onAnimation();
}

TEST_F(UpdaterTest, WindowOpensHiddenWithItsLayout) {
    // The feed never answers: the window stays as built.
    server_->Serve("GET", FeedPath, heldReply("{}", 0, "application/json"));
    // Built without Check(), so no probe is sent. It lives on the heap because destroy() leads to
    // its deletion, which the QPointer confirms at the end.
    auto* updater = new TarveshUpdater(QString::fromLatin1(Bundle), feedUrl(), true, false, QIcon());
    const QPointer<TarveshUpdater> watched(updater);
    EXPECT_FALSE(updater->isVisible());
    EXPECT_EQ(updater->size(), QSize(600, 482));
    EXPECT_EQ(updater->windowTitle(), QStringLiteral("A new version is available"));
    EXPECT_EQ(updater->labelUpdate()->text(), QStringLiteral("A new version is available"));
    EXPECT_TRUE(updater->labelUpdate()->font().bold());
    // These are the texts set at construction; the feed would replace them, and it has not
    // arrived.
    EXPECT_EQ(updater->labelCurrentVersion()->text(), QStringLiteral("CurrentVersion"));
    EXPECT_EQ(updater->labelNewVersion()->text(), QStringLiteral("NewVersion"));
    EXPECT_EQ(updater->labelProgress()->text(), QStringLiteral("#kUpdateStatus"));
    EXPECT_EQ(updater->progress()->maximum(), 100);
    EXPECT_EQ(updater->pages()->geometry(), QRect(0, 116, 600, 314));
    // The margins are 20 on the right, 600 - 480 - 100, and at the bottom, 482 - 442 - 20. Cancel
    // ends at 468, 12 before this button.
    EXPECT_EQ(updater->buttonDownload()->geometry(), QRect(480, 442, 100, 20));
    EXPECT_EQ(updater->buttonCancel()->geometry(), QRect(368, 442, 100, 20));
    EXPECT_TRUE(updater->buttonDownload()->isDefault());
    EXPECT_EQ(updater->canvasLogo()->geometry(), QRect(20, 20, 84, 84));
    updater->destroy();
    // Carries out the pending deletion now; without it the check on the QPointer could come too
    // early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
}

TEST_F(UpdaterTest, LogoIsDrawnToFitTheCanvas) {
    server_->Serve("GET", FeedPath, heldReply("{}", 0, "application/json"));
    TarveshUpdater updater(QString::fromLatin1(Bundle), feedUrl(), true, false, pictureOf(200, 100, Qt::red));
    QImage image(84, 84, QImage::Format_ARGB32);
    // A new QImage has undefined content, so the pixels outside the picture need a known start.
    image.fill(Qt::transparent);
    updater.canvasLogo()->render(&image);
    // A 200 x 100 picture fills the band from 21 to 63.
    EXPECT_EQ(image.pixelColor(42, 22), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(42, 62), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(42, 19), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(42, 64), QColor(Qt::red));
    updater.destroy();
}

TEST_F(UpdaterTest, ReleaseNotesAreRequestedWithTheUpdatersUserAgent) {
    server_->Serve("GET", FeedPath, heldReply("{}", 0, "application/json"));
    server_->Serve("/notes.html", heldReply(Notes, -1, "text/html"));
    TarveshUpdater updater(QString::fromLatin1(Bundle), feedUrl(), true, false, QIcon());

    // An empty address and a local file must not be loaded; the wait gives a wrongly started load
    // time to show in the view's address.
    updater.setDescription(QString());
    updater.setDescription(QStringLiteral("file:///etc/hostname"));
    QTest::qWait(200);
    EXPECT_TRUE(updater.viewerChanges()->url().isEmpty());

    updater.setDescription(server_->Url(QStringLiteral("/notes.html")));
    EXPECT_EQ(updater.description(), server_->Url(QStringLiteral("/notes.html")));
    // Also makes sure that the loop below finds at least one matching request and does not pass by
    // checking nothing.
    EXPECT_TRUE(EventWait::Until([this] { return server_->Count("GET", "/notes.html") > 0; }, 60000));
    for (const auto& request : server_->Requests()) {
        if (request.target == "/notes.html") {
            EXPECT_EQ(request.Header("User-Agent"), QByteArray("TarveshUpdater 64"));
        }
    }
    updater.destroy();
}

TEST_F(UpdaterTest, DownloadShrinksTheWindowIntoItsProgressPage) {
    Response response = reply(200);
    // No byte of the body is sent, so the download cannot finish and end the updater during the
    // ticks.
    response.holdAfter = 0;
    offerFile(QByteArray(1000, 'x'), response);
    TarveshUpdater* updater = check();
    ASSERT_NE(updater, nullptr);
    updater->buttonDownload()->click();
    ASSERT_NE(updater->timerAnimation(), nullptr);
    EXPECT_TRUE(updater->timerAnimation()->isActive());
    EXPECT_EQ(updater->timerAnimation()->interval(), 20);
    updater->timerAnimation()->stop();

    // Thirteen ticks take 13 x 25 from the height, 482 to 157, and 13 x 8 from Cancel's x, 368 to
    // 264. The height is now below its final value.
    tick(updater, 13);
    EXPECT_EQ(updater->height(), 157);
    EXPECT_EQ(updater->pages()->geometry(), QRect(0, 12, 600, 197));
    EXPECT_EQ(updater->buttonCancel()->x(), 264);
    // Bottom-anchored controls followed the bottom edge.
    EXPECT_EQ(updater->height() - updater->buttonCancel()->geometry().bottom() - 1, 20);
    EXPECT_EQ(updater->labelProgress()->mapTo(updater, QPoint(0, 0)), QPoint(22, 32));

    // Started again so that finding it inactive shows that the last tick stopped it. No events run
    // in between, so it cannot add a tick of its own.
    updater->timerAnimation()->start();
    tick(updater, 1);
    EXPECT_FALSE(updater->timerAnimation()->isActive());
    // The last tick only raises the height from 157 to 172; the pages and Cancel's x stay put,
    // while the bottom gap is still 20.
    EXPECT_EQ(updater->height(), 172);
    EXPECT_EQ(updater->pages()->geometry(), QRect(0, 12, 600, 197));
    EXPECT_EQ(updater->buttonCancel()->x(), 264);
    EXPECT_EQ(updater->height() - updater->buttonCancel()->geometry().bottom() - 1, 20);
}

// Renders both pages to PNG files when UPDATER_SCREENSHOTS names a folder.
TEST_F(UpdaterTest, Screenshots) {
    const QString folder = qEnvironmentVariable("UPDATER_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "UPDATER_SCREENSHOTS not set";
    server_->Serve("/notes.html", heldReply(Notes, -1, "text/html"));
    Response response = reply(200);
    // Holds at 400,000 of 1,000,000 bytes, so the second picture shows a steady 40 %.
    response.holdAfter = 400000;
    const QByteArray file(1000000, 'x');
    response.body = file;
    server_->Serve(FilePath, response);
    serveOffer(server_->Url(QString::fromLatin1(FilePath)), md5(file),
               server_->Url(QStringLiteral("/notes.html")));
    // Called directly because the fixture's check() passes an empty icon, and the picture should
    // show a logo.
    TarveshUpdater::Check(QString::fromLatin1(Bundle), feedUrl(), false,
                          pictureOf(1024, 1024, QColor(3, 60, 115)));
    ASSERT_TRUE(EventWait::Until(
        [] { return TarveshUpdater::instance() && TarveshUpdater::instance()->isVisible(); }, 60000));
    TarveshUpdater* updater = TarveshUpdater::instance();
    // The release notes load and paint in their own time, so the first picture waits for them.
    QTest::qWait(3000);
    updater->grab().save(QDir(folder).filePath(QStringLiteral("updater-offer.png")));
    updater->buttonDownload()->click();
    QTRY_COMPARE_WITH_TIMEOUT(updater->labelProgress()->text(),
                              QStringLiteral("Downloading Update (40.00%)..."), 10000);
    // The shrinking must have ended, or the picture would catch a size in between.
    QTRY_VERIFY_WITH_TIMEOUT(!updater->timerAnimation()->isActive(), 5000);
    QTest::qWait(300);
    updater->grab().save(QDir(folder).filePath(QStringLiteral("updater-progress.png")));
}
} // namespace

namespace {
class RefusingWindow : public QWidget {
public:
    bool Refuse = true;

protected:
    // An event that is not accepted makes close() fail and leaves the window open.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!Refuse); }
};

// Runs loop until the hand-over's quit ends it (0) or 300 ms pass (7).
int quitWithin(TarveshUpdaterHandOver& handOver) {
    // Quit() is posted with a zero timer so that it runs inside exec(); called earlier it would
    // find no running loop to end. Both timers have the loop as context, so the later one is
    // dropped if the loop is gone before it fires.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&handOver] { handOver.Quit(); });
    QTimer::singleShot(300, &loop, [&loop] { loop.exit(7); });
    return loop.exec();
}

TEST(TarveshUpdaterHandOver, QuitEndsTheProgramOnlyWhenEveryWindowClosed) {
    RefusingWindow window;
    window.show();
    // The real class, not the recorder, which is why this test does without the fixture.
    TarveshUpdaterHandOver handOver;
    // A window that keeps unsaved changes refuses to close: the program goes on.
    EXPECT_EQ(quitWithin(handOver), 7);
    EXPECT_TRUE(window.isVisible());
    window.Refuse = false;
    EXPECT_EQ(quitWithin(handOver), 0);
    EXPECT_FALSE(window.isVisible());
}
} // namespace
