/*
 * Checks the link control by sending it pointer events directly and then reading back either its
 * signal log or the pixels it paints. LinkTest holds a 300 by 80 link whose signals append their
 * names to one log, so a test can check their order as well as their number. Colours and positions
 * come from offscreen renders. LinkPulseTest adds a clock that the tests move on by hand, so the
 * animation runs in exact steps without any waiting.
 */
#include "ControlsTestSupport.h"

#include "suite/base/SuiteDrawing.h"
#include "suite/colours/TarveshColors.h"
#include "suite/controls/TarveshLink.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QStringList>
#include <gtest/gtest.h>

using namespace ControlsTest;

namespace {

const Color LinkBlue = Color::RGB(0x2F, 0xA4, 0xE7);

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.resize(300, 80);
        QObject::connect(&link, &TarveshLink::Pressed, [this] { log << QStringLiteral("Pressed"); });
        QObject::connect(&link, &TarveshLink::MouseEnter, [this] { log << QStringLiteral("MouseEnter"); });
        QObject::connect(&link, &TarveshLink::MouseExit, [this] { log << QStringLiteral("MouseExit"); });
    }

    void enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), link.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&link, &event);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &event);
    }
    void doublePress() { Mouse(link, QEvent::MouseButtonDblClick, QPointF(5, 5)); }

    // Large bold text, so that the inside of its strokes shows the drawing colour unblended.
    void useLargeText() {
        link.setTextColor(ColorGroup(LinkBlue));
        link.setFontSize(40);
        link.setBold(true);
        link.setText(QStringLiteral("MMM"));
    }
    // Blended stroke edges are not fully opaque, so they are not counted and the result is the
    // colour inside the strokes. With no opaque pixel it is 0.
    QRgb drawn() { return MostCommonOpaque(Render(link)); }

    // Builds the font from the link's present settings, so call it after changing them. Passing
    // the link makes the metrics use its resolution.
    QFontMetricsF metrics() const {
        return QFontMetricsF(SuiteDrawing::Font(link.FontName(), double(link.FontSize()), link.Bold(),
                                                link.Italic(), link.Underline()),
                             &link);
    }

    TarveshLink link;
    QStringList log;
};

QRgb rgb(Color colour) {
    return colour.toQColor().rgba();
}

TEST_F(LinkTest, DefaultsDrawButtonInTheAccentColourCentred) {
    EXPECT_EQ(link.Text(), QStringLiteral("Button"));
    EXPECT_EQ(link.FontName(), QStringLiteral("System"));
    EXPECT_EQ(link.FontSize(), 10);
    EXPECT_EQ(link.Alignment(), 0);
    EXPECT_EQ(link.IconSize(), 16);
    EXPECT_DOUBLE_EQ(link.Padding(), 5.0);
    EXPECT_FALSE(link.IsPulsing());
    EXPECT_FALSE(link.TextColor().has_value());

    const QImage image = Render(link);
    const QRect ink = Bounds(image, [](QRgb c) { return qAlpha(c) != 0; });
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 150, 3);
    // Every fully drawn pixel has the accent colour.
    const QRgb accent = rgb(TarveshColors::SystemAware::Accent());
    EXPECT_FALSE(Bounds(image, [&](QRgb c) { return c == accent; }).isEmpty());
    EXPECT_TRUE(Bounds(image, [&](QRgb c) { return qAlpha(c) == 255 && c != accent; }).isEmpty());
}

TEST_F(LinkTest, StateColoursFollowHoverPressAndTheEnabledState) {
    // The order of the steps matters, since each colour depends on the hover, press and enabled
    // state left by the steps before. The pressed colour is worked out from the base colour, not
    // from the lightened one.
    useLargeText();
    EXPECT_EQ(drawn(), rgb(LinkBlue));

    enter();
    EXPECT_EQ(drawn(), rgb(TarveshColors::Lighten(LinkBlue, 20)));

    Press(link, QPointF(5, 5));
    EXPECT_EQ(drawn(), rgb(TarveshColors::Darken(LinkBlue, 10)));

    // Pressed and away: still the pressed colour, and no lightening once it comes back.
    leave();
    EXPECT_EQ(drawn(), rgb(TarveshColors::Darken(LinkBlue, 10)));
    enter();
    EXPECT_EQ(drawn(), rgb(TarveshColors::Darken(LinkBlue, 10)));

    Release(link, QPointF(5, 5));
    EXPECT_EQ(drawn(), rgb(TarveshColors::Lighten(LinkBlue, 20)));

    // Disabled: darkened by 50 on top of the state colour (the hover stays: the exit is ignored).
    link.setEnabled(false);
    leave();
    EXPECT_EQ(drawn(), rgb(TarveshColors::Darken(TarveshColors::Lighten(LinkBlue, 20), 50)));
    // The link must be enabled again before this exit; otherwise the hover would stay and the last
    // colour would again start from the lightened one.
    link.setEnabled(true);
    leave();
    link.setEnabled(false);
    EXPECT_EQ(drawn(), rgb(TarveshColors::Darken(LinkBlue, 50)));
}

TEST_F(LinkTest, PressCompletesOnlyWithThePointerOverTheLink) {
    enter();
    Press(link, QPointF(5, 5));
    leave();
    // x 500 lies outside the 300 wide link, and the exit has already ended the hover.
    Release(link, QPointF(500, 5));
    EXPECT_EQ(log, QStringList({"MouseEnter", "MouseExit"}));

    // The press stays pending: the next release over the link completes it.
    enter();
    Release(link, QPointF(5, 5));
    EXPECT_EQ(log, QStringList({"MouseEnter", "MouseExit", "MouseEnter", "Pressed"}));

    // A release without a press does nothing.
    log.clear();
    Release(link, QPointF(5, 5));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LinkTest, DoublePressCompletesTheActivePressOnce) {
    enter();
    Press(link, QPointF(5, 5));
    // This completes the pending press and uses it up, so the release that follows finds nothing
    // to complete.
    doublePress();
    Release(link, QPointF(5, 5));
    EXPECT_EQ(log, QStringList({"MouseEnter", "Pressed"}));
}

TEST_F(LinkTest, DisabledLinkIgnoresThePointerButPressStillRaises) {
    link.setEnabled(false);
    enter();
    EXPECT_NE(link.cursor().shape(), Qt::PointingHandCursor);
    Press(link, QPointF(5, 5));
    Release(link, QPointF(5, 5));
    leave();
    EXPECT_TRUE(log.isEmpty()) << log.join("; ").toStdString();
    link.Press();
    EXPECT_EQ(log, QStringList({"Pressed"}));

    // A double press completes a press begun before the link was disabled.
    log.clear();
    link.setEnabled(true);
    enter();
    Press(link, QPointF(5, 5));
    link.setEnabled(false);
    // Ignored because the link is disabled, but the press is not forgotten, which lets the double
    // press below complete it.
    Release(link, QPointF(5, 5));
    EXPECT_EQ(log, QStringList({"MouseEnter"}));
    doublePress();
    EXPECT_EQ(log, QStringList({"MouseEnter", "Pressed"}));

    link.setEnabled(true);
    enter();
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    leave();
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LinkTest, TextFollowsTheAlignmentAndIsShortenedToTheRoom) {
    link.setTextColor(ColorGroup(LinkBlue));
    const auto ink = [this] { return Bounds(Render(link), [](QRgb c) { return qAlpha(c) != 0; }); };
    link.setAlignment(1);
    EXPECT_NEAR(ink().left(), 5, 2);
    link.setAlignment(3);
    EXPECT_NEAR(ink().right(), 300 - 5, 3);
    link.setAlignment(9);
    EXPECT_NEAR(ink().left(), 0, 2);

    link.setAlignment(1);
    // 200 wide letters cannot fit. The upper bound is the width less the padding of 5, plus 1 for
    // rounding; the lower bound shows that the text is cut to fill the room and not dropped.
    link.setText(QString(200, QLatin1Char('W')));
    const QRect shortened = ink();
    EXPECT_LE(shortened.right(), 300 - 5 + 1);
    EXPECT_GT(shortened.right(), 200);
}

TEST_F(LinkTest, IconIsPlacedByItsPosition) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    link.resize(200, 100);
    link.setIcon(red);
    link.setTextColor(ColorGroup(Color::RGB(0, 0, 255)));
    const double p = 5;
    const double s = 16;
    const double lh = metrics().height();

    // Left gives (5, 42) and Right (179, 42) in the 200 by 100 link. Top centres a block of icon,
    // line height and three paddings, but never starts it above 5: with a line height of 20 the
    // top is (100 - 51) / 2 = 24.5. Position 7 is none of these and puts the icon in the corner.
    const struct {
        qint64 position;
        QPointF topLeft;
    } cases[] = {
        {TarveshLink::Left, QPointF(p, (100 - s) / 2)},
        {TarveshLink::Top, QPointF((200 - 16) / 2.0, std::max((100 - (s + lh + p + 2 * p)) / 2, p))},
        {TarveshLink::Right, QPointF(200 - p - s, (100 - s) / 2)},
        {7, QPointF(0, 0)},
    };
    for (const auto& c : cases) {
        link.setIconPosition(c.position);
        const QRect icon = Bounds(Render(link), [](QRgb v) {
            return qRed(v) > 128 && qGreen(v) < 60 && qBlue(v) < 60 && qAlpha(v) > 128;
        });
        EXPECT_NEAR(icon.left(), c.topLeft.x(), 1) << c.position;
        EXPECT_NEAR(icon.top(), c.topLeft.y(), 1) << c.position;
        EXPECT_NEAR(icon.width(), 16, 1) << c.position;
    }

    // Without text only the icon is drawn, and above nothing the 2P allowance is dropped.
    link.setText(QString());
    link.setIconPosition(TarveshLink::Top);
    const QImage image = Render(link);
    const QRect icon = Bounds(image, [](QRgb v) { return qRed(v) > 128 && qAlpha(v) > 128; });
    // With a line height of 20 this gives (100 - 41) / 2 = 29.5, so the icon sits 5 lower than
    // with text.
    EXPECT_NEAR(icon.top(), std::max((100 - (s + lh + p)) / 2, p), 1);
    EXPECT_EQ(Bounds(image, [](QRgb v) { return qAlpha(v) != 0; }), icon);
}

TEST_F(LinkTest, TextBesideTheIconStartsAfterItOrEndsBeforeIt) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    link.setIcon(red);
    link.setTextColor(ColorGroup(Color::RGB(0, 0, 255)));
    const auto blueInk = [this] {
        return Bounds(Render(link), [](QRgb v) { return qBlue(v) > 128 && qRed(v) < 60 && qAlpha(v) > 128; });
    };
    link.setIconPosition(TarveshLink::Left);
    // Padding, icon and padding again make 5 + 16 + 5 = 26. On the right the same 26 comes off the
    // width, leaving 274.
    EXPECT_NEAR(blueInk().left(), 16 + 2 * 5, 2);
    link.setIconPosition(TarveshLink::Right);
    EXPECT_NEAR(blueInk().right(), 300 - 2 * 5 - 16, 3);
}

// --- pulse ---

class LinkPulseTest : public LinkTest {
protected:
    // The clock is handed to the link and not to the animator, which does not exist until pulsing
    // is first switched on.
    void SetUp() override {
        LinkTest::SetUp();
        link.setAnimatorClock([this] { return now; });
    }
    // One animator tick after ms milliseconds on the test's clock.
    void tick(double ms) {
        // The clock counts in microseconds, and the timer's action is called directly instead of
        // waiting for the timer.
        now += ms * 1000;
        link.Animator()->animTimer_Action();
    }
    // Handles queued events until the animator has an operation again, for at most 50 rounds of up
    // to 10 ms. It reports nothing when none appears.
    void runDeferredCalls() {
        for (int i = 0; i < 50 && link.Animator()->OperationCount(false) == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    double now = 5'000'000;
};

TEST_F(LinkPulseTest, GlowRisesAndFallsQuadraticallyWhilePulsing) {
    EXPECT_EQ(link.Animator(), nullptr);
    link.setIsPulsing(true);
    ASSERT_NE(link.Animator(), nullptr);
    EXPECT_TRUE(link.IsPulsing());

    // ms is the time since the previous step. A phase lasts 750 ms and the amount is cut to a
    // whole number: at 375 ms t is 0.5 and 2.5 gives 2, at 675 ms t is 0.9 and 8.1 gives 8.
    // Falling, 10 - 2.5 = 7.5 gives 7. A tick of 0 after a finished phase starts the next one.
    const struct {
        double ms;
        qint64 amount;
    } steps[] = {
        {0, 0},  {375, 2}, {300, 8}, {75, 10}, // pulseIn: 10 t squared
        {0, 10}, {375, 7}, {375, 0},           // pulseOut: 10 - 10 t squared
        {0, 0},  {375, 2},                     // and in again
    };
    for (const auto& step : steps) {
        tick(step.ms);
        EXPECT_EQ(link.PulseAmount(), step.amount) << step.ms;
    }
}

TEST_F(LinkPulseTest, SwitchingOffEndsThePulseAfterAQuickFadeOut) {
    link.setIsPulsing(true);
    tick(0);
    tick(375);
    link.setIsPulsing(false);
    // The amount reads 0 as soon as the pulse is off, although the unfinished rise still carries
    // it to 10 on the next tick.
    EXPECT_EQ(link.PulseAmount(), 0);
    tick(0); // the rising step ends at once, then its fade-out
    EXPECT_EQ(link.PulseAmount(), 10);
    tick(0);
    EXPECT_EQ(link.PulseAmount(), 0);
    EXPECT_EQ(link.Animator()->OperationCount(false), 0);
    EXPECT_EQ(link.Animator()->State(), TarveshAnimator::States::Stopped);
}

TEST_F(LinkPulseTest, PulseSwitchedOnAgainRunsNormallyAfterAStop) {
    // On again while the stop is still winding down.
    link.setIsPulsing(true);
    tick(0);
    tick(100);
    link.setIsPulsing(false);
    link.setIsPulsing(true);
    // These two ticks end the old rise and its fade-out. The new pulse arrives through the event
    // loop, so the deferred calls run before the tick that starts it.
    tick(0);
    tick(0);
    runDeferredCalls();
    tick(0);
    tick(375);
    EXPECT_EQ(link.PulseAmount(), 2);
    tick(375);
    EXPECT_EQ(link.PulseAmount(), 10);

    // Off and on again around an idle animator.
    link.setIsPulsing(false);
    tick(0);
    tick(0);
    ASSERT_EQ(link.Animator()->OperationCount(false), 0);
    link.setIsPulsing(false);
    link.setIsPulsing(true);
    tick(0);
    tick(375);
    EXPECT_EQ(link.PulseAmount(), 2);
}

TEST_F(LinkPulseTest, GlowIsDrawnOnlyOnAnEnabledLink) {
    useLargeText();
    // Counts painted pixels whatever their colour, so the darkening of a disabled link does not
    // change the result, while the glow around the letters does.
    const auto coverage = [this] {
        const QImage image = Render(link);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) != 0;
        return count;
    };
    const int plain = coverage();
    link.setIsPulsing(true);
    tick(0);
    tick(750);
    ASSERT_EQ(link.PulseAmount(), 10);
    EXPECT_GT(coverage(), plain + 100);

    link.setEnabled(false);
    EXPECT_EQ(coverage(), plain);
}

} // namespace
