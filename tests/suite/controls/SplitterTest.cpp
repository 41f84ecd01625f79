#include "ControlsTestSupport.h"

#include "suite/colours/TarveshColors.h"
#include "suite/controls/TarveshSplitter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace ControlsTest;

namespace {

// A 400 by 300 panel holding one bar; every event the bar raises is logged with the bar's place.
class SplitterTest : public ::testing::Test {
protected:
    void place(QRect geometry, QWidget* parent = nullptr) {
        bar = new TarveshSplitter(parent ? parent : &panel);
        bar->setGeometry(geometry);
        bar->setMinimumLeftTop(50);
        bar->setMinimumRightBottom(50);
        QObject::connect(bar, &TarveshSplitter::Moving,
                         [this] { log << QStringLiteral("Moving %1,%2").arg(bar->x()).arg(bar->y()); });
        QObject::connect(bar, &TarveshSplitter::Moved, [this] { log << QStringLiteral("Moved"); });
        QObject::connect(bar, &TarveshSplitter::MouseExit, [this] { log << QStringLiteral("MouseExit"); });
    }

    void SetUp() override { panel.resize(400, 300); }

    QWidget panel;
    TarveshSplitter* bar = nullptr;
    QStringList log;
};

TEST_F(SplitterTest, MinimumsAreFlooredByTheThicknessAtAssignment) {
    place(QRect(100, 0, 4, 300));
    const struct {
        int assigned;
        int leftTop;
        int rightBottom;
    } cases[] = {{3, 4, 8}, {4, 4, 4}, {7, 7, 7}, {0, 4, 8}, {-5, 4, 8}, {60, 60, 60}};
    for (const auto& c : cases) {
        bar->setMinimumLeftTop(c.assigned);
        bar->setMinimumRightBottom(c.assigned);
        EXPECT_EQ(bar->MinimumLeftTop(), c.leftTop) << c.assigned;
        EXPECT_EQ(bar->MinimumRightBottom(), c.rightBottom) << c.assigned;
    }
    // A later change of size does not revisit a stored value.
    bar->setMinimumLeftTop(3);
    bar->resize(10, 300);
    EXPECT_EQ(bar->MinimumLeftTop(), 4);
}

TEST_F(SplitterTest, PressAndReleaseWithoutMotionRaiseNothing) {
    place(QRect(100, 0, 4, 300));
    Press(*bar, QPointF(2, 10));
    Drag(*bar, QPointF(2, 10));
    Release(*bar, QPointF(2, 10));
    EXPECT_TRUE(log.isEmpty()) << log.join("; ").toStdString();
    EXPECT_EQ(bar->pos(), QPoint(100, 0));
}

TEST_F(SplitterTest, DragOfVerticalBarMovesItSidewaysAndRaisesMovingThenMoved) {
    place(QRect(100, 0, 4, 300));
    Press(*bar, QPointF(2, 10));
    Drag(*bar, QPointF(22, 10));
    // The bar moved under the pointer: the grab point keeps its offset inside the bar.
    Drag(*bar, QPointF(12, 40));
    Release(*bar, QPointF(12, 40));
    EXPECT_EQ(log, QStringList({"Moving 120,0", "Moving 130,0", "Moved"}));

    // The next gesture starts afresh.
    log.clear();
    Press(*bar, QPointF(1, 1));
    Release(*bar, QPointF(1, 1));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(SplitterTest, DragStopsAtTheLimitsOfItsParent) {
    const struct {
        QRect geometry;
        QPointF to;
        QPoint expected;
    } cases[] = {
        // A vertical bar: the near edge stays at 50 or more, the far edge at 350 or less.
        {QRect(100, 0, 4, 300), QPointF(-200, 5), QPoint(50, 0)},
        {QRect(100, 0, 4, 300), QPointF(900, 5), QPoint(346, 0)},
        // A horizontal bar moves up and down within the panel's height.
        {QRect(0, 100, 400, 4), QPointF(5, -200), QPoint(0, 50)},
        {QRect(0, 100, 400, 4), QPointF(5, 900), QPoint(0, 246)},
        // A square bar moves up and down.
        {QRect(100, 100, 20, 20), QPointF(200, 30), QPoint(100, 130)},
    };
    for (const auto& c : cases) {
        place(c.geometry);
        Press(*bar, QPointF(0, 0));
        Drag(*bar, c.to);
        Release(*bar, c.to);
        EXPECT_EQ(bar->pos(), c.expected) << c.geometry.x() << "," << c.geometry.y();
        delete bar;
    }
}

TEST_F(SplitterTest, StepHeldByALimitOrAcrossTheAxisStillRaisesMovingAndMoved) {
    place(QRect(50, 0, 4, 300));
    Press(*bar, QPointF(2, 100));
    Drag(*bar, QPointF(-20, 100)); // against the lower limit
    Drag(*bar, QPointF(2, 40));    // straight up: across the axis of a vertical bar
    Release(*bar, QPointF(2, 40));
    EXPECT_EQ(log, QStringList({"Moving 50,0", "Moving 50,0", "Moved"}));
}

TEST_F(SplitterTest, HeldBackStepIsCaughtUpOnceTheLimitAllows) {
    place(QRect(60, 0, 4, 300));
    Press(*bar, QPointF(2, 0));
    Drag(*bar, QPointF(-28, 0)); // wants 30, gets 10 (to 50)
    Drag(*bar, QPointF(22, 0));  // the pointer is now 20 right of the grab point
    Release(*bar, QPointF(22, 0));
    EXPECT_EQ(log, QStringList({"Moving 50,0", "Moving 70,0", "Moved"}));
}

TEST_F(SplitterTest, ParentSmallerThanBothMinimumsLeavesTheUpperLimitInCharge) {
    panel.resize(400, 80);
    place(QRect(0, 40, 400, 4));
    Press(*bar, QPointF(0, 0));
    Drag(*bar, QPointF(0, 10));
    Release(*bar, QPointF(0, 10));
    // lower 50, upper 80 - 50 = 30: the far edge ends at 30.
    EXPECT_EQ(bar->y(), 26);
}

TEST_F(SplitterTest, BarInsideAnotherControlIsLimitedByThatControl) {
    auto* pane = new QWidget(&panel);
    pane->setGeometry(100, 0, 200, 300);
    place(QRect(100, 0, 4, 300), pane);
    Press(*bar, QPointF(0, 0));
    Drag(*bar, QPointF(500, 0));
    Release(*bar, QPointF(500, 0));
    // Within the pane: its width 200 - 50 for the far edge.
    EXPECT_EQ(bar->x(), 146);
    EXPECT_EQ(bar->mapTo(&panel, QPoint(0, 0)).x(), 246);
}

TEST_F(SplitterTest, CursorFollowsTheOrientationAndLeavingRestoresTheArrow) {
    const struct {
        QRect geometry;
        Qt::CursorShape shape;
    } cases[] = {
        {QRect(100, 0, 4, 300), Qt::SplitHCursor},
        {QRect(0, 100, 400, 4), Qt::SplitVCursor},
        {QRect(100, 100, 20, 20), Qt::SplitHCursor},
    };
    for (const auto& c : cases) {
        place(c.geometry);
        Move(*bar, QPointF(1, 1));
        EXPECT_EQ(bar->cursor().shape(), c.shape);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &leave);
        EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
        delete bar;
    }
    EXPECT_EQ(log, QStringList({"MouseExit", "MouseExit", "MouseExit"}));
}

// --- styles ---

QRgb gradientAt(int n, double e, quint32 colour1, quint32 colour2) {
    const QColor c1 = QColor::fromRgb(colour1);
    const QColor c2 = QColor::fromRgb(colour2);
    const double t = n / e;
    const double u = (e - n) / e;
    return qRgb(int(c2.red() * u + c1.red() * t), int(c2.green() * u + c1.green() * t),
                int(c2.blue() * u + c1.blue() * t));
}

class SplitterStyleTest : public SplitterTest {
protected:
    QImage draw(QRect geometry, int style) {
        place(geometry);
        bar->setStyle(style);
        panel.show();
        return Render(*bar);
    }
    QRgb dark() const { return TarveshColors::SystemAware::BevelDark().toQColor().rgba(); }
    QRgb light() const { return TarveshColors::SystemAware::BevelLight().toQColor().rgba(); }
};

TEST_F(SplitterStyleTest, LinuxIsTransparentButForThreeGripLines) {
    // 11 wide: the 5 by 14 grip starts at 11 / 2 - 5 / 2 + 1 = 4 and 100 / 2 - 7 = 43.
    const QImage image = draw(QRect(100, 0, 11, 100), TarveshSplitter::Linux);
    for (int x : {4, 6, 8}) {
        EXPECT_EQ(image.pixel(x, 43), dark()) << x;
        EXPECT_EQ(image.pixel(x, 56), dark()) << x;
        EXPECT_EQ(qAlpha(image.pixel(x, 42)), 0) << x;
        EXPECT_EQ(qAlpha(image.pixel(x, 57)), 0) << x;
    }
    for (int x : {0, 3, 5, 7, 9, 10})
        EXPECT_EQ(qAlpha(image.pixel(x, 50)), 0) << x;

    // The horizontal grip is 14 by 5 and lies across: at 100 / 2 - 7 + 1 = 44, 11 / 2 - 5 / 2 = 3.
    delete bar;
    const QImage across = draw(QRect(0, 100, 100, 11), TarveshSplitter::Linux);
    for (int y : {3, 5, 7}) {
        EXPECT_EQ(across.pixel(44, y), dark()) << y;
        EXPECT_EQ(across.pixel(57, y), dark()) << y;
        EXPECT_EQ(qAlpha(across.pixel(43, y)), 0) << y;
        EXPECT_EQ(qAlpha(across.pixel(58, y)), 0) << y;
    }
    EXPECT_EQ(qAlpha(across.pixel(50, 4)), 0);
}

TEST_F(SplitterStyleTest, PlainHasGreyFillSixGripLinesAndEndLines) {
    // 20 by 100: the 10 by 10 grip at 20 / 2 - 5 + 1 = 6, 45.
    const QImage image = draw(QRect(100, 0, 20, 100), TarveshSplitter::Plain);
    EXPECT_EQ(image.pixel(3, 30), Rgb(0xE6E6E6));
    EXPECT_EQ(image.pixel(19, 30), Rgb(0xE6E6E6));
    for (int k : {1, 4, 7}) {
        EXPECT_EQ(image.pixel(6 + k, 50), dark()) << k;
        EXPECT_EQ(image.pixel(6 + k + 1, 50), light()) << k;
    }
    EXPECT_EQ(image.pixel(6, 50), Rgb(0xE6E6E6));
    EXPECT_EQ(image.pixel(7, 44), Rgb(0xE6E6E6));
    // Only the lines across the two ends of the outline show.
    EXPECT_EQ(image.pixel(10, 0), dark());
    EXPECT_EQ(image.pixel(10, 99), dark());
}

TEST_F(SplitterStyleTest, OSXHasGradientEdgesAndBlackAndWhiteGrip) {
    // A horizontal bar 100 by 20: the gradient runs from the top row to the bottom row.
    const QImage image = draw(QRect(0, 100, 100, 20), TarveshSplitter::OSX);
    EXPECT_EQ(image.pixel(20, 0), Rgb(0x727579));
    EXPECT_EQ(image.pixel(20, 1), Rgb(0xEBEBEB));
    for (int n : {2, 10, 19})
        EXPECT_EQ(image.pixel(20, n), gradientAt(n, 20, 0x8F9191, 0xCACCCC)) << n;
    // The grip at 100 / 2 - 5 + 1 = 46, 20 / 2 - 5 = 5.
    for (int k : {1, 4, 7}) {
        EXPECT_EQ(image.pixel(50, 5 + k), Rgb(0x000000)) << k;
        EXPECT_EQ(image.pixel(50, 5 + k + 1), Rgb(0xFFFFFF)) << k;
    }
    EXPECT_EQ(image.pixel(45, 6), gradientAt(6, 20, 0x8F9191, 0xCACCCC));
}

TEST_F(SplitterStyleTest, BlueOfficeTurnsToItsPressedColoursWhileTheButtonIsDown) {
    // A vertical bar 21 by 99: the 3 by 9 grip at 21 / 2 - 1.5 + 1 = 10, 99 / 2 - 4.5 = 45.
    QImage image = draw(QRect(100, 0, 21, 99), TarveshSplitter::BlueOffice);
    EXPECT_EQ(image.pixel(0, 20), Rgb(0x727579));
    EXPECT_EQ(image.pixel(1, 20), Rgb(0xEBEBEB));
    for (int n : {2, 15, 20})
        EXPECT_EQ(image.pixel(n, 20), gradientAt(n, 21, 0xC8D8ED, 0xE6EFF9)) << n;
    // Two black squares with a white strip along their right column, 2 apart.
    EXPECT_EQ(image.pixel(10, 45), Rgb(0x000000));
    EXPECT_EQ(image.pixel(12, 45), Rgb(0x000000));
    EXPECT_EQ(image.pixel(11, 46), Rgb(0x000000));
    EXPECT_EQ(image.pixel(12, 46), Rgb(0xFFFFFF));
    EXPECT_EQ(image.pixel(12, 47), Rgb(0xFFFFFF));
    EXPECT_EQ(image.pixel(10, 48), gradientAt(10, 21, 0xC8D8ED, 0xE6EFF9));
    EXPECT_EQ(image.pixel(10, 50), Rgb(0x000000));
    EXPECT_EQ(image.pixel(12, 51), Rgb(0xFFFFFF));

    Press(*bar, QPointF(5, 5));
    image = Render(*bar);
    for (int n : {2, 15, 20})
        EXPECT_EQ(image.pixel(n, 20), gradientAt(n, 21, 0xFFC277, 0xFFF3CA)) << n;
    EXPECT_EQ(image.pixel(0, 20), Rgb(0x727579));

    Release(*bar, QPointF(5, 5));
    image = Render(*bar);
    EXPECT_EQ(image.pixel(15, 20), gradientAt(15, 21, 0xC8D8ED, 0xE6EFF9));
}

TEST_F(SplitterStyleTest, SquareBarIsDrawnAsAHorizontalBar) {
    const QImage image = draw(QRect(100, 100, 30, 30), TarveshSplitter::OSX);
    // Edges along the top and the bottom, the gradient from top to bottom.
    EXPECT_EQ(image.pixel(15, 0), Rgb(0x727579));
    EXPECT_EQ(image.pixel(15, 1), Rgb(0xEBEBEB));
    EXPECT_EQ(image.pixel(3, 20), gradientAt(20, 30, 0x8F9191, 0xCACCCC));
}

TEST_F(SplitterStyleTest, StyleOutsideTheRangeDrawsNothingAndAnEmptyBarIsNoError) {
    const QImage image = draw(QRect(100, 0, 11, 100), 7);
    EXPECT_TRUE(Bounds(image, [](QRgb c) { return qAlpha(c) != 0; }).isEmpty());
    // A bar without width has no buffer to draw: the paint draws nothing and reports nothing.
    bar->resize(0, 100);
    const QImage whole = Render(panel);
    EXPECT_TRUE(Bounds(whole, [](QRgb c) { return qAlpha(c) != 0; }).isEmpty());
}

} // namespace
