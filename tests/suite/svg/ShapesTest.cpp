/*
 * Draws small SVG bodies into 40 by 40 pictures and checks what the shapes painted, pixel by
 * pixel. Each test probes points just inside and just outside an edge, so a wrong radius, corner
 * or transform shows as a wrong pixel. Shapes that must leave nothing are placed in an area of
 * their own, which is cut out and counted. The tests share no state.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

TEST(ShapesTest, CirclesAndEllipses) {
    const QImage image = renderBody("<circle cx='10' cy='10' r='8'/>"
                                    "<ellipse cx='30' cy='10' rx='8' ry='4'/>"
                                    "<circle cx='10' cy='30' r='0'/><ellipse cx='30' cy='30' rx='8'/>");
    EXPECT_TRUE(isBlack(image, 10, 10));
    EXPECT_TRUE(isBlack(image, 16, 10));
    // Inside the circle's box of 2 to 18 but about 9 from the centre, past the radius of 8: a
    // square would fail here.
    EXPECT_TRUE(isTransparent(image, 3, 3));
    EXPECT_TRUE(isBlack(image, 36, 10));
    // With ry 4 the ellipse covers y 6 to 14, while rx 8 carries it to x 38, so mixed-up radii
    // fail on one of these.
    EXPECT_TRUE(isTransparent(image, 30, 15));
    EXPECT_TRUE(isTransparent(image, 30, 4));
    EXPECT_EQ(paintedPixels(image.copy(0, 20, 40, 20)), 0);
}

TEST(ShapesTest, CircleRadiusComesFromTheGroupWhenItHasNone) {
    const QImage image = renderBody("<g r='5'><circle cx='10' cy='10'/><circle cx='30' cy='10' r='2'/></g>");
    EXPECT_TRUE(isBlack(image, 13, 10));
    // The circle's own r of 2 ends at x 32; the group's 5 would reach 35 and paint this pixel.
    EXPECT_TRUE(isTransparent(image, 33, 10));
    EXPECT_TRUE(isBlack(image, 30, 10));
}

TEST(ShapesTest, RectanglesPlainAndRounded) {
    const QImage image = renderBody("<rect x='2' y='2' width='16' height='16'/>"
                                    "<rect x='22' y='2' width='16' height='16' rx='6'/>"
                                    "<rect x='2' y='22' width='16' height='16' ry='6'/>"
                                    "<rect x='22' y='22' width='0' height='16'/>");
    EXPECT_TRUE(isBlack(image, 2, 2));
    // One radius alone rounds the corner both ways: the corner pixel is cut off, while the middle
    // of the top edge stays.
    EXPECT_TRUE(isTransparent(image, 22, 2));
    EXPECT_TRUE(isBlack(image, 30, 2));
    EXPECT_TRUE(isBlack(image, 30, 10));
    EXPECT_TRUE(isTransparent(image, 2, 22));
    EXPECT_TRUE(isBlack(image, 10, 30));
    EXPECT_EQ(paintedPixels(image.copy(20, 20, 20, 20)), 0);
}

TEST(ShapesTest, RectangleTakesTheRootSize) {
    const QImage image = renderSvg("<svg width='24' height='24'><rect/></svg>");
    EXPECT_TRUE(isBlack(image, 23, 23));
    EXPECT_TRUE(isTransparent(image, 25, 10));
}

TEST(ShapesTest, LinesAreStrokedAndNeverFilled) {
    const QImage image = renderBody("<line x1='5' y1='20' x2='35' y2='20' stroke='#0000ff' stroke-width='4'/>"
                                    "<line x1='5' y1='5' x2='35' y2='30' fill='#000000'/>");
    EXPECT_TRUE(hasColour(image, 20, 20, Qt::blue));
    // A width of 4 centred on y 20 covers 18 to 22.
    EXPECT_TRUE(hasColour(image, 20, 18, Qt::blue));
    EXPECT_TRUE(isTransparent(image, 20, 15));
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 40, 17)), 0);
}

TEST(ShapesTest, PolygonsClosePolylinesStayOpenBothFill) {
    const QString stroke = "fill='#0000ff' stroke='#ff0000' stroke-width='2'";
    const QImage image = renderBody("<polygon points='2,2 18,2 18,18' " + stroke +
                                    "/><polyline points=' 22,2 38,2 38,18' " + stroke + "/>");
    // The closing edge from (18, 18) to (2, 2) is outlined for the polygon only.
    EXPECT_TRUE(hasColour(image, 10, 10, Qt::red));
    EXPECT_TRUE(hasColour(image, 14, 8, Qt::blue));
    EXPECT_TRUE(hasColour(image, 34, 8, Qt::blue));
    // (30, 10) is the middle of the edge that would close the polyline from (38, 18) to (22, 2).
    EXPECT_FALSE(hasColour(image, 30, 10, Qt::red));
}

TEST(ShapesTest, PointListsKeepOnlyCommaPairs) {
    struct Case {
        const char* element;
        const char* points;
        bool paints;
    };
    const Case cases[] = {
        {"polygon", "10,10  30,10 30,30", true},        {"polygon", "10 10 30 10 30 30", false},
        {"polygon", "10,10,5 30,10 30,30 10,30", true}, {"polyline", "10,10", false},
        {"polyline", "10,10 30,10 30,30 40", true},     {"polygon", "", false},
    };
    for (const Case& c : cases) {
        const QImage image = renderBody(QString("<%1 points='%2'/>").arg(c.element, c.points));
        EXPECT_EQ(paintedPixels(image) > 0, c.paints) << c.element << " " << c.points;
    }
    // The three-value entry is passed over: the triangle runs (30,10) (30,30) only, a line.
    const QImage skipped = renderBody("<polygon points='10,10,5 30,10 30,30 10,30'/>");
    EXPECT_TRUE(isBlack(skipped, 25, 25));
    // Without (10, 10) the slanted edge is x + y = 40, so 15 + 12 falls outside; the full square
    // would cover it.
    EXPECT_TRUE(isTransparent(skipped, 15, 12));
}

TEST(ShapesTest, PointsFollowOwnTransformThenTheParents) {
    // (5, 5) moved by (5, 0) then scaled by 2: (20, 10).
    const QImage image = renderBody("<g transform='scale(2)'><polygon transform='translate(5,0)' "
                                    "points='5,5 15,5 15,15 5,15'/></g>");
    // The left edge is at (5 + 5) * 2 = 20. The other order would put it at 5 * 2 + 5 = 15 and
    // paint x 18.
    EXPECT_TRUE(isBlack(image, 21, 11));
    EXPECT_TRUE(isTransparent(image, 18, 11));
}
