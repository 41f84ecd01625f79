/*
 * Paints the tab bar, or single pieces of it, into images and compares sampled pixels, sizes and
 * outlines with expected values. Each test changes shared state first (the bar's style, its
 * selected or hovered tab, the platform's dark-mode flag) and then paints, because colours are
 * worked out during painting and an image taken earlier does not change. Some tests paint the
 * whole bar to see the order in which pieces are stacked; others call one renderer method to look
 * at a tab, button or marker in its own coordinates, with (0,0) at the piece's corner. Colours are
 * mostly compared with a tolerance, since antialiased edges mix neighbouring colours.
 */
#include "TabBarTestSupport.h"

#include "platform/RuntimeException.h"
#include "suite/colours/TarveshColors.h"

#include <QPainter>

using TabBarPaint::At;
using TabBarPaint::Count;
using TabBarPaint::Near;

namespace {

class TabBarPaintTest : public TabBarTest {
protected:
    void SetUp() override {
        TabBarTest::SetUp();
        open();
    }
    // Asks the bar again at each call, so after setRenderer it gives the new renderer. The bar
    // must hold one, as the pointer is dereferenced unchecked.
    TarveshTabBarRenderer& renderer() { return *bar->Renderer(); }
    TarveshTabBarStyle& style() { return *bar->Style(); }
    // Builds a new shared ColorGroup from one colour, the form in which the style's colour fields
    // take their values. Assigning nullptr to such a field takes the colour away again.
    static TarveshTabBarColor group(quint32 rgb) { return std::make_shared<const ColorGroup>(Color(rgb)); }
    static QColor q(Color color) { return color.toQColor(); }
    static QColor q(quint32 rgb) { return Color(rgb).toQColor(); }
    // The one-point cross covers about half of the pixel on its diagonal, at the centre.
    static ::testing::AssertionResult crossAt(const QImage& button, const QColor& cross,
                                              const QColor& square) {
        const QColor c = At(button, 7.5, 7.5);
        // With no square behind it, the half-covered pixel keeps the cross's own colour and only
        // its alpha drops, to about 128. So presence is tested by alpha first, and then the colour
        // alone, rebuilt as opaque.
        if (square.alpha() == 0) {
            if (c.alpha() < 100)
                return ::testing::AssertionFailure() << "the cross is missing";
            return Near(QColor(c.red(), c.green(), c.blue()), cross, 6);
        }
        // On an opaque square the half-covered pixel is the average of both colours. Blue 0x0D6EFD
        // on white gives (13+255)/2 = 134, (110+255)/2 = 182 and (253+255)/2 = 254. The tolerance
        // of 25 allows for coverage that is not exactly half.
        return Near(c,
                    QColor((cross.red() + square.red()) / 2, (cross.green() + square.green()) / 2,
                           (cross.blue() + square.blue()) / 2),
                    25);
    }
    // Pixels of rect that stand out from the fill.
    static int marks(const QImage& image, const QRect& rect, const QColor& fill) {
        // QRect's bottom() and right() name the last row and column inside the rectangle, hence
        // the <= in both loops: QRect(7, 9, 6, 12) covers x 7 to 12 and y 9 to 20. pixelColor
        // takes raw image pixels, so these match points only at a device pixel ratio of 1.
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (!Near(image.pixelColor(x, y), fill, 60))
                    ++n;
        return n;
    }
    // Starts from the same blue that selected tabs and pressed arrows are expected to show, so a
    // change of that built-in colour has to be made here as well as in the literals below.
    static Color hoverFill() { return TarveshColors::Lighten(Color(0x0D6EFD), 50); }
};

} // namespace

TEST_F(TabBarPaintTest, BackgroundFollowsTheAppearanceUnlessTheStyleGivesOne) {
    EXPECT_TRUE(Near(At(paint(), 200, 15), q(TarveshColors::Darken(Color(0x495057), 5))));
    fake().DarkMode = true; // asked afresh at every paint
    EXPECT_TRUE(Near(At(paint(), 200, 15), q(TarveshColors::Darken(Color(0x212529), 5))));
    style().BackgroundColor = group(0x336699);
    EXPECT_TRUE(Near(At(paint(), 200, 15), q(0x336699))); // used unchanged
}

TEST_F(TabBarPaintTest, BorderIsInvisibleByDefaultAndDrawnOnlyAroundAPlacedStrip) {
    const QColor ground = q(TarveshColors::Darken(Color(0x495057), 5));
    style().BorderColor = group(0x00FF00);
    style().BorderWidth = 2;
    // An empty bar shows its background only.
    EXPECT_TRUE(Near(At(paint(), 0, 15), ground));

    addTabs({{"A", 100}});
    QImage image = paint();
    // A width of 2 must colour both columns 0 and 1 at the left, and column 399 at the right. The
    // tab ends at 100, so x 300 shows bare background.
    EXPECT_TRUE(Near(At(image, 0, 15), q(0x00FF00)));
    EXPECT_TRUE(Near(At(image, 399, 15), q(0x00FF00)));
    EXPECT_TRUE(Near(At(image, 1, 15), q(0x00FF00)));
    EXPECT_TRUE(Near(At(image, 300, 15), ground));

    style().BorderColor = nullptr; // fully transparent: nothing shows
    EXPECT_TRUE(Near(At(paint(), 399, 15), ground));

    // A radius rounds background and border alike: the very corner stays clear.
    style().BorderRadius = 6;
    image = paint();
    EXPECT_LT(At(image, 0, 0).alpha(), 128);
    EXPECT_TRUE(Near(At(image, 399, 15), ground));
}

TEST_F(TabBarPaintTest, DisabledBarIsVeiledWhateverTheStyle) {
    addTabs({{"A", 100}});
    style().BackgroundColor = group(0x808080);
    bar->setEnabled(false);
    const QImage image = paint();
    const Color veil = Color::RGB(0, 0, 0, 180);
    // The expected colours are the veil blended over what lies beneath: the style's grey at x 300,
    // and the tab's normal fill at x 50. The second check shows that the veil covers the tabs too,
    // not just the background.
    EXPECT_TRUE(Near(At(image, 300, 15), TabBarPaint::Blend(veil, q(0x808080))));
    EXPECT_TRUE(Near(At(image, 50, 15), TabBarPaint::Blend(veil, q(0xF8F9FA))));
}

TEST_F(TabBarPaintTest, TabFillsByState) {
    addTabs({{"A", 100}, {"B", 100}, {"C", 100}});
    bar->setSelectedItem(named("B"));
    bar->setHoverItem(named("C"));
    QImage image = paint();
    // Tabs of 100 points that overlap by 10 start at 0, 90 and 180, so x 50, 140 and 230 are the
    // middles of A, B and C.
    EXPECT_TRUE(Near(At(image, 50, 15), q(0xF8F9FA)));
    EXPECT_TRUE(Near(At(image, 140, 15), q(0x0D6EFD)));
    EXPECT_TRUE(Near(At(image, 230, 15), q(hoverFill())));

    fake().DarkMode = true;
    bar->setHoverItem(named("B")); // hover wins over selected
    image = paint();
    EXPECT_TRUE(Near(At(image, 50, 15), q(0x212529)));
    EXPECT_TRUE(Near(At(image, 140, 15), q(hoverFill())));
    EXPECT_TRUE(Near(At(image, 230, 15), q(0x212529)));

    // Style colours replace the built-in ones per state.
    fake().DarkMode = false;
    // Hover outranks selection, so it has to be cleared before B can show the style's selected
    // colour.
    bar->setHoverItem(nullptr);
    style().ItemBackgroundColor = group(0x00FF00);
    style().ItemBackgroundColorSelected = group(0xFF0000);
    image = paint();
    EXPECT_TRUE(Near(At(image, 50, 15), q(0x00FF00)));
    EXPECT_TRUE(Near(At(image, 140, 15), q(0xFF0000)));
}

TEST_F(TabBarPaintTest, SelectedAndHoveredTabsLieOnTopOfTheirNeighbours) {
    addTabs({{"A", 100}, {"B", 100}, {"C", 100}});
    // Where A's right foot and B's left foot overlap, B (drawn later) would normally cover A.
    bar->setSelectedItem(named("A"));
    // A covers 0 to 100 and B starts at 90, so x 95 belongs to both, but only near the bottom,
    // where the sides flare out. Halfway along its lower curve, at y 21.5, A's edge is already
    // back at 92.5; row 29 is therefore the place to see which tab is on top.
    EXPECT_TRUE(Near(At(paint(), 95, 29), q(0x0D6EFD), 6));
    bar->setHoverItem(named("B"));
    EXPECT_TRUE(Near(At(paint(), 95, 29), q(hoverFill()), 6));

    // A tab that is not in the bar is shown nowhere, even when it still has its old picture.
    const TarveshTabBarItemPtr gone = named("C");
    bar->setHoverItem(nullptr);
    bar->Remove(gone);
    // Selecting the tab after its removal leaves the bar with a selected tab that is not in its
    // list. The next check makes sure that the tab still has a rectangle and a picture to draw;
    // without them the last check would prove nothing. x 230 is the middle of its old place.
    bar->setSelectedItem(gone);
    EXPECT_TRUE(gone->bounds && !gone->image.isNull());
    EXPECT_FALSE(Near(At(paint(), 230, 15), q(0x0D6EFD)));
}

TEST_F(TabBarPaintTest, CaptionIsReadableOnItsFill) {
    // Large bold letters have strokes thick enough to contain pixels of the pure caption colour.
    // Thin antialiased strokes might mix with the fill everywhere and never reach the limits of 30
    // and 225.
    style().TextSize = 20;
    style().TextBold = true;
    const auto item = std::make_shared<TarveshTabBarItem>(QStringLiteral("MMM"), QImage());
    bar->Add(item);
    const auto brightest = [](const QImage& picture) {
        int best = 0;
        for (int y = 3; y < picture.height() - 3; ++y)
            for (int x = 18; x < picture.width() - 18; ++x)
                best = std::max(best, qGray(picture.pixel(x, y)));
        return best;
    };
    // The scan leaves out 18 points at each side, where the tab's outline curves. Fully
    // transparent pixels there would read as grey 0 and make any picture look as if it had black
    // text.
    const auto darkest = [](const QImage& picture) {
        int best = 255;
        for (int y = 3; y < picture.height() - 3; ++y)
            for (int x = 18; x < picture.width() - 18; ++x)
                best = std::min(best, qGray(picture.pixel(x, y)));
        return best;
    };
    // Black on the light normal fill, white on the selected blue.
    EXPECT_LT(darkest(renderer().PaintItem(bar, item)), 30);
    bar->setSelectedItem(item);
    EXPECT_GT(brightest(renderer().PaintItem(bar, item)), 225);

    // The caption follows a style's fill; a caption colour of the style wins.
    bar->setSelectedItem(nullptr);
    style().ItemBackgroundColor = group(0x101010);
    EXPECT_GT(brightest(renderer().PaintItem(bar, item)), 225);
    style().ItemForegroundColor = group(0x000000);
    // The fill is grey 16 and the caption now black, so even the brightest pixel must stay under
    // 30. A caption still drawn in white would show up here.
    EXPECT_LT(brightest(renderer().PaintItem(bar, item)), 30);
}

TEST_F(TabBarPaintTest, TabOwnStyleDrawsItsBodyWhileTheCloseButtonKeepsTheBarStyle) {
    style().ItemCloseButtonBackgroundColor = group(0x00FF00);
    auto own = std::make_shared<TarveshTabBarStyle>();
    own->ItemBackgroundColor = group(0xFF0000);
    own->ItemCloseButtonBackgroundColor = group(0x0000FF);
    const auto item = tab("", 100, true);
    item->setStyle(own);
    // PaintItem also stores closeBounds on the tab. As the tab is painted directly and not through
    // the bar, the rectangle is in the picture's own coordinates and can be used to sample it.
    const QImage picture = renderer().PaintItem(bar, item);
    EXPECT_TRUE(Near(At(picture, 40, 15), q(0xFF0000)));
    ASSERT_TRUE(item->closeBounds);
    // Eight points in and one down is the middle of the square's top edge, outside the cross,
    // which keeps 4 points away from the sides.
    EXPECT_TRUE(Near(At(picture, item->closeBounds->left() + 8, item->closeBounds->top() + 1), q(0x00FF00)));
}

TEST_F(TabBarPaintTest, CloseButtonByState) {
    const struct {
        bool dark;
        bool hover;
        bool selected;
        QColor square;
        QColor cross;
    } cases[] = {
        {false, false, false, QColor(0, 0, 0, 0), q(0x495057)},
        {true, false, true, QColor(0, 0, 0, 0), q(0xDEE2E6)},
        {false, true, true, q(0xFFFFFF), q(0x0D6EFD)},
    };
    // A transparent square in the table means that no square is drawn, so the edge pixel must have
    // alpha 0. The last row is both hovered and selected and expects the hover look: a white
    // square with a blue cross.
    for (const auto& c : cases) {
        fake().DarkMode = c.dark;
        const QImage button = renderer().DrawCloseButton(bar, c.hover, c.selected);
        EXPECT_EQ(button.deviceIndependentSize(), QSizeF(16, 16));
        const QColor edge = At(button, 8, 1);
        if (c.square.alpha() == 0)
            EXPECT_EQ(edge.alpha(), 0);
        else
            EXPECT_TRUE(Near(edge, c.square));
        EXPECT_TRUE(crossAt(button, c.cross, c.square)) << c.hover << c.selected;
        // The cross keeps its 4-point inset.
        EXPECT_EQ(Count(button, QRect(0, 0, 16, 3), c.cross, 12), 0);
    }
    style().ItemCloseButtonBackgroundColorHover = group(0x00FF00);
    style().ItemCloseButtonForegroundColorHover = group(0xFF0000);
    const QImage hover = renderer().DrawCloseButton(bar, true, false);
    EXPECT_TRUE(Near(At(hover, 8, 1), q(0x00FF00)));
    EXPECT_TRUE(crossAt(hover, q(0xFF0000), q(0x00FF00)));
}

TEST_F(TabBarPaintTest, ArrowButtonsByStateAndAppearance) {
    bar->setOverflowType(TarveshTabBar::ArrowsSplit);
    const struct {
        bool dark;
        bool hover;
        bool pressed;
        QColor fill;
        QColor glyph;
    } cases[] = {
        {false, false, false, q(0xF8F9FA), q(0x000000)},
        {true, false, false, q(0x212529), q(0xFFFFFF)},
        {false, false, true, q(0x0D6EFD), q(0xFFFFFF)},
        {false, true, true, q(0x0D6EFD), q(0xFFFFFF)},
        {false, true, false, q(hoverFill()), q(TarveshColors::ComplementReadable(hoverFill()))},
    };
    // The fourth row sets hover and pressed together and expects the pressed colours, so pressed
    // outranks hover. Both buttons must give the same colours for the same state.
    for (const auto& c : cases) {
        fake().DarkMode = c.dark;
        for (const bool left : {true, false}) {
            const QImage button = left ? renderer().PaintOverflowLeft(bar, c.hover, c.pressed)
                                       : renderer().PaintOverflowRight(bar, c.hover, c.pressed);
            EXPECT_EQ(button.deviceIndependentSize(), QSizeF(20, 30));
            EXPECT_TRUE(Near(At(button, 3, 4), c.fill)) << c.dark << c.hover << c.pressed;
            // The 6 by 12 glyph sits at (7, 9); nothing of it lies outside.
            EXPECT_GT(marks(button, QRect(7, 9, 6, 12), c.fill), 8);
            // The strip covers x 2 to 5, between the border and the glyph's left edge at 7.
            // Starting at 2 keeps border pixels from being counted as marks.
            EXPECT_EQ(marks(button, QRect(2, 2, 4, 26), c.fill), 0);
            EXPECT_EQ(marks(button, QRect(14, 2, 4, 26), c.fill), 0);
            // marks only shows that something differs from the fill; this count shows that it has
            // the expected glyph colour. The wide tolerance of 100 accepts thin strokes that are
            // partly mixed with the fill.
            EXPECT_GT(Count(button, QRect(7, 9, 6, 12), c.glyph, 100), 8);
        }
    }
    // The chevrons point outwards: the left one's tip is at its left side.
    fake().DarkMode = false;
    const QImage left = renderer().PaintOverflowLeft(bar, false, false);
    const QImage right = renderer().PaintOverflowRight(bar, false, false);
    // Rows 14 and 15 are the middle of the 30-point button, where a chevron has only its tip. For
    // the left button that is columns 7 and 8, while columns 11 and 12 must be empty at this
    // height.
    EXPECT_GT(Count(left, QRect(7, 14, 2, 2), q(0), 60), 0);
    EXPECT_EQ(Count(left, QRect(11, 14, 2, 2), q(0), 60), 0);
    EXPECT_GT(Count(right, QRect(11, 14, 2, 2), q(0), 60), 0);
}

TEST_F(TabBarPaintTest, ArrowButtonStyleValues) {
    bar->setOverflowType(TarveshTabBar::ArrowsRight);
    style().OverflowBackgroundColorPressed = group(0xFF0000);
    QImage button = renderer().PaintOverflowLeft(bar, false, true);
    EXPECT_TRUE(Near(At(button, 3, 4), q(0xFF0000)));
    EXPECT_GT(Count(button, QRect(7, 9, 6, 12), q(0xFFFFFF), 100), 4); // readable on red
    // The border is still derived from the built-in pressed fill.
    style().OverflowBorderRadius = 0;
    // With square corners the pixel at (0, 0) is pure border, which makes it the place to read the
    // border colour.
    button = renderer().PaintOverflowLeft(bar, false, true);
    EXPECT_TRUE(Near(At(button, 0, 0), q(TarveshColors::Darken(Color(0x0D6EFD), 10))));
    style().OverflowBorderRadius = -1; // arcs of 4: the corner pixel is mostly fill
    EXPECT_FALSE(Near(At(renderer().PaintOverflowLeft(bar, false, true), 0, 0),
                      q(TarveshColors::Darken(Color(0x0D6EFD), 10))));
    style().OverflowBorderWidth = 0; // no border at all
    EXPECT_TRUE(Near(At(renderer().PaintOverflowLeft(bar, false, true), 0, 15), q(0xFF0000)));
}

TEST_F(TabBarPaintTest, OverflowPicturesByLayout) {
    QImage reference;
    for (const auto type :
         {TarveshTabBar::ArrowsRight, TarveshTabBar::ArrowsLeft, TarveshTabBar::ArrowsSplit}) {
        bar->setOverflowType(type);
        const QImage picture = renderer().PaintOverflowRight(bar, true, false);
        if (reference.isNull())
            reference = picture;
        // The first layout supplies the reference and is compared with itself; the two others must
        // then match it pixel for pixel.
        EXPECT_EQ(picture, reference) << type;
    }
    for (const int type : {4, -1}) {
        bar->setOverflowType(TarveshTabBar::OverflowTypes(type));
        EXPECT_TRUE(renderer().PaintOverflowLeft(bar, false, false).isNull());
        EXPECT_TRUE(renderer().PaintOverflowRight(bar, false, false).isNull());
    }

    // Fades darken the outer edge and clear towards the tabs, whatever the state.
    bar->setOverflowType(TarveshTabBar::Fade);
    for (const bool dark : {false, true}) {
        fake().DarkMode = dark;
        // The outer edge's expected alpha is 255 - 200 = 55 in light mode and 255 - 100 = 155 in
        // dark mode. The margin of 8 is needed because a pixel's centre lies half a point inside
        // the edge: 155 spread evenly over 20 points changes by about 4 in that distance.
        const int shade = 255 - (dark ? 100 : 200);
        const QImage left = renderer().PaintOverflowLeft(bar, false, false);
        const QImage right = renderer().PaintOverflowRight(bar, true, true);
        EXPECT_EQ(left.deviceIndependentSize(), QSizeF(20, 30));
        EXPECT_NEAR(At(left, 0, 15).alpha(), shade, 8);
        EXPECT_LE(At(left, 19, 15).alpha(), 8);
        EXPECT_NEAR(At(right, 19, 15).alpha(), shade, 8);
        EXPECT_LE(At(right, 0, 15).alpha(), 8);
        EXPECT_EQ(right, renderer().PaintOverflowRight(bar, false, false));
    }
}

TEST_F(TabBarPaintTest, DropMarkerIsADotOnALine) {
    QImage marker = renderer().PaintDropIndicator(bar);
    EXPECT_EQ(marker.deviceIndependentSize(), QSizeF(6, 30));
    EXPECT_TRUE(Near(At(marker, 3, 3), q(0x0DCAF0)));
    // At y 20 only the line is left: column 2 is painted and column 5 is clear, whereas the dot is
    // sampled at (3, 3).
    EXPECT_TRUE(Near(At(marker, 2, 20), q(0x0DCAF0), 6));
    EXPECT_EQ(At(marker, 5, 20).alpha(), 0);
    style().DropIndicatorColor = group(0xFF0000);
    marker = renderer().PaintDropIndicator(bar);
    EXPECT_TRUE(Near(At(marker, 3, 3), q(0xFF0000)));
}

TEST_F(TabBarPaintTest, GeometryOperations) {
    using Segment = TarveshTabBarRenderer::ShapeSegment;
    // Turning segments into strings makes a failed comparison print readable coordinates.
    const auto text = [](const Segment& s) {
        QString t = QStringLiteral("%1 (%2,%3)-(%4,%5)")
                        .arg(s.Curve ? "curve" : "line")
                        .arg(s.From.x())
                        .arg(s.From.y())
                        .arg(s.To.x())
                        .arg(s.To.y());
        if (s.Curve)
            t += QStringLiteral(" via (%1,%2)").arg(s.Control.x()).arg(s.Control.y());
        return t;
    };
    QStringList segments;
    for (const Segment& s : TarveshTabBarRenderer::getTabShape(100, 30))
        segments << text(s);
    // The outline is closed, each segment starting where the one before ended. It runs down to y
    // 35, so its bottom edge lies outside a picture 30 points high. The side positions come from
    // the width: 100 - 10 = 90 and 100 - 18 = 82.
    EXPECT_EQ(segments, QStringList({"line (0,30)-(0,35)", "line (0,35)-(100,35)", "line (100,35)-(100,30)",
                                     "curve (100,30)-(90,8) via (90,24)", "curve (90,8)-(82,0) via (90,0)",
                                     "line (82,0)-(18,0)", "curve (18,0)-(10,8) via (10,0)",
                                     "curve (10,8)-(0,30) via (10,24)"}));
    // Below 36 points the two 18-point sides cross, and nothing is clamped: the top edge at index
    // 5 runs from 30 - 18 = 12 forwards to 18 instead of backwards.
    EXPECT_EQ(text(TarveshTabBarRenderer::getTabShape(30, 30)[5]), QStringLiteral("line (12,0)-(18,0)"));

    const auto item = tab("A", 100);
    EXPECT_EQ(renderer().CalculateTabOffsets(QPointF(120, 0), bar, item, 0), QPointF(120, 0));
    EXPECT_EQ(renderer().CalculateTabOffsets(QPointF(120, 0), bar, item, 1), QPointF(110, 0));
    // Any index tried here other than 0 moves the tab 10 points back, even -1, and neither the bar
    // nor the tab needs to exist for it.
    EXPECT_EQ(renderer().CalculateTabOffsets(QPointF(120, 0), nullptr, nullptr, -1), QPointF(110, 0));
    EXPECT_EQ(renderer().CalculateDropIndicatorOffsets(QPointF(100, 0), bar), QPointF(105, 0));
    const auto shadow = renderer().ItemShadowBrush();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->ShadowColor, Color::RGB(0, 0, 0, 150));
    EXPECT_EQ(shadow->Blur, 3.0);
}

TEST_F(TabBarPaintTest, ReplacedPainterChangesOnlyItsPiece) {
    // Overrides one paint step and inherits the rest, so the tab must still appear in its normal
    // fill on top of the green.
    class GreenBackground : public TarveshTabBarRenderer {
    public:
        void PaintBackground(TarveshTabBar*, QPainter& g) override {
            g.fillRect(QRectF(QPointF(0, 0), GraphicsSize(g)), Qt::green);
        }
    };
    bar->setRenderer(std::make_shared<GreenBackground>());
    addTabs({{"A", 100}});
    const QImage image = paint();
    EXPECT_TRUE(Near(At(image, 300, 15), QColor(Qt::green)));
    EXPECT_TRUE(Near(At(image, 50, 15), q(0xF8F9FA)));
}

TEST_F(TabBarPaintTest, MissingStyleIsReportedToTheCaller) {
    renderer().Style = nullptr;
    EXPECT_THROW(renderer().PaintDropIndicator(bar), NilObjectException);
    EXPECT_THROW(renderer().DrawCloseButton(bar, false, false), NilObjectException);
    EXPECT_THROW(renderer().PaintDropIndicator(nullptr), NilObjectException);
    // A fade strip reads no style.
    EXPECT_FALSE(renderer().PaintOverflowLeft(bar, false, false).isNull());
}
