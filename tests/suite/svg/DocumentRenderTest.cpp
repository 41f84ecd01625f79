/*
 * Draws small SVG documents and reads single pixels back to see which shapes were painted, where
 * and in what colour. Most tests go through the shared render helpers; those that need the
 * exception or a destination rectangle call DrawSVG with their own painter. Probes mostly sit a
 * pixel or more away from a shape's edge, so smoothing there does not decide the result. Where
 * stray paint matters, the painted pixels are counted instead.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

using namespace TarveshSVGPelmore;

TEST(DocumentRenderTest, ShapeWithoutPaintIsFilledBlackAndNothingElseIsTouched) {
    const QImage image = renderBody("<rect x='10' y='10' width='20' height='20'/>");
    EXPECT_TRUE(isBlack(image, 11, 11));
    EXPECT_TRUE(isBlack(image, 20, 20));
    EXPECT_TRUE(isBlack(image, 28, 28));
    EXPECT_TRUE(isTransparent(image, 8, 20));
    EXPECT_TRUE(isTransparent(image, 31, 20));
    EXPECT_TRUE(isTransparent(image, 20, 5));
}

TEST(DocumentRenderTest, RootSizeGivesTheOffscreenPictureSize) {
    // A shape far larger than the target shows how much of the target the picture covers.
    const QString big = "<rect width='1000' height='1000'/></svg>";
    // 50% of the 200 wide target is 100, so column 99 is painted and 101 is not; row 25 lies below
    // the height of 20.
    const QImage half = renderSvg("<svg width='50%' height='20'>" + big, 200, 40);
    EXPECT_TRUE(isBlack(half, 99, 10));
    EXPECT_TRUE(isTransparent(half, 101, 10));
    EXPECT_TRUE(isTransparent(half, 50, 25));

    // 24.9 is cut to 24, which makes column 23 the last one painted. Rounding to 25 would paint
    // column 24 as well.
    const QImage truncated = renderSvg("<svg width='24.9' height='10'>" + big);
    EXPECT_TRUE(isBlack(truncated, 23, 5));
    EXPECT_TRUE(isTransparent(truncated, 24, 5));

    // A number with a unit, and 0, count as absent: the target's size.
    for (const char* width : {"24px", "0", ""}) {
        // Column 38 lies beyond 24, so it is black only if "24px" is not read as 24.
        const QImage whole = renderSvg(QString("<svg width='%1' height='10'>").arg(width) + big);
        EXPECT_TRUE(isBlack(whole, 38, 5)) << width;
    }
}

TEST(DocumentRenderTest, ElementNamesIgnoreCaseAndUnknownElementsHideTheirChildren) {
    // Each square has its own quarter of the image, so one probe per quarter tells whether that
    // parent let its child draw. SVG viewers normally show the content of a and switch; here it
    // stays hidden.
    const QImage image = renderSvg("<SVG><G><Rect x='0' y='0' width='10' height='10'/></G>"
                                   "<a><rect x='20' y='0' width='10' height='10'/></a>"
                                   "<switch><rect x='0' y='20' width='10' height='10'/></switch>"
                                   "<symbol><rect x='20' y='20' width='10' height='10'/></symbol></SVG>");
    EXPECT_TRUE(isBlack(image, 5, 5));
    EXPECT_TRUE(isTransparent(image, 25, 5));
    EXPECT_TRUE(isTransparent(image, 5, 25));
    EXPECT_TRUE(isTransparent(image, 25, 25));
}

TEST(DocumentRenderTest, StyleRulesApplyFromWhereTheyAreMet) {
    // The two rects differ only in their place around the style element. The first is drawn while
    // no rule exists and stays black, so collecting all the rules before drawing would change this
    // result.
    const QImage image = renderBody("<rect class='r' x='0' y='0' width='10' height='10'/>"
                                    "<style>.r { fill: #ff0000 }</style>"
                                    "<rect class='r' x='20' y='0' width='10' height='10'/>");
    EXPECT_TRUE(isBlack(image, 5, 5));
    EXPECT_TRUE(hasColour(image, 25, 5, Qt::red));
}

TEST(DocumentRenderTest, EveryKeyIsInheritedFromEnclosingElements) {
    // In standard SVG x is not inherited. Here the rect takes x = 5 from the group along with the
    // fill, and so spans columns 5 to 15.
    const QImage image = renderBody("<g fill='#ff0000' x='5'><rect y='0' width='10' height='10'/></g>");
    EXPECT_TRUE(isTransparent(image, 3, 5));
    EXPECT_TRUE(hasColour(image, 6, 5, Qt::red));
    EXPECT_TRUE(hasColour(image, 14, 5, Qt::red));
    EXPECT_TRUE(isTransparent(image, 16, 5));
}

TEST(DocumentRenderTest, OwnTransformActsFirstThenTheParents) {
    // (1, 1) to (3, 3) scaled by 2 is (2, 2) to (6, 6), then moved 10 right: (12, 2) to (16, 6).
    const QImage image = renderBody("<g transform='translate(10,0)'><g transform='scale(2)'>"
                                    "<rect x='1' y='1' width='2' height='2'/></g></g>");
    // In the opposite order the rect would move to (11, 1) first and then scale to (22, 2) to (26,
    // 6), leaving this pixel empty.
    EXPECT_TRUE(isBlack(image, 14, 4));
    EXPECT_TRUE(isTransparent(image, 11, 4));
    EXPECT_TRUE(isTransparent(image, 17, 4));
    EXPECT_TRUE(isTransparent(image, 4, 4));
}

TEST(DocumentRenderTest, UseDrawsItsTargetWithoutItsOwnTransform) {
    const QImage image = renderBody("<defs><rect id='r' x='0' y='0' width='10' height='10'/>"
                                    "<symbol id='s'><rect width='40' height='40'/></symbol></defs>"
                                    "<use xlink:href='#r' transform='translate(20,20)'/>"
                                    "<use xlink:href='#s'/>");
    EXPECT_TRUE(isBlack(image, 5, 5));
    EXPECT_TRUE(isTransparent(image, 25, 25));
    // Nothing inside defs is drawn by itself.
    EXPECT_EQ(paintedPixels(image), 100);
}

TEST(DocumentRenderTest, UseWithoutKnownTargetFailsAndDrawsNothing) {
    // The first case names an id that exists, but through a plain href, which does not count as a
    // reference; the second names an id that no element has.
    for (const char* use : {"<use href='#r'/>", "<use xlink:href='#nothing'/>"}) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter g(&image);
        try {
            DrawSVG(g, QString("<svg xmlns:xlink='x'><rect id='r' width='10' height='10'/>%1</svg>").arg(use),
                    0, 0, 40, 40, 0, 0, 40, 40);
            // Unlike FAIL, this does not leave the test, so the painter is still ended and the
            // next case still runs.
            ADD_FAILURE() << use;
        } catch (const SVGException& e) {
            EXPECT_EQ(e.ErrorNumber(), 3);
            EXPECT_TRUE(e.Message().startsWith("Node not found: "));
        }
        g.end();
        // The rect stands before the failing use and outside defs, yet leaves no trace: a document
        // that fails partway must not reach the target half drawn.
        EXPECT_EQ(paintedPixels(image), 0) << use;
    }
}

TEST(DocumentRenderTest, UseThatReachesItselfDrawsTheRestOnce) {
    // One loop runs through a group that contains its own use, the other is a use naming itself.
    // Both must be cut without an exception, or the rect's 100 pixels would not arrive.
    const QImage image = renderBody("<g id='a'><rect width='10' height='10'/><use xlink:href='#a'/></g>"
                                    "<use id='b' xlink:href='#b'/>");
    EXPECT_EQ(paintedPixels(image), 100);
}

TEST(DocumentRenderTest, FirstElementWithAnIdIsTheOneReferenced) {
    // Both rects cover the same area, so only the colour tells which one was taken.
    const QImage image = renderBody("<defs><rect id='r' width='10' height='10' fill='#ff0000'/>"
                                    "<rect id='r' width='10' height='10' fill='#0000ff'/></defs>"
                                    "<use xlink:href='#r'/>");
    EXPECT_TRUE(hasColour(image, 5, 5, Qt::red));
}

TEST(DocumentRenderTest, DocumentWithoutSvgRootDrawsNothing) {
    EXPECT_EQ(paintedPixels(renderSvg("<html><rect width='10' height='10'/></html>")), 0);
}

TEST(DocumentRenderTest, DestinationRectangleScalesThePicture) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter g(&image);
    // The first four numbers are the destination, the last four the source. A 10 x 10 source in a
    // 20 x 20 destination is doubled, and from (10, 10) it covers up to (30, 30).
    DrawSVG(g, "<svg width='10' height='10'><rect width='10' height='10'/></svg>", 10, 10, 20, 20, 0, 0, 10,
            10);
    g.end();
    EXPECT_TRUE(isTransparent(image, 8, 8));
    EXPECT_TRUE(isBlack(image, 11, 11));
    EXPECT_TRUE(isBlack(image, 28, 28));
    EXPECT_TRUE(isTransparent(image, 31, 31));
}
