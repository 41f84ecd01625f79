/*
 * Checks a push button by its rendered pixels and its signals, without showing a window. The tests
 * send synthetic mouse and key events straight to the button, then sample a fresh rendering or
 * read signal counts. Fills are translucent, so expected colours are computed with Blend over
 * Ground. Click timing runs on a manual clock handed over in SetUp, so a test decides how long a
 * press lasts.
 */
#include "ControlPaintSupport.h"
#include "WarningLog.h"

#include "controls/ColoredButton.h"
#include "suite/base/TarveshManualClock.h"
#include "suite/colours/TarveshColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ControlPaint;
using namespace TarveshColors;

namespace {
// GoogleTest builds a new fixture for each test, so looks, clock and click history start afresh;
// within one test they carry over from step to step.
class ColoredButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button.resize(100, 30);
        button.setClock(clock);
        // Large bold strokes contain fully covered pixels, which the caption counts need because
        // they match the text colour within 1.
        QFont font = button.font();
        font.setPixelSize(20);
        font.setBold(true);
        button.setFont(font);
    }
    // A release names its button but reports none as still held, as Qt does for a real one.
    // sendEvent delivers synchronously, so the effect can be checked at once.
    void mouse(QEvent::Type type, Qt::MouseButton b, QPointF p = QPointF(50, 15)) {
        QMouseEvent event(type, p, button.mapToGlobal(p), b,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b),
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &event);
    }
    // Returns whether the key was taken: an event that the handler ignores comes back unaccepted.
    bool key(int k, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&button, &event);
        return event.isAccepted();
    }
    // The tests using this set no icon or caption, which leaves plain fill at the sampled pixel.
    QColor centre() { return Render(button, Ground).pixelColor(50, 15); }

    std::shared_ptr<TarveshManualClock> clock = std::make_shared<TarveshManualClock>();
    ColoredButton button;
};
} // namespace

TEST_F(ColoredButtonTest, FillFollowsDefaultCancelBackgroundStateAndPress) {
    const Color green = SetAlphaChannel(Color(0x0073A839u), 180);
    const Color red = SetAlphaChannel(Color(0x00C71C22u), 180);
    const Color blue(0x000000FFu);
    struct Case {
        const char* name;
        bool isDefault, cancel, state;
        std::optional<ColorGroup> background;
        Color expected;
    } cases[] = {
        {"plain", false, false, false, std::nullopt, SetAlphaChannel(White, 230)},
        {"default", true, false, false, std::nullopt, green},
        {"cancel", false, true, false, std::nullopt, red},
        {"default wins over cancel", true, true, false, std::nullopt, green},
        {"background wins", true, true, false, ColorGroup(blue), blue},
        {"toggled", false, false, true, std::nullopt, SetAlphaChannel(White, 175)},
        {"toggled cancel", false, true, true, std::nullopt, SetAlphaChannel(red, 175)},
    };
    // One button serves all rows, so each pass sets all four properties; nullopt, for example,
    // removes the blue of "background wins" before "toggled" is drawn.
    for (const Case& c : cases) {
        button.setDefault(c.isDefault);
        button.setCancel(c.cancel);
        button.setState(c.state);
        button.setBackgroundColor(c.background);
        EXPECT_TRUE(Near(centre(), Blend(c.expected, Ground))) << c.name;
    }

    // Pressed: alpha 210, over the toggled look too; released: back.
    button.setBackgroundColor(std::nullopt);
    // The last row left cancel and state on. State is not cleared here, so the button returns to
    // alpha 175, not 230, after the release.
    button.setDefault(false);
    button.setCancel(false);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(Near(centre(), Blend(SetAlphaChannel(White, 210), Ground)));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_TRUE(Near(centre(), Blend(SetAlphaChannel(White, 175), Ground)));

    // Disabled: darkened by 90 with alpha 100, whatever else.
    button.setEnabled(false);
    // Read from the inside out: the toggled white at 175 is darkened by 90, then its alpha is
    // replaced by 100.
    EXPECT_TRUE(Near(centre(), Blend(SetAlphaChannel(Darken(SetAlphaChannel(White, 175), 90), 100), Ground)));
}

TEST_F(ColoredButtonTest, RoundedCornersIconAndCaption) {
    QImage image = Render(button, Ground);
    EXPECT_EQ(image.pixelColor(0, 0), Ground);
    EXPECT_EQ(image.pixelColor(99, 29), Ground);

    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    button.setIcon(icon);
    image = Render(button, Ground);
    // Alone, the icon is centred: (100 - 16) / 2, (30 - 16) / 2.
    EXPECT_EQ(Count(image, QRect(42, 7, 16, 16), Qt::red, 0), 256);
    EXPECT_EQ(Count(image, QRect(0, 0, 100, 30), Qt::red, 0), 256);

    // With a caption the icon moves left and the caption follows it in &cF8F9FA.
    button.setText("II");
    image = Render(button, Ground);
    const QFontMetricsF metrics(button.font());
    // Icon, a gap of 2 and caption are centred as one block: with an advance of 12 the block is 30
    // wide and starts at 35. The caption begins 18 after iconX.
    const int iconX = int((100 - (16 + 2 + metrics.horizontalAdvance("II"))) / 2);
    EXPECT_EQ(image.pixelColor(iconX + 1, 15), QColor(Qt::red));
    EXPECT_GT(Count(image, QRect(iconX + 18, 0, 100 - iconX - 18, 30), QColor(0xF8, 0xF9, 0xFA), 1), 10);

    button.setTextColor(ColorGroup(Color(0x0000FF00u)));
    image = Render(button, Ground);
    EXPECT_GT(Count(image, QRect(iconX + 18, 0, 100 - iconX - 18, 30), QColor(0, 255, 0), 1), 10);
}

TEST_F(ColoredButtonTest, ClicksKeysAndPressRaisePressed) {
    QSignalSpy pressed(&button, &ColoredButton::Pressed);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    clock->Advance(100);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);

    // A quick second click is a double press, not another Pressed.
    QSignalSpy doubles(&button, &TarveshUIControl::PointerDoublePress);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    clock->Advance(100);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(doubles.count(), 1);

    // Held a second: no press, and the pressed look is gone after the release.
    clock->Advance(2000);
    // The 2000 that passed before this press keeps it from pairing with the earlier click.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    clock->Advance(1000);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(Near(centre(), Blend(SetAlphaChannel(White, 230), Ground)));

    // A contextual click shows no pressed look but still completes a press.
    clock->Advance(2000);
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(Near(centre(), Blend(SetAlphaChannel(White, 230), Ground)));
    mouse(QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(pressed.count(), 2);

    // Space and Return add one Pressed each, from 2 to 4; A adds none.
    EXPECT_TRUE(key(Qt::Key_Space, " "));
    EXPECT_TRUE(key(Qt::Key_Return, "\r"));
    EXPECT_FALSE(key(Qt::Key_A, "a"));
    EXPECT_EQ(pressed.count(), 4);

    button.setEnabled(false);
    // A direct call raises the signal even while the button is disabled.
    button.Press();
    EXPECT_EQ(pressed.count(), 5);
}

// A key the button does not handle goes on to its window, and leaves no line on the terminal.
TEST_F(ColoredButtonTest, UnhandledKeysPrintNothing) {
    WarningLog log(WarningLog::Kinds::Everything);
    EXPECT_FALSE(key(Qt::Key_Z, "z"));
    EXPECT_FALSE(key(Qt::Key_E, "e"));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'|').toStdString();
}
