/*
 * Sends synthetic mouse events to one control and compares the gestures it raises, in order, with
 * text such as "Down(5,6)". The fixture shares a hand-driven clock with the control, so the test
 * decides how many milliseconds lie between press and release. Two flags let a test refuse a
 * press-down or a release. One test uses the real clock instead, and the last two call static
 * helpers without the fixture.
 */
#include "suite/base/TarveshManualClock.h"
#include "suite/base/TarveshUIControl.h"
#include "suite/colours/Color.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A gesture control on a manual clock, with every gesture it raises written to a log.
class PointerGestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.resize(100, 40);
        control.setClock(clock);
        const auto text = [](const char* name, QPointF p) {
            return QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(p.x()).arg(p.y());
        };
        // The flag is read through this when the event arrives, so a test can change refuseDown
        // between two gestures. True refuses the press-down.
        QObject::connect(&control, &TarveshUIControl::PointerDown, [this, text](QPointF p) {
            log << text("Down", p);
            return refuseDown;
        });
        QObject::connect(&control, &TarveshUIControl::PointerDrag, [this, text](QPointF p) {
            log << text("Drag", p);
            return true;
        });
        QObject::connect(&control, &TarveshUIControl::PointerUp, [this, text](QPointF p) {
            log << text("Up", p);
            return refuseUp;
        });
        QObject::connect(&control, &TarveshUIControl::PointerPress,
                         [this, text](QPointF p) { log << text("Press", p); });
        QObject::connect(&control, &TarveshUIControl::PointerDoublePress,
                         [this, text](QPointF p) { log << text("Double", p); });
        QObject::connect(&control, &TarveshUIControl::PointerLongPress,
                         [this, text](QPointF p) { log << text("Long", p); });
    }

    // Follows Qt's convention: button is the one that changed, held the ones down after the event.
    // A press therefore names its button in both, a move has no changed button and a release
    // leaves held empty. sendEvent delivers at once, so the log is complete on return.
    void send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, p, control.mapToGlobal(p), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &event);
    }
    void press(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        send(QEvent::MouseButtonPress, p, button, button);
    }
    void drag(QPointF p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        send(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    // The hold passes on the manual clock between the two events, so a long press falling due
    // within heldMs is raised before the release is sent.
    void click(QPointF p, double heldMs) {
        press(p);
        clock->Advance(heldMs);
        release(p);
    }

    // Declared before the control, so the fixture's reference is released only after the control
    // is destroyed.
    std::shared_ptr<TarveshManualClock> clock = std::make_shared<TarveshManualClock>();
    TarveshUIControl control;
    QStringList log;
    bool refuseDown = false;
    bool refuseUp = false;
};

} // namespace

TEST_F(PointerGestureTest, ReleaseBeforeThePressTimeIsAPressAndAtItIsNot) {
    click(QPointF(5, 6), 999);
    EXPECT_EQ(log, (QStringList{"Down(5,6)", "Up(5,6)", "Press(5,6)"}));

    log.clear();
    // Takes the next press-down well past the 500 ms double-press window of the click before.
    clock->Advance(2000);
    press(QPointF(5, 6));
    clock->Advance(999.9);
    release(QPointF(8, 6));
    // Released 999.9 ms after the press-down: still a press, at the release point.
    EXPECT_EQ(log, (QStringList{"Down(5,6)", "Up(8,6)", "Press(8,6)"}));

    log.clear();
    clock->Advance(2000);
    click(QPointF(5, 6), 1000);
    // Held the full second: the long press came first, and the release is no press.
    EXPECT_EQ(log, (QStringList{"Down(5,6)", "Long(5,6)", "Up(5,6)"}));
}

TEST_F(PointerGestureTest, DragNeedsMoreThanTenPoints) {
    press(QPointF(20, 20));
    drag(QPointF(30, 20)); // exactly 10: no drag
    EXPECT_EQ(log, (QStringList{"Down(20,20)"}));
    // The distance is a straight line from the press-down: sqrt(10*10 + 1*1) is just over the
    // limit, although neither axis moved by more than 10.
    drag(QPointF(30, 21)); // about 10.05
    drag(QPointF(40, 21));
    drag(QPointF(22, 20)); // back within 10: nothing raised
    release(QPointF(20, 20));
    EXPECT_EQ(log, (QStringList{"Down(20,20)", "Drag(30,21)", "Drag(40,21)", "Up(20,20)"}));
    // The drag cancelled the long press.
    EXPECT_EQ(clock->PendingCalls(), 0);
    clock->Advance(5000);
    EXPECT_EQ(log.size(), 4);
}

TEST_F(PointerGestureTest, DoublePressCountsFromThePreviousPressDown) {
    // The first press of a control's life is never a double press.
    click(QPointF(1, 1), 100);
    // Counted from the first press-down, the second one comes at 400 and its release at 499. The
    // double press replaces the plain one instead of following it.
    clock->Advance(300);
    click(QPointF(2, 2), 99); // released 499 ms after the first press-down
    EXPECT_EQ(log,
              (QStringList{"Down(1,1)", "Up(1,1)", "Press(1,1)", "Down(2,2)", "Up(2,2)", "Double(2,2)"}));

    log.clear();
    clock->Advance(3000);
    // Press-downs at 0, 100 and 200, releases at 50, 150 and 250. The second and third releases
    // each come 150 ms after the previous press-down, so a double press doesn't restart the count.
    click(QPointF(1, 1), 50);
    clock->Advance(50);
    click(QPointF(1, 1), 50);
    clock->Advance(50);
    click(QPointF(1, 1), 50);
    EXPECT_EQ(log.filter(QRegularExpression("^(Press|Double)")),
              (QStringList{"Press(1,1)", "Double(1,1)", "Double(1,1)"}));

    log.clear();
    clock->Advance(3000);
    click(QPointF(1, 1), 100);
    clock->Advance(300);
    click(QPointF(1, 1), 100); // 500 ms: not strictly less, so a plain press
    EXPECT_EQ(log.filter(QRegularExpression("^(Press|Double)")), (QStringList{"Press(1,1)", "Press(1,1)"}));
}

TEST_F(PointerGestureTest, QtDoubleClickEventIsAnotherPressDown) {
    click(QPointF(1, 1), 50);
    // Qt sends this event in place of the second press of a quick pair. The release comes 100 ms
    // after the first press-down, so the control's own timing gives the double press.
    send(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
    clock->Advance(50);
    release(QPointF(1, 1));
    EXPECT_EQ(log,
              (QStringList{"Down(1,1)", "Up(1,1)", "Press(1,1)", "Down(1,1)", "Up(1,1)", "Double(1,1)"}));
}

TEST_F(PointerGestureTest, LongPressFiresOnceWithThePressPoint) {
    press(QPointF(7, 9));
    clock->Advance(999);
    EXPECT_EQ(log, (QStringList{"Down(7,9)"}));
    clock->Advance(1);
    // One point is no drag, and the 5000 ms that follow must not raise a second long press.
    drag(QPointF(8, 9));
    clock->Advance(5000);
    release(QPointF(8, 9));
    EXPECT_EQ(log, (QStringList{"Down(7,9)", "Long(7,9)", "Up(8,9)"}));
}

TEST_F(PointerGestureTest, RefusedPressDownLeavesTheRecordsAlone) {
    click(QPointF(1, 1), 10);
    clock->Advance(1000);
    refuseDown = true;
    press(QPointF(3, 3));
    EXPECT_EQ(clock->PendingCalls(), 0);
    release(QPointF(3, 3));
    // No release, press or long press for the refused gesture.
    EXPECT_EQ(log, (QStringList{"Down(1,1)", "Up(1,1)", "Press(1,1)", "Down(3,3)"}));

    // A refused press-down 100 ms before this click would make it a double press had it been
    // recorded; the click is compared with the gesture before it instead.
    log.clear();
    // With the first press-down at 0, the refused one came at 1010 and this click is released at
    // 1120. From the recorded gesture that is 1120 ms, so a plain press; from the refused one it
    // would be 110.
    refuseDown = false;
    clock->Advance(100);
    click(QPointF(4, 4), 10);
    EXPECT_EQ(log, (QStringList{"Down(4,4)", "Up(4,4)", "Press(4,4)"}));
}

TEST_F(PointerGestureTest, PointerUpReturningTrueEndsTheRelease) {
    refuseUp = true;
    click(QPointF(1, 1), 10);
    EXPECT_EQ(log, (QStringList{"Down(1,1)", "Up(1,1)"}));
    // No press record was completed, and a second quick click yields no double press either.
    log.clear();
    click(QPointF(1, 1), 10);
    EXPECT_EQ(log, (QStringList{"Down(1,1)", "Up(1,1)"}));
}

TEST_F(PointerGestureTest, ReleaseOutsideTheControlStillCompletesAPress) {
    // The control is 100 wide, so x = 104 is outside, but a move of 9 points is still no drag. The
    // point isn't clipped to the edge.
    press(QPointF(95, 20));
    release(QPointF(104, 20));
    EXPECT_EQ(log, (QStringList{"Down(95,20)", "Up(104,20)", "Press(104,20)"}));
}

TEST_F(PointerGestureTest, OtherButtonsDuringAGestureStartNothing) {
    // The right button owns the gesture until its own release; the left press and release in
    // between leave no log entry.
    press(QPointF(1, 1), Qt::RightButton);
    EXPECT_TRUE(control.IsContextualClick());
    press(QPointF(2, 2), Qt::LeftButton);
    release(QPointF(2, 2), Qt::LeftButton);
    release(QPointF(1, 1), Qt::RightButton);
    EXPECT_EQ(log, (QStringList{"Down(1,1)", "Up(1,1)", "Press(1,1)"}));
}

TEST_F(PointerGestureTest, ResizedFollowsThePaintThatSawTheNewSize) {
    QStringList events;
    QObject::connect(&control, &TarveshUIControl::Paint, [&](QPainter* g) {
        events << QStringLiteral("Paint %1x%2").arg(g->device()->width()).arg(g->device()->height());
    });
    QObject::connect(&control, &TarveshUIControl::Resized, [&] { events << "Resized"; });
    control.Open();
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    control.render(&image);
    EXPECT_EQ(events, (QStringList{"Paint 100x40"}));

    control.resize(120, 40);
    // Resized comes after the first paint at 120x40, not from resize itself. The second render
    // finds the size unchanged and raises only Paint.
    control.render(&image);
    control.render(&image);
    EXPECT_EQ(events, (QStringList{"Paint 100x40", "Paint 120x40", "Resized", "Paint 120x40"}));
}

TEST_F(PointerGestureTest, SystemClockDeliversTheLongPress) {
    // The manual clock is never advanced here, so only real time can bring the long press.
    control.setClock(nullptr);
    press(QPointF(3, 4));
    QStringList expected{"Down(3,4)", "Long(3,4)"};
    // Generous: the long press is due after one second.
    (void)EventWait::Until([&] { return log == expected; }, 10000);
    EXPECT_EQ(log, expected);
    release(QPointF(3, 4));
}

TEST(TarveshUIControlHelpers, KeyCodesAndCachingPictures) {
    const auto code = [](int key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        return TarveshUIControl::KeyCode(&event);
    };
    // Arrow keys carry no text and get fixed codes. Keys with text give its character, so A with
    // "a" is 97, not 65.
    EXPECT_EQ(code(Qt::Key_Left, {}), 28);
    EXPECT_EQ(code(Qt::Key_Right, {}), 29);
    EXPECT_EQ(code(Qt::Key_Return, "\r"), 13);
    EXPECT_EQ(code(Qt::Key_Enter, "\r"), 13);
    EXPECT_EQ(code(Qt::Key_Space, " "), 32);
    EXPECT_EQ(code(Qt::Key_A, "a"), 97);
    EXPECT_EQ(code(Qt::Key_Shift, {}), 0);

    EXPECT_TRUE(TarveshUIControl::BitmapForCaching(10, 10, {}, nullptr).isNull());
    QWidget canvas;
    // Fractions are cut off, not rounded: 33.9 by 20.5 gives 33 by 20 in device-independent units.
    const QImage picture = TarveshUIControl::BitmapForCaching(33.9, 20.5, {}, &canvas);
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(33, 20));
}

TEST(TarveshUIControlHelpers, ColorizeAndGradient) {
    EXPECT_TRUE(TarveshUIControl::ColorizeImage(QImage(), Color(0x00FF0000u)).isNull());
    QImage shape(8, 8, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    shape.setPixelColor(2, 3, Qt::black);
    const QImage colored = TarveshUIControl::ColorizeImage(shape, Color(0x00FF0000u));
    EXPECT_EQ(colored.size(), shape.size());
    EXPECT_EQ(colored.pixelColor(2, 3), QColor(255, 0, 0));
    EXPECT_EQ(colored.pixelColor(5, 5).alpha(), 0);

    QImage image(100, 10, QImage::Format_ARGB32);
    QPainter g(&image);
    // With false the colours run from left to right, so a column has one colour from top to
    // bottom.
    TarveshUIControl::DrawGradient(g, Color(0x00000000u), Color(0x00FFFFFFu), false);
    g.end();
    EXPECT_LT(image.pixelColor(0, 5).red(), 5);
    EXPECT_GT(image.pixelColor(99, 5).red(), 250);
    EXPECT_EQ(image.pixelColor(50, 0), image.pixelColor(50, 9));
}
