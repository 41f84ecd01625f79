/*
 * Renders shapes with different fills, strokes, gradients, dashes and joins, and probes single
 * pixels to see which paint reached them. The shapes sit on whole coordinates with known line
 * widths, so each painted band can be worked out by hand: a stroke extends half its width to
 * either side of the outline. Most probes come in pairs, one inside a band and one outside, so
 * that paint that is missing and paint that spreads too far are both caught.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

TEST(PaintTest, FillOpacityMakesTheFillTransparentOrTurnsItOff) {
    const QImage image = renderBody("<rect width='10' height='10' fill='#ff0000' fill-opacity='0.5'/>"
                                    "<rect x='20' width='10' height='10' fill-opacity='0'/>"
                                    "<rect y='20' width='10' height='10' fill='none'/>");
    const QColor half = image.pixelColor(5, 5);
    // Half of 255 is 127.5, so either neighbouring value is accepted. The red stays at 255 because
    // pixelColor returns the colour without the opacity multiplied in.
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_EQ(half.red(), 255);
    EXPECT_TRUE(isTransparent(image, 25, 5));
    EXPECT_TRUE(isTransparent(image, 5, 25));
}

TEST(PaintTest, StrokeLiesOnTheOutlineOverTheFill) {
    const QImage image =
        renderBody("<rect x='10' y='10' width='20' height='20' fill='#0000ff' stroke='#ff0000' "
                   "stroke-width='4'/>");
    // The left edge at x = 10 carries a band from 8 to 12. This pixel lies inside the filled area
    // as well, so red here means that the stroke is painted after the fill.
    EXPECT_TRUE(hasColour(image, 10, 20, Qt::red));
    EXPECT_TRUE(hasColour(image, 8, 20, Qt::red));
    // The bottom edge at y = 30 is covered from 28 to 32.
    EXPECT_TRUE(hasColour(image, 20, 29, Qt::red));
    EXPECT_TRUE(hasColour(image, 20, 20, Qt::blue));
    EXPECT_TRUE(isTransparent(image, 6, 20));
}

TEST(PaintTest, StrokeWidthFollowsTheScaleAndSurvivesRotation) {
    // Width 2 scaled by 3: 6 pixels, 3 on each side of the edge at x = 15.
    const QImage scaled = renderBody("<g transform='scale(3)'><rect x='5' y='5' width='5' height='5' "
                                     "fill='none' stroke='#ff0000' stroke-width='2'/></g>");
    // The band runs from x = 12 to 18, so 13 and 17 lie near its two borders, while (22, 22) is in
    // the unfilled middle.
    EXPECT_TRUE(hasColour(scaled, 13, 22, Qt::red));
    EXPECT_TRUE(hasColour(scaled, 17, 22, Qt::red));
    EXPECT_TRUE(isTransparent(scaled, 22, 22));
    // A quarter turn keeps the outline (the rectangle turns onto x 20..30, y 10..20).
    const QImage turned = renderBody("<g transform='rotate(90)'><rect x='10' y='-30' width='10' height='10' "
                                     "fill='none' stroke='#ff0000' stroke-width='2'/></g>");
    // The left edge now lies at x = 20 with a band from 19 to 21; (25, 15) is the empty centre.
    EXPECT_TRUE(hasColour(turned, 20, 15, Qt::red));
    EXPECT_TRUE(isTransparent(turned, 25, 15));
}

TEST(PaintTest, LinearGradientRunsAcrossTheShapesBox) {
    // The gradient's direction comes in through the two placeholders. Both are replaced in a
    // single pass, so the percent sign in an inserted "100%" is not taken for another placeholder.
    const QString gradient = "<defs><linearGradient id='g' x1='%1' y1='0%' x2='%2' y2='0%'>"
                             "<stop offset='0%' style='stop-color:#ff0000'/>"
                             "<stop offset='1' style='stop-color:#0000ff'/></linearGradient></defs>"
                             "<rect x='5' y='5' width='30' height='10' fill='url(#g)'/>";
    // Percentages and plain fractions must mean the same; the two stops mix the notations as well.
    for (const auto& [x1, x2] : {std::pair{"0%", "100%"}, std::pair{"0", "1"}}) {
        const QImage image = renderBody(gradient.arg(x1, x2));
        // The box covers x 5 to 34, so these are its first and last columns. Were the gradient
        // stretched over the whole picture, neither would be close to a pure colour.
        const QColor left = image.pixelColor(5, 10);
        const QColor right = image.pixelColor(34, 10);
        EXPECT_GT(left.red(), 230) << x1;
        EXPECT_LT(left.blue(), 25) << x1;
        EXPECT_GT(right.blue(), 230) << x1;
        EXPECT_LT(right.red(), 25) << x1;
        const QColor middle = image.pixelColor(20, 10);
        // Near the middle one column changes a channel by about 255 / 30 = 8.5, so the tolerance
        // covers roughly two columns.
        EXPECT_NEAR(middle.red(), 128, 20) << x1;
        EXPECT_NEAR(middle.blue(), 128, 20) << x1;
    }
}

TEST(PaintTest, PaintReferencesThatAreNoGradientFillBlack) {
    const QImage image =
        renderBody("<defs><radialGradient id='r'><stop offset='0' style='stop-color:#ff0000'/>"
                   "</radialGradient></defs>"
                   "<rect width='10' height='10' fill='url(#r)'/>"
                   "<rect x='20' width='10' height='10' fill='url(#missing)' fill-opacity='0'/>");
    // The radial gradient has a red stop, so black shows that its stops are not used.
    EXPECT_TRUE(isBlack(image, 5, 5));
    // An unknown reference is colour text, and fill-opacity does not apply to it.
    EXPECT_TRUE(isBlack(image, 25, 5));
}

TEST(PaintTest, DashesCapsAndLines) {
    // The four lines lie on separate rows and do not touch. The first has two blanks in its dash
    // list, which must not count as an extra entry.
    const QImage image = renderBody(
        "<line x1='0' y1='5' x2='40' y2='5' stroke='#ff0000' stroke-width='2' stroke-dasharray='10  10'/>"
        "<line x1='10' y1='15' x2='30' y2='15' stroke='#ff0000' stroke-width='6' stroke-linecap='square'/>"
        "<line x1='10' y1='25' x2='30' y2='25' stroke='#ff0000' stroke-width='6' fill='#0000ff'/>"
        "<line x1='10' y1='35' x2='30' y2='35' stroke='#ff0000' stroke-width='2' stroke-dasharray='5'/>");
    // Dashes start at the line's beginning: x 0 to 10 is painted, 10 to 20 is a gap, and 20 to 30
    // is painted again.
    EXPECT_TRUE(hasColour(image, 5, 5, Qt::red));
    EXPECT_TRUE(isTransparent(image, 15, 5));
    EXPECT_TRUE(hasColour(image, 25, 5, Qt::red));
    // A square cap reaches half the width past the end; the default butt cap stops at it.
    EXPECT_TRUE(hasColour(image, 8, 15, Qt::red));
    // The third line has the same width and start as the second but no cap attribute, so the pixel
    // that the square cap reaches stays empty.
    EXPECT_TRUE(isTransparent(image, 8, 25));
    // The line also has a blue fill, which must not show, since a line encloses no area.
    EXPECT_TRUE(hasColour(image, 20, 25, Qt::red));
    // An odd dash list repeats: 5 on, 5 off.
    EXPECT_TRUE(hasColour(image, 12, 35, Qt::red));
    // Counted from the start at x = 10, the first dash ends at 15 and the gap lasts until 20.
    EXPECT_TRUE(isTransparent(image, 17, 35));
}

TEST(PaintTest, NoStrokeWithoutAStrokeColourOrWidth) {
    // The two rectangles each lack one condition for a stroke: the first a colour, the second a
    // width. A width of 0 needs its own check because a QPen of width 0 still draws a line one
    // pixel wide.
    const QImage image = renderBody("<rect x='10' y='10' width='10' height='10' fill='none' stroke='none' "
                                    "stroke-width='4'/>"
                                    "<rect x='25' y='10' width='10' height='10' fill='none' stroke='#ff0000' "
                                    "stroke-width='0'/>");
    EXPECT_EQ(paintedPixels(image), 0);
}

// Without stroke-linejoin an outline's corners are mitred, as the framework joins them, not
// bevelled as the painter would by default.
TEST(PaintTest, CornersJoinAsMitresUnlessTheStyleSaysOtherwise) {
    // A null join leaves the attribute out, which is a different case from a value that is not
    // recognised; both must give a mitre.
    const struct {
        const char* join;
        bool cornerPainted;
    } cases[] = {{nullptr, true}, {"miter", true}, {"bevel", false}, {"round", false}, {"unknown", true}};
    for (const auto& c : cases) {
        // The null pointer is tested before the text is built, and the empty string then simply
        // adds nothing to the element.
        const QString join =
            c.join ? QStringLiteral(" stroke-linejoin='%1'").arg(QLatin1String(c.join)) : QString();
        const QImage image = renderBody(
            QStringLiteral(
                "<path d='M 5 30 L 30 30 L 30 5' fill='none' stroke='#000000' stroke-width='10'%1/>")
                .arg(join));
        // The outer corner of the turn at (30, 30) lies at (35, 35); only a mitre reaches it.
        EXPECT_EQ(hasColour(image, 34, 34, Qt::black), c.cornerPainted) << (c.join ? c.join : "(absent)");
        // Even the mitre ends at (35, 35), so this pixel stays empty for every join.
        EXPECT_TRUE(isTransparent(image, 37, 37));
        // This pixel lies within the corner whatever the join, so a failure above comes from the
        // corner's shape and not from a missing stroke.
        EXPECT_TRUE(isBlack(image, 31, 31));
    }
}
