/*
 * Checks a row of segments through its pixels, signals, keyboard mark and tooltip. The fixture
 * places three segments without captions, each 100 wide, in a window that supplies focus, and
 * drives them with synthetic events, a manual clock and its own settings. Painting matters beyond
 * the image: it assigns the bounds by which mouse handling finds a segment, so mouse tests paint
 * first unless they check the unpainted state. Selection, focus mark and enabled flag are separate
 * states.
 */
#include "ControlPaintSupport.h"
#include "TestEnvironment.h"
#include "WarningLog.h"

#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "controls/ColoredSegmentButton.h"
#include "platform/RuntimeException.h"
#include "suite/base/TarveshManualClock.h"
#include "suite/colours/TarveshColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ControlPaint;
using namespace TarveshColors;

namespace {
class ColoredSegmentButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        settings = std::make_unique<SettingsProvider>(QString::fromLatin1(App::ApplicationIdentifier));
        // The override is a raw pointer to an object the fixture owns, so TearDown clears it
        // before the provider is destroyed.
        SettingsAccess::SetOverride(settings.get());
        window.resize(400, 100);
        // The window owns the row as its parent, so the fixture does not delete this pointer.
        segments = new ColoredSegmentButton(&window);
        segments->setGeometry(0, 0, 300, 30);
        segments->setClock(clock);
        // Empty captions leave plain fill at the sampled centres 50, 150 and 250; the second
        // argument is the help text shown as tooltip.
        for (const char* help : {"Rendered", "Source", "Both"}) {
            auto item = std::make_shared<ColoredSegmentButtonItem>(QString(), QString::fromLatin1(help));
            segments->Add(item);
        }
    }
    void TearDown() override { SettingsAccess::SetOverride(nullptr); }

    // Qt reports hasFocus only in an active window, so the focus tests wait for activation first.
    void showActive() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The held buttons are passed separately because a release must report none, while a move
    // names no changed button.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButtons held = Qt::LeftButton) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, segments->mapToGlobal(p), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(segments, &event);
    }
    // Holds for 50, then lets 1000 pass so that the next click is not taken as the second half of
    // a double press.
    void click(QPointF p) {
        mouse(QEvent::MouseButtonPress, p);
        clock->Advance(50);
        mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
        clock->Advance(1000);
    }
    bool key(int k, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(segments, &event);
        return event.isAccepted();
    }
    // Also refreshes the segment bounds, which is why some tests call it and discard the image.
    QImage paint() { return Render(*segments, Ground); }

    std::unique_ptr<SettingsProvider> settings;
    std::shared_ptr<TarveshManualClock> clock = std::make_shared<TarveshManualClock>();
    QWidget window;
    ColoredSegmentButton* segments = nullptr;
};
} // namespace

TEST_F(ColoredSegmentButtonTest, FillsCornersAndBounds) {
    segments->SegmentAt(1)->setState(true);
    QImage image = paint();
    EXPECT_TRUE(Near(image.pixelColor(50, 15), Blend(SetAlphaChannel(White, 230), Ground)));
    EXPECT_TRUE(Near(image.pixelColor(150, 15), Blend(SetAlphaChannel(White, 175), Ground)));
    EXPECT_TRUE(Near(image.pixelColor(250, 15), Blend(SetAlphaChannel(White, 230), Ground)));
    // Only the row's outer corners are rounded.
    EXPECT_EQ(image.pixelColor(0, 0), Ground);
    EXPECT_EQ(image.pixelColor(299, 29), Ground);
    // These pixels lie at inner edges, the top right of the first segment and the bottom left of
    // the third, and must keep the fill.
    EXPECT_TRUE(Near(image.pixelColor(99, 0), Blend(SetAlphaChannel(White, 230), Ground)));
    EXPECT_TRUE(Near(image.pixelColor(200, 29), Blend(SetAlphaChannel(White, 230), Ground)));

    // A held segment shows alpha 210, selected or not; a BackgroundColor takes the same alphas.
    click(QPointF(5, 5));
    mouse(QEvent::MouseButtonPress, QPointF(150, 15));
    // The colour changes while the segment is held: the next paint shows it at alpha 210 there,
    // and as given on the resting third segment.
    segments->setBackgroundColor(ColorGroup(Color(0x00FF0000u)));
    image = paint();
    EXPECT_TRUE(Near(image.pixelColor(150, 15), Blend(SetAlphaChannel(Color(0x00FF0000u), 210), Ground)));
    EXPECT_TRUE(Near(image.pixelColor(250, 15), Blend(Color(0x00FF0000u), Ground)));
    mouse(QEvent::MouseButtonRelease, QPointF(150, 15), Qt::NoButton);

    // Uneven widths: exact fractional bounds.
    segments->resize(100, 30);
    // This paint brings the bounds up to the new size. Three segments in 100 get 33.33 each, not
    // rounded to whole pixels.
    paint();
    EXPECT_DOUBLE_EQ(segments->SegmentAt(1)->bounds->x(), 100.0 / 3);
    EXPECT_DOUBLE_EQ(segments->SegmentAt(1)->bounds->width(), 100.0 / 3);
}

TEST_F(ColoredSegmentButtonTest, SingleSegmentRoundsAllCornersAndEmptyDrawsNothing) {
    ColoredSegmentButton one;
    one.resize(60, 30);
    one.Add(std::make_shared<ColoredSegmentButtonItem>());
    const QImage image = Render(one, Ground);
    for (QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29)})
        EXPECT_EQ(image.pixelColor(corner), Ground);
    EXPECT_TRUE(Near(image.pixelColor(30, 15), Blend(SetAlphaChannel(White, 230), Ground)));

    ColoredSegmentButton empty;
    empty.resize(60, 30);
    // An empty row is valid: its last index is -1 and painting leaves all 1800 pixels as Ground. A
    // null item and index 0 raise exceptions.
    EXPECT_EQ(empty.LastIndex(), -1);
    EXPECT_EQ(Count(Render(empty, Ground), QRect(0, 0, 60, 30), Ground, 0), 60 * 30);
    EXPECT_THROW(empty.Add(nullptr), NilObjectException);
    EXPECT_THROW(empty.SegmentAt(0), OutOfBoundsException);
}

TEST_F(ColoredSegmentButtonTest, CaptionOfDisabledItemIsDarkened) {
    QFont font = segments->font();
    font.setPixelSize(22);
    font.setBold(true);
    segments->setFont(font);
    segments->SegmentAt(0)->setText("II");
    segments->SegmentAt(1)->setText("II");
    // The captions are equal, so the item's enabled flag is what separates the two; each segment
    // must show one text colour and none of the other.
    segments->SegmentAt(1)->setEnabled(false);
    const QImage image = paint();
    const QColor bright(0xF8, 0xF9, 0xFA);
    const QColor dark = Darken(White, 50).toQColor();
    EXPECT_GT(Count(image, QRect(0, 0, 100, 30), bright, 1), 10);
    EXPECT_EQ(Count(image, QRect(0, 0, 100, 30), dark, 1), 0);
    EXPECT_GT(Count(image, QRect(100, 0, 100, 30), dark, 1), 10);
    EXPECT_EQ(Count(image, QRect(100, 0, 100, 30), bright, 1), 0);
}

// So is its icon: a view the document does not offer shows as not offered.
TEST_F(ColoredSegmentButtonTest, IconOfDisabledItemIsDimmed) {
    QImage icon(10, 10, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    segments->SegmentAt(0)->setIcon(icon);
    segments->SegmentAt(1)->setIcon(icon);
    segments->SegmentAt(1)->setEnabled(false);
    const QImage image = paint();
    // The icon has 100 pixels; asking for 90 tolerates a few altered ones. The zero below also
    // shows that the translucent fill does not count as white.
    EXPECT_GE(Count(image, QRect(0, 0, 100, 30), Qt::white, 1), 90);
    EXPECT_EQ(Count(image, QRect(100, 0, 100, 30), Qt::white, 1), 0);
}

TEST_F(ColoredSegmentButtonTest, FocusMarkAndKeyboardSkipDisabledSegments) {
    segments->SegmentAt(1)->setEnabled(false);
    QSignalSpy pressed(segments, &ColoredSegmentButton::Pressed);
    showActive();
    segments->setFocus();
    QTRY_VERIFY(segments->hasFocus());
    EXPECT_EQ(segments->FocusedItem(), 0);
    // The mark: the accent under the translucent fill.
    QImage image = paint();
    // Three layers from the bottom: Ground, the accent, then white at 230. Segment 2 has no accent
    // layer.
    const QColor marked = Blend(SetAlphaChannel(White, 230), Blend(SystemAware::Accent(), Ground));
    EXPECT_TRUE(Near(image.pixelColor(50, 15), marked));
    EXPECT_TRUE(Near(image.pixelColor(250, 15), Blend(SetAlphaChannel(White, 230), Ground)));

    // The arrows stop at the ends instead of wrapping, but the key is still accepted.
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(segments->FocusedItem(), 0);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_EQ(segments->FocusedItem(), 2); // over the disabled one
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_EQ(segments->FocusedItem(), 2);
    // Return acts on 2; Left then skips the disabled 1 and Space acts on 0, which gives the two
    // indexes checked below.
    EXPECT_TRUE(key(Qt::Key_Return, "\r"));
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(segments->FocusedItem(), 0);
    EXPECT_TRUE(key(Qt::Key_Space, " "));
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(pressed.at(1).at(0).toInt(), 0);

    // A segment disabled under the mark is not activated by the keyboard.
    segments->SegmentAt(0)->setEnabled(false);
    EXPECT_TRUE(key(Qt::Key_Return, "\r"));
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_FALSE(key(Qt::Key_Up));
    EXPECT_FALSE(key(Qt::Key_A, "a"));

    // Losing the focus hides the mark; the index is kept.
    segments->clearFocus();
    QTRY_VERIFY(!segments->hasFocus());
    EXPECT_TRUE(Near(paint().pixelColor(50, 15), Blend(SetAlphaChannel(White, 230), Ground)));
    EXPECT_EQ(segments->FocusedItem(), 0);
}

TEST_F(ColoredSegmentButtonTest, EmptyControlLeavesReturnUnhandled) {
    // Created before the window is shown, so it becomes visible with it and can take the focus.
    // Being local, it is destroyed before its parent.
    ColoredSegmentButton empty(&window);
    showActive();
    empty.setFocus();
    QTRY_VERIFY(empty.hasFocus());
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(&empty, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(empty.FocusedItem(), -1);
}

TEST_F(ColoredSegmentButtonTest, ClicksRaisePressedOnEnabledSegmentsOnly) {
    QSignalSpy pressed(segments, &ColoredSegmentButton::Pressed);
    // Before the first paint no segment has bounds: a click does nothing.
    click(QPointF(250, 15));
    EXPECT_EQ(pressed.count(), 0);

    showActive();
    paint();
    segments->SegmentAt(1)->setEnabled(false);
    // With the focus cleared first, the hasFocus check below depends on the click, which takes the
    // focus even on a disabled segment.
    segments->clearFocus();
    click(QPointF(150, 15));
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_TRUE(segments->hasFocus());

    click(QPointF(250, 15));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(pressed.at(0).at(1).value<ColoredSegmentButtonItemPtr>(), segments->SegmentAt(2));
    EXPECT_EQ(segments->FocusedItem(), 2);
    // The control never selects by itself.
    EXPECT_FALSE(segments->SegmentAt(2)->State());

    // A quick second click is a double press and raises nothing.
    mouse(QEvent::MouseButtonPress, QPointF(50, 15));
    mouse(QEvent::MouseButtonRelease, QPointF(50, 15), Qt::NoButton);
    clock->Advance(100);
    mouse(QEvent::MouseButtonPress, QPointF(50, 15));
    mouse(QEvent::MouseButtonRelease, QPointF(50, 15), Qt::NoButton);
    EXPECT_EQ(pressed.count(), 2);
    // On a shared edge the left segment wins.
    EXPECT_EQ(segments->itemFromPoint(QPointF(100, 5)), segments->SegmentAt(0));
}

TEST_F(ColoredSegmentButtonTest, TooltipFollowsHelpTextAndSetting) {
    paint();
    segments->SegmentAt(2)->HelpText.clear();
    mouse(QEvent::MouseMove, QPointF(150, 15), Qt::NoButton);
    EXPECT_EQ(segments->toolTip(), "Source");
    mouse(QEvent::MouseMove, QPointF(250, 15), Qt::NoButton);
    EXPECT_EQ(segments->toolTip(), "");
    for (const char* value : {"False", "false", "0"}) {
        settings->setValue("tooltips", value);
        // Segment 1 has help text, so an empty tip here comes from the setting, which takes effect
        // on the next move.
        mouse(QEvent::MouseMove, QPointF(150, 15), Qt::NoButton);
        EXPECT_EQ(segments->toolTip(), "") << value;
    }
    // Upper case is accepted as well, and tips return without a new paint.
    settings->setValue("tooltips", "TRUE");
    mouse(QEvent::MouseMove, QPointF(50, 15), Qt::NoButton);
    EXPECT_EQ(segments->toolTip(), "Rendered");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(segments, &leave);
    EXPECT_EQ(segments->toolTip(), "");
}

// A key the control does not handle goes on to its window, and leaves no line on the terminal.
TEST_F(ColoredSegmentButtonTest, UnhandledKeysPrintNothing) {
    // The log is created before the keys are sent so that it can record the lines they cause.
    WarningLog log(WarningLog::Kinds::Everything);
    EXPECT_FALSE(key(Qt::Key_Z, QStringLiteral("z")));
    EXPECT_FALSE(key(Qt::Key_E, QStringLiteral("e")));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'|').toStdString();
}
