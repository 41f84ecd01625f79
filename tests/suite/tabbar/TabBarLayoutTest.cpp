#include "TabBarTestSupport.h"

#include "suite/base/SuiteDrawing.h"

#include <QFontMetricsF>

namespace {

class TabBarLayoutTest : public TabBarTest {
protected:
    void SetUp() override {
        TabBarTest::SetUp();
        open();
    }
    // The caption width the renderer measures with the default style.
    double textWidth(const QString& text) const {
        const QImage scratch = TarveshTabBarRenderer::NewPicture(bar, 10, 10);
        return QFontMetricsF(SuiteDrawing::Font(QStringLiteral("System"), 0, false, false, false), &scratch)
            .horizontalAdvance(text);
    }
};

// Gives no picture for the tab captioned "none".
class SkippingRenderer : public TarveshTabBarRenderer {
public:
    QImage PaintItem(TarveshTabBar* bar, const TarveshTabBarItemPtr& item) override {
        if (item && item->Text() == QStringLiteral("none"))
            return QImage();
        return TarveshTabBarRenderer::PaintItem(bar, item);
    }
};

QString describe(const std::optional<QRectF>& rect) {
    if (!rect)
        return QStringLiteral("nil");
    return QStringLiteral("%1,%2,%3,%4").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height());
}

} // namespace

TEST_F(TabBarLayoutTest, TabsOverlapTheirLeftNeighbourByTenPoints) {
    addTabs({{"A", 100}, {"B", 80}, {"C", 120}});
    paint();
    EXPECT_EQ(describe(named("A")->bounds), QStringLiteral("0,0,100,30"));
    EXPECT_EQ(describe(named("B")->bounds), QStringLiteral("90,0,80,30"));
    EXPECT_EQ(describe(named("C")->bounds), QStringLiteral("160,0,120,30"));
    EXPECT_EQ(bar->TotalWidth(), 280);
    EXPECT_EQ(describe(bar->DrawingArea()), QStringLiteral("0,0,400,30"));
    EXPECT_FALSE(named("A")->image.isNull());
    // Fade indicators cannot be hovered: their rectangles are gone after every paint.
    EXPECT_FALSE(bar->BoundsScrollLeft() || bar->BoundsScrollRight());
}

TEST_F(TabBarLayoutTest, TabWithoutPictureTakesNoRoom) {
    bar->setRenderer(std::make_shared<SkippingRenderer>());
    addTabs({{"none", 100}, {"B", 80}});
    paint();
    EXPECT_FALSE(named("none")->bounds);
    // The next tab is not at index 0, so it still steps 10 points back.
    EXPECT_EQ(describe(named("B")->bounds), QStringLiteral("-10,0,80,30"));
    EXPECT_EQ(bar->TotalWidth(), 70);
    EXPECT_EQ(bar->itemFromPoint(QPointF(50, 5)), named("B"));
}

TEST_F(TabBarLayoutTest, WidthRules) {
    const double tw = textWidth(QStringLiteral("Caption"));
    const struct {
        TarveshTabBarItem::WidthTypes type;
        int width;
        int barWidth;
        QString text;
        int expected;
    } cases[] = {
        {TarveshTabBarItem::Fixed, 30, 400, {}, 50},
        {TarveshTabBarItem::Fixed, -5, 400, {}, 50},
        {TarveshTabBarItem::Fixed, 120, 400, {}, 120},
        {TarveshTabBarItem::Percentage, 25, 400, {}, 100},
        {TarveshTabBarItem::Percentage, 10, 300, {}, 50},
        {TarveshTabBarItem::Percentage, 10, 600, {}, 60},
        {TarveshTabBarItem::Automatic, 500, 400, {}, 36},
        {TarveshTabBarItem::Automatic, 0, 400, QStringLiteral("Caption"), int(36 + tw)},
        {TarveshTabBarItem::WidthTypes(7), 500, 400, QStringLiteral("Caption"), int(36 + tw)},
    };
    for (const auto& c : cases) {
        bar->resize(c.barWidth, 30);
        auto item = std::make_shared<TarveshTabBarItem>(c.text, QImage());
        item->setWidthType(c.type);
        item->setWidth(c.width);
        const QImage picture = bar->Renderer()->PaintItem(bar, item);
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(c.expected, 30)) << c.type << " " << c.width;
    }
    EXPECT_TRUE(bar->Renderer()->PaintItem(nullptr, std::make_shared<TarveshTabBarItem>()).isNull());
    EXPECT_TRUE(bar->Renderer()->PaintItem(bar, nullptr).isNull());
}

TEST_F(TabBarLayoutTest, IconCaptionAndCloseButtonAreSpacedInTheTab) {
    const double tw = textWidth(QStringLiteral("Caption"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    auto item = std::make_shared<TarveshTabBarItem>(QStringLiteral("Caption"), icon);
    item->setHasCloseButton(true);
    const QImage picture = bar->Renderer()->PaintItem(bar, item);
    EXPECT_EQ(picture.deviceIndependentSize().width(), int(36 + 2 * 16 + tw + 16));
    ASSERT_TRUE(item->closeBounds);
    EXPECT_DOUBLE_EQ(item->closeBounds->left(), 18 + 16 + 8 + tw + 8);
    EXPECT_EQ(item->closeBounds->top(), 7);
    EXPECT_EQ(item->closeBounds->size(), QSizeF(16, 16));
    // The icon sits 18 points in, vertically centred.
    EXPECT_EQ(TabBarPaint::At(picture, 20, 10), QColor(Qt::red));

    // A fixed width too narrow for caption and button drops the button and its rectangle.
    item->setWidthType(TarveshTabBarItem::Fixed);
    item->setWidth(60);
    bar->Renderer()->PaintItem(bar, item);
    EXPECT_FALSE(item->closeBounds);

    // Without a close button the last rectangle is neither set nor cleared.
    item->closeBounds = QRectF(1, 2, 3, 4);
    item->setHasCloseButton(false);
    bar->Renderer()->PaintItem(bar, item);
    EXPECT_EQ(describe(item->closeBounds), QStringLiteral("1,2,3,4"));
}

TEST_F(TabBarLayoutTest, CloseBoundsEndUpInStripCoordinates) {
    addTabs({{"A", 100}, {"B", 80}}, true);
    paint();
    // The buttons end 18 points before the tab's right edge, 7 down; B's is moved by its left, 90.
    EXPECT_EQ(describe(named("A")->closeBounds), QStringLiteral("66,7,16,16"));
    EXPECT_EQ(describe(named("B")->closeBounds), QStringLiteral("136,7,16,16"));
    paint(); // each paint starts from a fresh rectangle
    EXPECT_EQ(describe(named("B")->closeBounds), QStringLiteral("136,7,16,16"));

    // The same tab listed twice is moved into the strip once, by the place it got last.
    bar->Add(named("B"));
    paint();
    EXPECT_EQ(describe(named("B")->closeBounds), QStringLiteral("206,7,16,16"));
}

TEST_F(TabBarLayoutTest, StripAsWideAsTheBarDoesNotOverflow) {
    addTabs({{"A", 205}, {"B", 205}});
    paint();
    EXPECT_EQ(bar->TotalWidth(), 400);
    bar->setOverflowType(TarveshTabBar::ArrowsSplit);
    paint();
    EXPECT_EQ(describe(bar->DrawingArea()), QStringLiteral("0,0,400,30"));
    EXPECT_EQ(describe(bar->BoundsScrollLeft()), QStringLiteral("0,0,0,0"));
    EXPECT_EQ(describe(bar->BoundsScrollRight()), QStringLiteral("0,0,0,0"));
}

TEST_F(TabBarLayoutTest, OverflowLayoutsPlaceIndicatorsAndDrawingArea) {
    // Five 110-point tabs: 510 points of strip in a 400-point bar.
    addTabs({{"A", 110}, {"B", 110}, {"C", 110}, {"D", 110}, {"E", 110}});
    const struct {
        TarveshTabBar::OverflowTypes type;
        int offset;
        const char* left;
        const char* right;
        const char* area;
    } cases[] = {
        {TarveshTabBar::Fade, 0, "nil", "nil", "0,0,400,30"},
        {TarveshTabBar::Fade, -50, "nil", "nil", "0,0,400,30"},
        {TarveshTabBar::ArrowsRight, 0, "380,0,0,0", "380,0,20,30", "0,0,380,30"},
        {TarveshTabBar::ArrowsRight, -50, "360,0,20,30", "380,0,20,30", "0,0,360,30"},
        {TarveshTabBar::ArrowsLeft, 0, "0,0,0,0", "0,0,20,30", "20,0,380,30"},
        {TarveshTabBar::ArrowsLeft, -50, "0,0,20,30", "20,0,20,30", "40,0,360,30"},
        {TarveshTabBar::ArrowsSplit, 0, "0,0,0,0", "380,0,20,30", "0,0,380,30"},
        {TarveshTabBar::ArrowsSplit, -50, "0,0,20,30", "380,0,20,30", "20,0,360,30"},
        // Scrolled to the far end: only the left indicator is needed.
        {TarveshTabBar::ArrowsSplit, -1000, "0,0,20,30", "400,0,0,0", "20,0,380,30"},
    };
    for (const auto& c : cases) {
        bar->setOverflowType(c.type);
        bar->SetScrollOffset(0);
        paint();
        bar->SetScrollOffset(c.offset);
        paint();
        EXPECT_EQ(describe(bar->BoundsScrollLeft()), QString::fromLatin1(c.left))
            << c.type << " " << c.offset;
        EXPECT_EQ(describe(bar->BoundsScrollRight()), QString::fromLatin1(c.right))
            << c.type << " " << c.offset;
        EXPECT_EQ(describe(bar->DrawingArea()), QString::fromLatin1(c.area)) << c.type << " " << c.offset;
    }
    EXPECT_EQ(bar->ScrollOffset(), -130); // clamped against the 380-point area

    // An unknown layout places no strip while the tabs overflow, and scrolling is then ignored.
    bar->setOverflowType(TarveshTabBar::OverflowTypes(4));
    paint();
    EXPECT_FALSE(bar->DrawingArea());
    bar->SetScrollOffset(-10);
    EXPECT_EQ(bar->ScrollOffset(), -130);
}

TEST_F(TabBarLayoutTest, EmptyBarPlacesNoStrip) {
    paint();
    EXPECT_FALSE(bar->DrawingArea());
    EXPECT_EQ(describe(bar->BoundsScrollLeft()), QStringLiteral("0,0,0,0"));
    EXPECT_EQ(bar->TotalWidth(), 0);
}

TEST_F(TabBarLayoutTest, ScrollOffsetIsClampedToTheStrip) {
    {
        TestTabBar fresh; // before the first paint every assignment is ignored
        fresh.SetScrollOffset(-10);
        EXPECT_EQ(fresh.ScrollOffset(), 0);
        EXPECT_EQ(fresh.refreshes, 0);
    }
    const struct {
        double total;
        int assigned;
        int expected;
    } cases[] = {{500, 50, 0}, {500, -250, -200}, {500, -120, -120}, {512.5, -1000, -212}, {250, -50, 0}};
    for (const auto& c : cases) {
        bar->SetGeometry(QRectF(0, 0, 300, 30), c.total);
        bar->SetScrollOffset(c.assigned);
        EXPECT_EQ(bar->ScrollOffset(), c.expected) << c.total << " " << c.assigned;
    }
}

TEST_F(TabBarLayoutTest, ScrollToBringsATabIntoTheWindow) {
    bar->SetGeometry(QRectF(0, 0, 300, 30), 1000);
    const auto far = tab("far", 100);
    const auto near = tab("near", 100);
    const auto inside = tab("inside", 100);
    far->bounds = QRectF(350, 0, 100, 30);
    near->bounds = QRectF(50, 0, 100, 30);
    inside->bounds = QRectF(100, 0, 100, 30);
    bar->ScrollTo(far);
    EXPECT_EQ(bar->ScrollOffset(), -150);
    bar->ScrollTo(near);
    EXPECT_EQ(bar->ScrollOffset(), -50);
    bar->ScrollTo(inside);
    EXPECT_EQ(bar->ScrollOffset(), -50);
    const int before = bar->refreshes;
    bar->ScrollTo(nullptr);
    EXPECT_EQ(bar->refreshes, before);
    EXPECT_EQ(bar->ScrollOffset(), -50);
}

TEST_F(TabBarLayoutTest, ScrollToATabNotLaidOutIsCarriedOutByTheNextPaint) {
    bar->resize(300, 30);
    for (int i = 0; i < 10; ++i)
        bar->Add(tab(QString::number(i), 110));
    const int before = bar->refreshes;
    bar->setSelectedIndex(9); // not laid out yet: parked
    EXPECT_EQ(bar->Parked(), bar->ItemAt(9));
    EXPECT_EQ(bar->ScrollOffset(), 0);
    EXPECT_EQ(bar->refreshes, before + 1); // the selection's own request only
    paint();
    EXPECT_EQ(bar->Parked(), nullptr);
    EXPECT_EQ(bar->ScrollOffset(), 300 - 1010);
}

TEST_F(TabBarLayoutTest, MovedDrawingAreaIsReclampedOnceTenMillisecondsLater) {
    for (int i = 0; i < 6; ++i)
        bar->Add(tab(QString::number(i), 110));
    paint();
    bar->SetScrollOffset(-210); // the far end in 400 points: 400 - 610
    paint();
    EXPECT_EQ(clock->PendingCalls(), 0);

    // Wider, with one more tab: the centre moves, and the old offset leaves a gap at the right end.
    bar->resize(500, 30);
    bar->Add(tab("late", 60));
    bar->setSelectedItem(named("late")); // parked until a paint that schedules nothing
    paint();
    EXPECT_EQ(clock->PendingCalls(), 1);
    EXPECT_NE(bar->Parked(), nullptr);
    EXPECT_EQ(bar->ScrollOffset(), -210);
    clock->Advance(9);
    EXPECT_EQ(bar->immediateRefreshes, 0);
    clock->Advance(1);
    EXPECT_EQ(bar->immediateRefreshes, 1);
    EXPECT_EQ(bar->ScrollOffset(), 500 - 660);
    paint(); // same size: nothing is scheduled and the parked tab is scrolled to
    EXPECT_EQ(clock->PendingCalls(), 0);
    EXPECT_EQ(bar->Parked(), nullptr);
}
