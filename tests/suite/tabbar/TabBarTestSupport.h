/*
 * Puts a tab bar in a test window and drives it with Qt mouse, wheel and key events, while a
 * manual clock supplies the time. The fixture writes the bar's signals to a log as they arrive,
 * and the bar's subclass opens its inner state and counts refresh requests before passing them on.
 * Fixed tab widths keep positions predictable. For looks, a test paints the bar into an image and
 * reads its pixels with the helpers at the end. A derived fixture calls this SetUp before it
 * touches the bar, which is null until then.
 */
#pragma once

#include "ControlPaintSupport.h"
#include "FakeAppearanceSupport.h"

#include "suite/base/TarveshManualClock.h"
#include "suite/tabbar/TarveshTabBar.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <ostream>

// Googletest finds this through the type of the argument, so it stays in the global namespace
// beside QString. With it, a failed comparison shows readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A tab bar whose inner state a test can read, counting the repaints it requests.
class TestTabBar : public TarveshTabBar {
public:
    using TarveshTabBar::TarveshTabBar;

    // Counts requests, not paints, and still forwards them so that the bar behaves as usual.
    void Refresh(bool immediately) override {
        ++(immediately ? immediateRefreshes : refreshes);
        TarveshTabBar::Refresh(immediately);
    }

    std::optional<QRectF> DrawingArea() const { return drawingArea; }
    double TotalWidth() const { return totalWidth; }
    std::optional<QRectF> BoundsScrollLeft() const { return boundsScrollLeft; }
    std::optional<QRectF> BoundsScrollRight() const { return boundsScrollRight; }
    int ScrollOffset() const { return scrollOffset(); }
    void SetScrollOffset(int value) { setScrollOffset(value); }
    // Reads the field itself, whatever the bar's public calls would report.
    int StoredSelectedIndex() const { return mSelectedIndex; }
    TarveshTabBarItemPtr Parked() const { return scrollToWhenBounded; }
    bool DownLeft() const { return downOverflowLeft; }
    bool DownRight() const { return downOverflowRight; }
    bool HoverLeft() const { return hoverOverflowLeft; }
    bool HoverRight() const { return hoverOverflowRight; }
    bool Activated() const { return isActivated; }
    bool Dragging() const { return dragStart.has_value(); }
    // The geometry a paint would leave, for checks of the arithmetic that works on it.
    void SetGeometry(const QRectF& area, double total) {
        // Only the area and the total width change; the scroll bounds keep what they held.
        drawingArea = area;
        totalWidth = total;
    }

    // Nothing here resets the counters, so a test interested in one step sets them to 0 first or
    // compares before and after.
    int refreshes = 0;
    int immediateRefreshes = 0;
};

// A bar 30 points high in a window, on a manual clock, with the fake appearance in light mode and
// every event the bar raises written to a log.
class TabBarTest : public FakeAppearanceTest {
protected:
    void SetUp() override {
        FakeAppearanceTest::SetUp();
        window.resize(600, 100);
        // The window is the parent and deletes the bar, so the fixture must not.
        bar = new TestTabBar(&window);
        bar->setGeometry(0, 0, 400, 30);
        bar->setClock(clock);
        // Some signals may carry no item, which is logged as "nil" instead of being dereferenced.
        // The handlers capture this lambda by value because it ends with SetUp.
        const auto name = [](const TarveshTabBarItemPtr& item) {
            return item ? item->Text() : QStringLiteral("nil");
        };
        QObject::connect(bar, &TarveshTabBar::SelectionChanged, [this] { log << "SelectionChanged"; });
        QObject::connect(bar, &TarveshTabBar::Opening, [this] { log << "Opening"; });
        QObject::connect(bar, &TarveshTabBar::ItemMouseEnter,
                         [this, name](TarveshTabBarItemPtr item) { log << "Enter " + name(item); });
        QObject::connect(bar, &TarveshTabBar::ItemMouseExit,
                         [this, name](TarveshTabBarItemPtr item) { log << "Exit " + name(item); });
        QObject::connect(bar, &TarveshTabBar::ItemReordered,
                         [this, name](TarveshTabBarItemPtr item, int index) {
                             // Moving tab A to index 2 is logged as "Reordered A 2".
                             log << QStringLiteral("Reordered %1 %2").arg(name(item)).arg(index);
                         });
    }

    // Tabs of fixed widths, so that the geometry does not depend on fonts.
    static TarveshTabBarItemPtr tab(const QString& text, int width, bool closeButton = false) {
        auto item = std::make_shared<TarveshTabBarItem>(text, QImage());
        item->setWidthType(TarveshTabBarItem::Fixed);
        item->setWidth(width);
        item->setHasCloseButton(closeButton);
        return item;
    }
    // Tabs are added in list order, so {{"A", 100}, {"B", 50}} puts A before B. Names are read as
    // Latin-1, so keep them to plain ASCII.
    void addTabs(std::initializer_list<std::pair<const char*, int>> tabs, bool closeButtons = false) {
        for (const auto& [text, width] : tabs)
            bar->Add(tab(QString::fromLatin1(text), width, closeButtons));
    }
    // With duplicate texts the first tab wins; without a match the result is null. LastIndex is an
    // index and not a count, hence the inclusive bound.
    TarveshTabBarItemPtr named(const QString& text) const {
        for (int i = 0; i <= bar->LastIndex(); ++i)
            if (bar->ItemAt(i)->Text() == text)
                return bar->ItemAt(i);
        return nullptr;
    }
    QString order() const {
        QStringList texts;
        for (int i = 0; i <= bar->LastIndex(); ++i)
            texts << bar->ItemAt(i)->Text();
        return texts.join(',');
    }

    void open() { bar->Open(); }
    void showActive() {
        window.show();
        window.activateWindow();
        // Runs the event loop until the window is active or the wait times out. A failure leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(bar->Activated());
    }
    // One paint of the bar alone, on a transparent picture of its size.
    QImage paint() {
        QImage image(bar->size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is cleared first. Rendering with DrawChildren
        // alone leaves out the window background, and pixels the bar does not paint stay
        // transparent.
        image.fill(Qt::transparent);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The button is the one that changed, held is what is down after the event. That is why press
    // passes its button twice and release passes none as held.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, p, bar->mapToGlobal(p), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    }
    void move(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void press(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, p, button, button);
    }
    // Differs from move only in the held left button.
    void drag(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    // Pointer onto p, then a quick click there; the clock moves on so that clicks never pair up.
    void click(QPointF p) {
        // Moving first gives the bar its hover state, as a real pointer would. Press and release
        // lie 50 apart and 1000 follow, so successive clicks start 1050 apart.
        move(p);
        press(p);
        clock->Advance(50);
        release(p);
        clock->Advance(1000);
    }
    void leave() {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &event);
    }
    // Wheel units as the bar counts them: positive deltaY turns towards the later tabs.
    bool wheel(int deltaX, int deltaY, QPointF p = QPointF(5, 15)) {
        // Qt counts 120 to a wheel notch, with the opposite sign: wheel(0, 1) sends a vertical
        // angle of -120. The default point is halfway down the 30-point bar, near its left edge.
        QWheelEvent event(p, bar->mapToGlobal(p), QPoint(), QPoint(-120 * deltaX, -120 * deltaY),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &event);
        return event.isAccepted();
    }
    // Goes straight to the bar, so the bar needs no keyboard focus. The result tells whether the
    // key was accepted.
    bool key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
        return event.isAccepted();
    }
    void arrow(int k) {
        key(QEvent::KeyPress, k);
        key(QEvent::KeyRelease, k);
    }

    // Shared by the fixture, which advances it, and the bar, which is given it in SetUp.
    std::shared_ptr<TarveshManualClock> clock = std::make_shared<TarveshManualClock>();
    QWidget window;
    TestTabBar* bar = nullptr;
    QStringList log;
};

namespace TabBarPaint {

// The tolerance is inclusive and applies to each channel, alpha too: with the default, red 100
// matches 103 but not 104.
inline ::testing::AssertionResult Near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance &&
        std::abs(actual.alpha() - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not near "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// Takes points and truncates to device pixels: at a scale of 2, x 10.4 reads pixel column 20. The
// point has to lie inside the image.
inline QColor At(const QImage& image, double x, double y) {
    const double scale = image.devicePixelRatio();
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Pixel counts and blends are the controls' own checks.
using ControlPaint::Blend;
using ControlPaint::Count;

} // namespace TabBarPaint
