/*
 * Checks how lsWindow picks its place on the displays, remembers its geometry, paints itself and
 * runs a modal loop. The placement rules are tested on plain rectangles, without opening a window.
 * The fixture tests open real windows against a settings provider installed as an override. A
 * window's geometry travels as a JSON string under "windowPosition" plus the window's settings
 * name, and is read back when a window of that name is shown. Writes that follow a move are
 * delayed, so a test waits for the pending flag to clear, or closes, hides or flushes the window,
 * before it reads the record.
 */
#include "TestEnvironment.h"

#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "controls/ColoredLabel.h"
#include "controls/lsContainer.h"
#include "controls/lsWindow.h"
#include "platform/Json.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using D = lsWindow::Display;

// One call of moveToNearestDisplay and its result. An expected value of nullopt means that the
// frame is to be left where it is, which differs from a move to the same place.
struct PlacementCase {
    const char* name;
    QVector<D> displays;
    QRect frame;
    bool centre;
    std::optional<QRect> expected;
};

// The first rectangle is the full display, used for centring, and the second the usable area, used
// for keeping a frame in. They differ by 40 rows at the bottom, so a mix-up shows: a 300 high
// frame is centred at (1080 - 300) / 2 = 390, but is clamped to 1040 - 300 = 740.
const D Wide{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const D Right{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000)};

// Counts the writes of each key, so that coalescing shows.
class CountingSettings : public SettingsProvider {
public:
    CountingSettings() : SettingsProvider(QString::fromLatin1(App::ApplicationIdentifier)) {}
    void setValue(const QString& key, const QString& value) override {
        // Counted ahead of the base call, so a write of an unchanged value counts as well.
        ++writes[key];
        SettingsProvider::setValue(key, value);
    }
    QMap<QString, int> writes;
};

// Gives each test a fresh environment and its own settings provider. The fixture keeps ownership
// of the provider; SettingsAccess gets a bare pointer.
class lsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        settings = std::make_unique<CountingSettings>();
        SettingsAccess::SetOverride(settings.get());
    }
    // The override is withdrawn here because the provider is destroyed with the fixture right
    // after, and the pointer would otherwise dangle into the next test.
    void TearDown() override { SettingsAccess::SetOverride(nullptr); }

    // Opens a window the way a program start would. The name has to be set before show(), since
    // the saved record is applied by the time the window is up. The 300 x 200 size differs from
    // the 320 x 240 of the records, so a restored size can be told from the initial one. EXPECT is
    // used because ASSERT cannot return from a function with a result.
    std::unique_ptr<lsWindow> openWindow(const QString& name) {
        auto window = std::make_unique<lsWindow>();
        window->setWindowSettingsName(name);
        window->resize(300, 200);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // The fallback is no valid JSON, so a record that was never written cannot pass for an empty
    // one.
    QString record(const QString& name) {
        return settings->Lookup(QStringLiteral("windowPosition") + name, QStringLiteral("<none>"));
    }
    // Positions are given relative to this area, because its origin need not be (0, 0) when a
    // panel takes up the top or left edge.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    std::unique_ptr<CountingSettings> settings;
};

} // namespace

TEST(lsWindowPlacement, NearestDisplayRules) {
    // The display that needs the shorter move wins. The straddling frame at x = 1800 would move
    // 280 to the left to fit the first display (1520) but 120 to the right to fit the second
    // (1920), so it goes right. In the tie both moves are 200 long, to 600 or to 1000, and the
    // earlier display in the list is kept. Without displays there is nothing to measure against,
    // so the frame stays, even when centring is asked for.
    const PlacementCase cases[] = {
        {"inside stays", {Wide}, QRect(100, 100, 400, 300), false, std::nullopt},
        {"edges touching stay", {Wide}, QRect(1520, 740, 400, 300), false, std::nullopt},
        {"partly off the right edge", {Wide}, QRect(1800, 100, 400, 300), false, QRect(1520, 100, 400, 300)},
        {"partly off above and left", {Wide}, QRect(-50, -20, 400, 300), false, QRect(0, 0, 400, 300)},
        {"wholly off-screen", {Wide}, QRect(3000, 2000, 400, 300), false, QRect(1520, 740, 400, 300)},
        // The frame's own size keeps its bottom-right corner in (the task bar is not covered).
        {"off the bottom", {Wide}, QRect(100, 900, 400, 300), false, QRect(100, 740, 400, 300)},
        // Larger than the area: the title bar and left border stay reachable.
        {"larger than the area", {Wide}, QRect(100, 100, 2000, 1200), false, QRect(0, 0, 2000, 1200)},
        {"centred on the full rectangle", {Wide}, QRect(10, 10, 400, 300), true, QRect(760, 390, 400, 300)},
        {"inside the second display stays", {Wide, Right}, QRect(2000, 100, 400, 300), false, std::nullopt},
        {"straddling goes to the nearer",
         {Wide, Right},
         QRect(1800, 100, 400, 300),
         false,
         QRect(1920, 100, 400, 300)},
        {"far right goes to the second",
         {Wide, Right},
         QRect(5000, 100, 400, 300),
         false,
         QRect(2800, 100, 400, 300)},
        {"far left goes to the first",
         {Wide, Right},
         QRect(-3000, 500, 400, 300),
         false,
         QRect(0, 500, 400, 300)},
        {"centred on the second",
         {Wide, Right},
         QRect(2500, 300, 400, 300),
         true,
         QRect(2360, 362, 400, 300)},
        {"centring measures every display",
         {Wide, Right},
         QRect(100, 100, 400, 300),
         true,
         QRect(760, 390, 400, 300)},
        {"equal distance keeps the first",
         {D{QRect(0, 0, 1000, 1000), QRect(0, 0, 1000, 1000)},
          D{QRect(1000, 0, 1000, 1000), QRect(1000, 0, 1000, 1000)}},
         QRect(800, 400, 400, 200),
         false,
         QRect(600, 400, 400, 200)},
        {"no display", {}, QRect(5000, 5000, 400, 300), false, std::nullopt},
        {"no display, centring", {}, QRect(5000, 5000, 400, 300), true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lsWindow::moveToNearestDisplay(c.frame, c.displays, c.centre), c.expected) << c.name;
}

TEST_F(lsWindowTest, GeometryRestoredAtTheNextRun) {
    {
        // The block destroys the first window before the second opens, so the geometry can reach
        // the second one through the settings alone.
        auto first = openWindow("Test");
        first->setGeometry(available().x() + 40, available().y() + 50, 320, 240);
        first->close();
    }
    // The record is read straight after close(), without waiting, so closing must have written it.
    // The text is compared whole, which also fixes the order of the keys. Left and top are those
    // of geometry(), without the window frame.
    EXPECT_EQ(record("Test"),
              QStringLiteral("{\"isMaximized\":false,\"left\":%1,\"top\":%2,\"width\":320,\"height\":240}")
                  .arg(available().x() + 40)
                  .arg(available().y() + 50));

    auto second = openWindow("Test");
    EXPECT_EQ(second->geometry(), QRect(available().x() + 40, available().y() + 50, 320, 240));
    EXPECT_FALSE(second->isMaximized());
}

TEST_F(lsWindowTest, MaximisedStateIsSavedAsItIsAndRestored) {
    {
        auto first = openWindow("Max");
        first->showMaximized();
        // The window system may apply the state later than the call, hence the polling.
        QTRY_VERIFY(first->isMaximized());
        // A later move or resize while maximised still records the maximised state.
        first->resize(first->width(), first->height());
        // Waits for the delayed write, so that the record checked below comes from it and not from
        // close().
        QTRY_VERIFY(!first->HasPendingWindowSettings());
        auto saved = Json::Parse(record("Max"));
        ASSERT_TRUE(saved);
        EXPECT_TRUE((*saved)["isMaximized"].get<bool>());
        first->close();
    }
    auto second = openWindow("Max");
    QTRY_VERIFY(second->isMaximized());

    second->showNormal();
    QTRY_VERIFY(!second->isMaximized());
    // Moves by one pixel so that there is a new geometry to record after the return to the normal
    // state.
    second->move(second->pos() + QPoint(1, 1));
    // Writes now instead of after the delay, so the record can be read on the next line.
    second->FlushWindowSettings();
    auto saved = Json::Parse(record("Max"));
    ASSERT_TRUE(saved);
    EXPECT_FALSE((*saved)["isMaximized"].get<bool>());
}

TEST_F(lsWindowTest, RememberWindowPositionOffNeitherRestoresNorSaves) {
    // Seeded with a position that the test never moves a window to, so both a restore and a save
    // would show.
    settings->setValue("windowPositionOff",
                       "{\"isMaximized\":false,\"left\":3,\"top\":4,\"width\":320,\"height\":240}");
    // "true-ish" makes sure that the value is compared whole and not by its beginning.
    for (const char* off : {"False", "no", "0", "true-ish"}) {
        settings->setValue("rememberWindowPosition", off);
        auto window = openWindow("Off");
        EXPECT_NE(window->geometry().topLeft(), QPoint(3, 4)) << off;
        // The move gives the window something to save, and close() would write it if remembering
        // were on.
        window->move(available().topLeft() + QPoint(20, 30));
        window->close();
        EXPECT_EQ(record("Off"), "{\"isMaximized\":false,\"left\":3,\"top\":4,\"width\":320,\"height\":240}");
    }
    // "1" and any letter case of "True" switch it on.
    for (const char* on : {"1", "TRUE", "true"}) {
        settings->setValue("rememberWindowPosition", on);
        auto window = openWindow("Off");
        // The record still holds the seeded values because none of the passes above wrote to it.
        EXPECT_EQ(window->geometry(), QRect(3, 4, 320, 240)) << on;
    }
}

TEST_F(lsWindowTest, WindowWithoutARecordOrNameOpensCentred) {
    // Compares the frame with the full screen, not the available area, as the centring rule does.
    // One pixel of tolerance covers the rounding of QRect::center() for even and odd sizes.
    const auto centredOnScreen = [](const QWidget& w) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1 &&
               qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1;
    };
    // Records that cannot be used: no fields, cut-off JSON, no size, and a left edge far beyond
    // the range of int. Each must count as no record at all, so "Partial" may not end up at its 5,
    // 5.
    settings->setValue("windowPositionEmpty", "{}");
    settings->setValue("windowPositionBroken", "{\"left\":");
    settings->setValue("windowPositionPartial", "{\"left\":5,\"top\":5}");
    settings->setValue("windowPositionHuge", "{\"left\":1e300,\"top\":5,\"width\":400,\"height\":300}");
    for (const char* name : {"", "Missing", "Empty", "Broken", "Partial", "Huge"}) {
        auto window = openWindow(name);
        EXPECT_TRUE(centredOnScreen(*window)) << name;
    }
    // A window without a name would write to the bare prefix as its key. The windows are destroyed
    // by now, so a write on closing would be counted too.
    EXPECT_EQ(settings->writes.value("windowPosition"), 0);
}

TEST_F(lsWindowTest, SavedWindowOffTheDisplayIsPulledBack) {
    settings->setValue("windowPositionAway",
                       "{\"isMaximized\":false,\"left\":9000,\"top\":9000,\"width\":320,\"height\":240}");
    auto window = openWindow("Away");
    const QRect area = available();
    // The whole frame has to fit, title bar and borders included, while the size from the record
    // is kept: the window is moved, not shrunk.
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    EXPECT_EQ(window->geometry().size(), QSize(320, 240));
}

TEST_F(lsWindowTest, GeometryWritesAreCoalescedAndTheLastLands) {
    auto window = openWindow("Busy");
    // Opening may itself queue a write. It has to land before the counters are cleared, or it
    // would be counted with the moves.
    QTRY_VERIFY(!window->HasPendingWindowSettings());
    settings->writes.clear();
    const QPoint start = available().topLeft() + QPoint(10, 10);
    for (int i = 0; i < 60; ++i) {
        window->move(start + QPoint(i, i / 2));
        // Delivers each move on its own, so that the window sees a run of changes and not just the
        // last position.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(!window->HasPendingWindowSettings());
    EXPECT_GE(settings->writes.value("windowPositionBusy"), 1);
    // Sixty moves may cost a few writes, since the delay can run out in the middle of a slow loop,
    // but not one write per move.
    EXPECT_LE(settings->writes.value("windowPositionBusy"), 3);
    auto saved = Json::Parse(record("Busy"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["left"].get<int>(), window->geometry().x());
    EXPECT_EQ((*saved)["top"].get<int>(), window->geometry().y());

    // Hiding writes what is pending at once.
    window->move(start + QPoint(70, 70));
    // No events are processed between hide() and the read, so the record can only come from hide()
    // itself.
    window->hide();
    saved = Json::Parse(record("Busy"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["left"].get<int>(), window->geometry().x());
}

TEST_F(lsWindowTest, OpeningOrderBackgroundAndPaint) {
    lsWindow window;
    window.resize(200, 100);
    auto* central = new lsContainer(&window);
    window.setCentralWidget(central);
    auto* label = new ColoredLabel("x", central);
    QStringList order;
    // The background must already be switched on when the container announces its opening, so that
    // a handler may still change it.
    QObject::connect(central, &lsContainer::Opening, [&] {
        order << "container";
        EXPECT_TRUE(central->autoFillBackground());
    });
    QObject::connect(label, &ColoredLabel::Opening, [&] { order << "label"; });
    QObject::connect(&window, &lsWindow::Opening, [&] { order << "window"; });
    window.show();
    // Children open before their parent, so a window's handler finds its contents ready. The order
    // is checked without running the event loop, so show() raises the signals itself.
    EXPECT_EQ(order, (QStringList{"label", "container", "window"}));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xF8, 0xF9, 0xFA));

    QImage image(window.size(), QImage::Format_ARGB32);
    // White differs from the theme colour, so the pixel checked below must have been painted by
    // the window.
    image.fill(Qt::white);
    window.render(&image);
    EXPECT_EQ(image.pixelColor(150, 90), QColor(0x03, 0x3C, 0x73));
}

TEST_F(lsWindowTest, PaintIsRaisedOncePerPaintOverTheThemeBackground) {
    lsWindow window;
    window.resize(120, 80);
    QVector<QRect> areas;
    int paints = 0;
    QObject::connect(&window, &lsWindow::Paint, [&](QPainter* g, const QVector<QRect>& a) {
        ++paints;
        areas = a;
        g->fillRect(QRect(0, 0, 10, 10), Qt::red);
    });
    window.show();
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // show() may have painted already; only the paint caused by render() is to be counted.
    paints = 0;
    window.render(&image);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(areas, (QVector<QRect>{QRect(0, 0, 120, 80)}));
    // Red survives in the corner, so the signal is raised after the background is filled. The
    // pixel at (60, 40) lies outside the handler's square and keeps the theme colour.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(60, 40), QColor(0x03, 0x3C, 0x73));
}

TEST_F(lsWindowTest, ShowModalReturnsOnEveryWayOut) {
    const struct {
        const char* name;
        std::function<void(lsWindow*)> end;
    } cases[] = {
        {"closed", [](lsWindow* window) { window->close(); }},
        {"hidden", [](lsWindow* window) { window->hide(); }},
        {"deleted", [](lsWindow* window) { window->deleteLater(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new lsWindow();
        // Closing then also destroys the window, so that case covers a loop whose window vanishes,
        // while hiding leaves the window alive.
        window->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<lsWindow> watched(window);
        bool wasModal = false;
        // Queued before ShowModal() because that call blocks; the timer fires once the modal loop
        // runs. With the window as context, the timer dies with it.
        QTimer::singleShot(0, window, [&c, window, &wasModal] {
            wasModal = window->isVisible() && QApplication::activeModalWidget() == window;
            c.end(window);
        });
        // A watchdog, so that a loop that never ends fails the test instead of hanging it.
        bool watchdog = false;
        QTimer::singleShot(60000, window, [window, &watchdog] {
            watchdog = true;
            window->deleteLater();
        });
        window->ShowModal();
        EXPECT_FALSE(watchdog) << "the modal loop did not end by itself";
        EXPECT_TRUE(wasModal);
        // The window may be gone already, depending on the way out, so it is reached through the
        // QPointer.
        if (watched) {
            EXPECT_FALSE(watched->isVisible());
        }
        // Frees the window that was merely hidden; for the others the pointer is null and the
        // delete does nothing. It also cancels the watchdog timer, which refers to a local of this
        // pass.
        delete watched.data();
    }
}

TEST_F(lsWindowTest, ShowModalOverAParentStaysAWindowOfItsOwn) {
    lsWindow parent;
    auto* window = new lsWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<lsWindow> watched(window);
    bool ownWindow = false;
    QTimer::singleShot(0, window, [window, &parent, &ownWindow] {
        // Setting a parent normally turns a widget into a child drawn inside it. Here the window
        // must have the parent and still be a top-level window.
        ownWindow = window->parentWidget() == &parent && window->isWindow() && window->isVisible();
        window->close();
    });
    QTimer::singleShot(20000, window, [window] { window->deleteLater(); });
    window->ShowModal(&parent);
    EXPECT_TRUE(ownWindow);
    // Deferred deletions wait for an event loop, and the test body runs in none, so they are
    // delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
}
