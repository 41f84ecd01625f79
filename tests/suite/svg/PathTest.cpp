#include "RenderSupport.h"

#include <gtest/gtest.h>

using namespace TarveshSVGPelmore;

namespace {

QImage renderPath(const QString& data, const QString& extra = {}) {
    return renderBody(QString("<path d='%1' %2/>").arg(data, extra));
}

// Renders the data and returns the error it raised (type and message), or "" when none.
QString pathError(const QString& data) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter g(&image);
    try {
        DrawSVG(g, QString("<svg><rect width='10' height='10'/><path d='%1'/></svg>").arg(data), 0, 0, 40, 40,
                0, 0, 40, 40);
    } catch (const RuntimeException& e) {
        g.end();
        // A failing element leaves the whole document undrawn.
        EXPECT_EQ(paintedPixels(image), 0) << data.toStdString();
        return e.Type() + ": " + e.Message();
    }
    return {};
}

} // namespace

TEST(PathTest, EveryWayOfWritingTheSameSquareFillsIt) {
    const char* forms[] = {
        "M10 10 L30 10 L30 30 L10 30 Z",
        "M10,10L30,10,30,30,10,30z",
        "M10 10 30 10 30 30 10 30 z",
        "m10 10 20 0 0 20 -20 0 z",
        "M10 10 l20 0 l0 20 l-20 0 z",
        "M10 10 H30 V30 H10 Z",
        "m10 10 h20 v20 h-20 z",
        "M1e1 1E1 L3e1 10 L30 30 L10 30 Z",
        "  M 10 , 10 L 30 10&#10;L 30 30 L 10 30&#9;Z  ",
        "M10 10 L30 10 X L30 30 L10 30",
    };
    for (const char* data : forms) {
        const QImage image = renderPath(data);
        EXPECT_TRUE(isBlack(image, 11, 11)) << data;
        EXPECT_TRUE(isBlack(image, 28, 28)) << data;
        EXPECT_TRUE(isTransparent(image, 8, 20)) << data;
        EXPECT_TRUE(isTransparent(image, 32, 20)) << data;
        EXPECT_TRUE(isTransparent(image, 20, 32)) << data;
    }
}

TEST(PathTest, NumbersSplitAtSignsAndSecondPoints) {
    // M 10 -0 L 30.5 .5 ...: a "-" and a second "." begin new numbers.
    const QImage image = renderPath("M10-0L30.5.5L30.5 30L10 30z", "transform='translate(0,10)'");
    EXPECT_TRUE(isBlack(image, 11, 11));
    EXPECT_TRUE(isBlack(image, 29, 38));
    EXPECT_TRUE(isTransparent(image, 20, 8));
}

TEST(PathTest, CurvesAndTheirSmoothAndRelativeForms) {
    struct Case {
        const char* data;
        QPoint inside[2];
        QPoint outside[2];
    };
    // Two humps on the line y = 20: the first above it, the smooth second one mirrored below.
    const Case cases[] = {
        {"M0 20 Q10 0 20 20 T40 20 Z", {{10, 13}, {30, 27}}, {{10, 27}, {30, 13}}},
        {"M0 20 q10 -20 20 0 t20 0 z", {{10, 13}, {30, 27}}, {{10, 27}, {30, 13}}},
        {"M0 20 C0 0 20 0 20 20 S40 40 40 20 Z", {{10, 8}, {30, 32}}, {{10, 27}, {30, 13}}},
        {"M0 20 c0 -20 20 -20 20 0 s20 20 20 0 z", {{10, 8}, {30, 32}}, {{10, 27}, {30, 13}}},
        // After a line there is nothing to reflect: the second hump has its start as control point.
        {"M0 20 L20 20 T40 0 L40 20 Z", {{35, 15}, {38, 18}}, {{25, 5}, {10, 15}}},
    };
    for (const Case& c : cases) {
        const QImage image = renderPath(c.data);
        for (const QPoint& p : c.inside)
            EXPECT_TRUE(isBlack(image, p.x(), p.y())) << c.data << " " << p.x() << "," << p.y();
        for (const QPoint& p : c.outside)
            EXPECT_TRUE(isTransparent(image, p.x(), p.y())) << c.data << " " << p.x() << "," << p.y();
    }
}

TEST(PathTest, ArcsFollowTheirFlags) {
    struct Case {
        const char* data;
        QPoint inside;
        QPoint outside;
    };
    const Case cases[] = {
        // A half circle from (10, 20) to (30, 20): sweep 1 runs above the chord, sweep 0 below.
        {"M10 20 A10 10 0 0 1 30 20 Z", {20, 13}, {20, 27}},
        {"M10 20 A10 10 0 0 0 30 20 Z", {20, 27}, {20, 13}},
        {"M10 20 a10 10 0 0 1 20 0 z", {20, 13}, {20, 27}},
        // Radii too small to reach are enlarged to the half circle.
        {"M10 20 A1 1 0 0 1 30 20 Z", {20, 13}, {20, 27}},
        // From (20, 10) to (30, 20): the small arc about (20, 20), the large one about (30, 10).
        {"M20 10 A10 10 0 0 1 30 20 Z", {25, 14}, {30, 3}},
        {"M20 10 A10 10 0 1 1 30 20 Z", {30, 3}, {22, 18}},
        // Two arcs after one command letter; the second relative to the end of the first.
        {"M0 20 a5 5 0 0 1 10 0 10 10 0 0 1 20 0 z", {20, 14}, {5, 24}},
        // A zero radius is a straight line to the end point.
        {"M10 10 A0 0 0 0 1 30 30 L10 30 Z", {12, 25}, {25, 12}},
    };
    for (const Case& c : cases) {
        const QImage image = renderPath(c.data);
        EXPECT_TRUE(isBlack(image, c.inside.x(), c.inside.y())) << c.data;
        EXPECT_TRUE(isTransparent(image, c.outside.x(), c.outside.y())) << c.data;
    }
}

TEST(PathTest, EveryClosedSubpathIsOutlinedWhole) {
    const QImage image =
        renderPath("M5 5 h10 v10 h-10 Z M25 5 h10 v10 h-10", "fill='none' stroke='#ff0000' stroke-width='2'");
    EXPECT_TRUE(hasColour(image, 5, 10, Qt::red));
    EXPECT_TRUE(isTransparent(image, 25, 10));
    EXPECT_TRUE(hasColour(image, 35, 10, Qt::red));
}

TEST(PathTest, UsePositionSeedsTheCurrentPointOnly) {
    const QString body = "<defs><path id='r' d='m1 1 h10 v10 h-10 z'/><path id='a' d='M1 1 h10 v10 h-10 z'/>"
                         "</defs><use xlink:href='#r' x='20' y='20'/><use xlink:href='#a' x='20' y='20'/>";
    const QImage image = renderBody(body);
    EXPECT_TRUE(isBlack(image, 25, 25));
    EXPECT_TRUE(isBlack(image, 5, 5));
    EXPECT_TRUE(isTransparent(image, 15, 15));
}

TEST(PathTest, MisplacedNumbersAndShortDataFailTheWholeDocument) {
    EXPECT_EQ(pathError("M 1 2 3 4 5"), "SVGException: Expected path command: 5");
    EXPECT_EQ(pathError("M 0 0 X 10 10"), "SVGException: Expected path command: 10");
    EXPECT_EQ(pathError("M 0 0 m 1 2 3"), "SVGException: Expected path command: 3");
    EXPECT_EQ(pathError("M0 0&#10;1 1"), "SVGException: Expected path command: 1");
    EXPECT_EQ(pathError("M 1 2 -1.5e1 4 -1.5"), "SVGException: Expected path command: -1.5");
    for (const char* data : {"M", "M 0 0 L 1 2 3", "M0 0 A 1 1 0 0 1 5", "M0 0 C 1 1 2 2"})
        EXPECT_TRUE(pathError(data).startsWith("OutOfBoundsException")) << data;
    EXPECT_EQ(pathError(""), "");
}

TEST(PathTest, AxisLinesTurnWithTheMatrix) {
    // Under a quarter turn "H" runs down the picture: the segment is horizontal in user units only.
    const QImage image =
        renderPath("M20 -20 H30", "transform='rotate(90)' fill='none' stroke='#ff0000' stroke-width='2'");
    EXPECT_TRUE(hasColour(image, 19, 25, Qt::red));
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 40, 19)), 0);
    EXPECT_EQ(paintedPixels(image.copy(0, 32, 40, 8)), 0);
}
