/*
 * Drives the About window with mouse and key events and checks its texts, links, closing and
 * picture. The fixture replaces the window's URL opener with one that appends to a list, so a
 * click is judged by the addresses the list then holds. Most tests begin with open(), which drops
 * the window of an earlier round and takes a new one from instance(). ZoneScope changes the
 * process's time zone around the making of one window, and the picture's geometry is checked as
 * plain arithmetic with no window at all.
 */
#include "EventWait.h"
#include "TestEnvironment.h"

#include "services/BuildConfig.h"
#include "application/App.h"
#include "controls/ColoredLabel.h"
#include "suite/base/BaseCanvas.h"
#include "suite/controls/TarveshLink.h"
#include "windows/windowAbout.h"

#include <QApplication>
#include <QDate>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

namespace {

const QColor LinkBlue(0x2F, 0xA4, 0xE7);

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        windowAbout::setURLOpener([this](const QUrl& url) { opened << url.toString(); });
    }
    void TearDown() override {
        if (window)
            delete window.data();
        // The opener installed in SetUp captures this fixture's address, so it must be taken out
        // before the fixture is destroyed.
        windowAbout::setURLOpener({});
    }

    // Deletes the window of an earlier round, so that the texts are worked out again for the
    // present zone. Nothing here calls Show(): the wait succeeds because instance() brings a new
    // window up by itself.
    windowAbout* open() {
        if (window)
            delete window.data();
        window = windowAbout::instance();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        return window;
    }
    // Runs the pending deferred deletions first, so that a window that is closed but not yet freed
    // is not counted.
    static int aboutWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<windowAbout*>(widget) != nullptr;
        return count;
    }
    // For a release, button() still names the left button while buttons() is empty, as Qt reports
    // it when the last held button goes up.
    void sendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Becomes null by itself when the window is deleted. That tells a hidden window from a deleted
    // one, and keeps open() and TearDown from deleting it twice.
    QPointer<windowAbout> window;
    QStringList opened;
};

// Sets TZ for the life of the object.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : mOld(qgetenv("TZ")), mHad(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // The C library keeps the zone it has already read; tzset() makes it take the changed
        // variable.
        tzset();
    }
    ~ZoneScope() {
        if (mHad)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray mOld;
    // An unset TZ means the system's zone but an empty one means UTC, so the old text alone is not
    // enough to put the former state back.
    bool mHad;
};

} // namespace

TEST_F(AboutWindowTest, ShowsNameVersionWithBuildDateCopyrightAndWebsite) {
    open();
    EXPECT_EQ(window->size(), QSize(406, 286));
    EXPECT_FALSE(window->windowTitle().isEmpty());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->labelName()->text(), QStringLiteral("Quendrel"));
    EXPECT_TRUE(window->labelName()->font().bold());
    // The compared text stops before the last digit of the day, because the date is the 21st or
    // the 22nd depending on the zone of the machine.
    EXPECT_TRUE(window->labelVersion()->text().startsWith(QStringLiteral("Version 1.1.1 (2026-08-2")));
    const QString copyright = window->labelCopyright()->text();
    EXPECT_TRUE(copyright.startsWith(QString::fromUtf8(windowAbout::CopyrightNotice)));
    // The notice ends in the year at which the window is shown, so the expected year is taken from
    // the clock too.
    EXPECT_TRUE(copyright.endsWith(QLatin1Char(' ') + QString::number(QDate::currentDate().year())));
    EXPECT_EQ(window->labelWebsite()->text(), QStringLiteral("Website"));
    EXPECT_TRUE(window->labelWebsite()->font().underline());
    EXPECT_EQ(window->labelWebsite()->palette().color(QPalette::WindowText), LinkBlue);
    EXPECT_EQ(window->labelWebsite()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window->ColoredLabel1()->text(), QStringLiteral("Licenses"));
    EXPECT_EQ(window->ColoredLabel1()->palette().color(QPalette::WindowText), QColor(0xF8, 0xF9, 0xFA));
}

TEST_F(AboutWindowTest, BuildDateIsTheBuildMomentsDateInTheLocalZone) {
    // The build moment is 2026-08-21 16:28:38 UTC.
    const std::pair<const char*, const char*> zones[] = {
        {"UTC0", "Version 1.1.1 (2026-08-21)"},
        {"UTC-8", "Version 1.1.1 (2026-08-22)"}, // eight hours east of Greenwich
        {"UTC+10", "Version 1.1.1 (2026-08-21)"},
    };
    // POSIX zone strings count hours west of Greenwich as positive. UTC-8 therefore adds eight
    // hours, and 16:28:38 becomes 00:28:38 on the 22nd; UTC+10 takes ten away, which gives
    // 06:28:38 on the 21st.
    for (const auto& [zone, expected] : zones) {
        SCOPED_TRACE(zone);
        // The zone has to be in force before open() builds the window, and it is put back at the
        // end of each round.
        ZoneScope scope(zone);
        open();
        EXPECT_EQ(window->labelVersion()->text(), QString::fromLatin1(expected));
    }
}

TEST_F(AboutWindowTest, LinksShowTheirCaptionsInLinkBlueAndOpenTheirLicences) {
    open();
    struct Link {
        TarveshLink* link;
        const char* caption;
        const char* url;
        QRect frame;
    };
    const Link links[] = {
        {window->linkBootstrap(), "Bootstrap (MIT)", windowAbout::BootstrapLicenseURL,
         QRect(37, 132, 166, 24)},
        {window->linkMarked(), "Marked.js", windowAbout::MarkedLicenseURL, QRect(215, 132, 171, 24)},
        {window->linkDOMPurify(), "DOMPurify (Apache)", windowAbout::DOMPurifyLicenseURL,
         QRect(37, 161, 166, 24)},
        {window->linkMarkJS(), "Mark.js (MIT)", windowAbout::MarkJSLicenseURL, QRect(215, 161, 171, 24)},
        {window->linkFontAwesome(), "FontAwesome (CC BY 4.0)", windowAbout::FontAwesomeLicenseURL,
         QRect(37, 190, 166, 24)},
        {window->linkAceEditor(), "Ace Editor", windowAbout::AceEditorLicenseURL, QRect(215, 190, 171, 24)},
        {window->linkPrettier(), "Prettier (MIT)", windowAbout::PrettierLicenseURL, QRect(37, 219, 166, 24)},
    };
    for (const Link& l : links) {
        SCOPED_TRACE(l.caption);
        ASSERT_NE(l.link, nullptr);
        EXPECT_EQ(l.link->Text(), QString::fromUtf8(l.caption));
        EXPECT_EQ(l.link->geometry(), l.frame);
        EXPECT_EQ(l.link->Alignment(), 1);
        EXPECT_TRUE(l.link->Underline());
        ASSERT_TRUE(l.link->TextColor().has_value());
        EXPECT_EQ(l.link->TextColor()->Value().toQColor(), LinkBlue);
        // Hovering or pressing leaves the colour as it is.
        EXPECT_EQ(l.link->TextColorHover(), l.link->TextColor());
        EXPECT_EQ(l.link->TextColorDown(), l.link->TextColor());
        // Emptied for each link, so the comparison below also fails when one click opens two
        // addresses or an earlier link's address is left over.
        opened.clear();
        // A real click: the pointer comes over the link, presses and releases there.
        QEnterEvent enter(QPointF(20, 12), QPointF(20, 12), l.link->mapToGlobal(QPointF(20, 12)));
        QCoreApplication::sendEvent(l.link, &enter);
        sendMouse(l.link, QEvent::MouseButtonPress, QPoint(20, 12));
        sendMouse(l.link, QEvent::MouseButtonRelease, QPoint(20, 12));
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(l.url)});
    }
}

TEST_F(AboutWindowTest, WebsiteOpensOnReleaseWhereverThePointerIsThen) {
    open();
    QLabel* website = window->labelWebsite();
    QTest::mousePress(website, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A press alone must open nothing. The release is then handed to the label itself, as happens
    // when a widget holds the mouse from its press on, although the point lies outside it.
    EXPECT_TRUE(opened.isEmpty());
    // Released over the window's lower edge, far from the label.
    QTest::mouseRelease(website, Qt::LeftButton, Qt::NoModifier, QPoint(150, 180));
    EXPECT_EQ(opened, QStringList{QUrl(QString::fromUtf8(BuildConfig::WebsiteURL)).toString()});
    // The press belonged to the label: the window did not hide.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AboutWindowTest, OnlyWebAddressesReachTheDefaultHandler) {
    const std::pair<const char*, bool> cases[] = {
        {"https://quendrel.invalid/about", true},
        {"HTTP://quendrel.invalid", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://quendrel.invalid/", false},
        {"https://", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const auto& [address, accepted] : cases) {
        SCOPED_TRACE(address);
        opened.clear();
        EXPECT_EQ(windowAbout::GotoURL(QString::fromLatin1(address)), accepted);
        EXPECT_EQ(opened.size(), accepted ? 1 : 0);
    }
}

TEST_F(AboutWindowTest, ReturnAndEscapeCloseForGoodOtherKeysDoNothing) {
    const std::pair<Qt::Key, bool> keys[] = {
        {Qt::Key_Space, false}, {Qt::Key_A, false},     {Qt::Key_Tab, false},
        {Qt::Key_Return, true}, {Qt::Key_Escape, true}, {Qt::Key_Enter, true},
    };
    for (const auto& [key, closes] : keys) {
        SCOPED_TRACE(QTest::toString(QKeySequence(key)));
        open();
        // A second pointer to the old window, because the fixture's own pointer moves to the new
        // one further down.
        QPointer<windowAbout> first = window;
        // A direct call fails the test just when it returns true for a key that must not close;
        // what it returns for a closing key is left open.
        EXPECT_FALSE(window->KeyDown(key) && !closes);
        QTest::keyClick(window.data(), key);
        if (!closes) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(windowAbout::instance(), first.data());
            continue;
        }
        // A new command builds a new window, even before the closed one is gone.
        windowAbout* next = windowAbout::instance();
        EXPECT_NE(next, first.data());
        // The closed window is freed later by the event loop, so its disappearance has to be
        // waited for.
        EXPECT_TRUE(EventWait::Until([&first] { return !first; }, 60000));
        // Handing the new window to the fixture lets the next open() or TearDown delete it.
        window = next;
        EXPECT_TRUE(window->labelVersion()->text().startsWith(QStringLiteral("Version 1.1.1")));
    }
}

TEST_F(AboutWindowTest, ABackgroundClickHidesAndTheSameWindowComesBack) {
    open();
    const QString version = window->labelVersion()->text();
    const QString copyright = window->labelCopyright()->text();
    // A click on a label is not a click on the background.
    QTest::mouseClick(window->labelName(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(window.data(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 110));
    EXPECT_TRUE(window->isVisible()) << "the heading is a control";
    // This point lies on no control, so the click reaches the window's own background.
    QTest::mouseClick(window.data(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
    EXPECT_FALSE(window->isVisible());
    // Hidden is not deleted: the object must still be there to come back.
    ASSERT_TRUE(window);

    EXPECT_EQ(windowAbout::instance(), window.data());
    // Getting the instance does not bring a hidden window back up in this test; Show() does.
    window->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    EXPECT_EQ(window->labelVersion()->text(), version);
    EXPECT_EQ(window->labelCopyright()->text(), copyright);
    EXPECT_EQ(aboutWindows(), 1);
}

TEST_F(AboutWindowTest, AtMostOneWindow) {
    open();
    windowAbout::instance()->Show();
    windowAbout::instance()->Show();
    EXPECT_EQ(windowAbout::instance(), window.data());
    // Counting top-level widgets would also find a second window that instance() does not return.
    EXPECT_EQ(aboutWindows(), 1);
}

TEST(AboutPicture, KeepsProportionsCentredWithAMarginOfFive) {
    struct Case {
        QSizeF picture;
        QRectF expected;
    };
    const Case cases[] = {
        {QSizeF(512, 512), QRectF(8, 5, 58, 58)},
        {QSizeF(128, 64), QRectF(5, 18, 64, 32)},
        {QSizeF(20, 200), QRectF(34.1, 5, 5.8, 58)},
        {QSizeF(0, 0), QRectF()},
    };
    // A margin of 5 on each side leaves 64 by 58 of the 74 by 68 canvas, and the smaller ratio
    // sets the scale. For 128 by 64 that is 64/128 = 0.5, so 64 by 32 at y = (68 - 32) / 2 = 18.
    // For 20 by 200 it is 58/200 = 0.29, so 5.8 by 58 at x = (74 - 5.8) / 2 = 34.1. An empty
    // picture gives an empty rectangle instead of a division by zero.
    for (const Case& c : cases) {
        const QRectF r = windowAbout::PictureRect(QSizeF(74, 68), c.picture);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST_F(AboutWindowTest, CanvasDrawsThePictureInsideItsMargin) {
    if (icon512().isNull() || icon512().availableSizes().isEmpty())
        GTEST_SKIP() << "the application picture is not in the resources folder";
    open();
    const QImage drawn = window->canvasIcon()->grab().toImage();
    const QColor background = drawn.pixelColor(1, 1);
    // The margin keeps the window's colour; the picture covers the middle.
    EXPECT_EQ(drawn.pixelColor(72, 34), background);
    // On a 74 by 68 canvas the picture may cover x from 5 to 69 and y from 5 to 63, so x = 72 and
    // y = 2 both fall in the margin.
    EXPECT_EQ(drawn.pixelColor(37, 2), background);
    int differing = 0;
    // These 48 by 48 pixels lie five inside the square that a square picture fills, (8, 5) to (66,
    // 63).
    for (int y = 10; y < 58; ++y)
        for (int x = 13; x < 61; ++x)
            differing += drawn.pixelColor(x, y) != background;
    // A low bar out of 2304 pixels, so a picture with transparent parts still passes.
    EXPECT_GT(differing, 100);
}
