/*
 * Builds SVG text whose cost grows with a number, then checks on which side of the limits it
 * falls. The helpers return text only; the tests hand it to the drawing calls and look for either
 * a null image or a picture of the expected size. Costly and affordable texts come from the same
 * helpers, so a refusal is due to the amount asked for and not to the kind of markup.
 */
#include "suite/svg/TarveshSVG.h"
#include "suite/svg/TarveshSVGPelmore.h"

#include <gtest/gtest.h>

namespace {

// Use elements that each draw the level below twice, levels deep: 2^levels elements in all.
QString fanOut(int levels, const QString& viewBox = QStringLiteral("0 0 10 10")) {
    QString defs = QStringLiteral("<rect id='l0' width='1' height='1'/>");
    // Each level adds one short group, so the text grows linearly while the drawing doubles. With
    // levels = 2, l2 uses l1 twice and l1 uses l0 twice, giving 4 rects; 10 levels give 1,024 and
    // 26 give 67,108,864.
    for (int i = 1; i <= levels; ++i)
        defs += QStringLiteral("<g id='l%1'><use xlink:href='#l%2'/><use xlink:href='#l%2'/></g>")
                    .arg(i)
                    .arg(i - 1);
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
               "viewBox='%1'><defs>%2</defs><use xlink:href='#l%3'/></svg>")
        .arg(viewBox, defs)
        .arg(levels);
}

QString nestedGroups(int depth) {
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>") +
           QStringLiteral("<g>").repeated(depth) + QStringLiteral("<rect width='10' height='10'/>") +
           QStringLiteral("</g>").repeated(depth) + QStringLiteral("</svg>");
}

QString square(const QString& viewBox) {
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' viewBox='%1'><rect width='10' height='10'/></svg>")
        .arg(viewBox);
}

} // namespace

// SVG text that asks for unbounded work or memory makes no picture, and the next picture is
// drawn as usual. Each of these used to draw for minutes, allocate gigabytes or overflow the stack.
TEST(BoundsTest, TextAskingForTooMuchMakesNoPicture) {
    // The 1 x 20,000 box has only 20,000 pixels, far fewer than the 16,777,216 of the accepted
    // 4,096 square, so a limit on area alone would let it through.
    const struct {
        const char* what;
        QString svg;
    } cases[] = {
        {"use fan-out 26 levels deep", fanOut(26)},
        {"view box of 60,000 x 60,000", square(QStringLiteral("0 0 60000 60000"))},
        {"view box of 16,384 x 16,384", square(QStringLiteral("0 0 16384 16384"))},
        {"view box of 1 x 20,000", square(QStringLiteral("0 0 1 20000"))},
        {"groups nested 60,000 deep", nestedGroups(60000)},
        {"groups nested 300 deep", nestedGroups(300)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TarveshSVGPelmore::ToPicture(c.svg).isNull()) << c.what;
        EXPECT_TRUE(TarveshSVG::Render(c.svg, 16, 16).isNull()) << c.what;
    }
    // Within the bounds, the same shapes draw.
    const struct {
        const char* what;
        QString svg;
        QSize size;
    } fine[] = {
        {"use fan-out 10 levels deep", fanOut(10), QSize(10, 10)},
        {"view box of 4,096 x 4,096", square(QStringLiteral("0 0 4096 4096")), QSize(4096, 4096)},
        {"groups nested 100 deep", nestedGroups(100), QSize(10, 10)},
    };
    for (const auto& c : fine) {
        const QImage picture = TarveshSVGPelmore::ToPicture(c.svg);
        // Must be an ASSERT: reading a pixel of a null picture would be out of range.
        ASSERT_EQ(picture.size(), c.size) << c.what;
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black)) << c.what;
    }
}

TEST(BoundsTest, RenderRefusesATargetBeyondTheBounds) {
    // The text itself is small, so the refusals below depend on the target size alone.
    const QString svg = square(QStringLiteral("0 0 10 10"));
    EXPECT_TRUE(TarveshSVG::Render(svg, 60000, 60000).isNull());
    EXPECT_TRUE(TarveshSVG::ToPicture(svg, 20000, 20000).isNull());
    EXPECT_EQ(TarveshSVG::Render(svg, 64, 32).size(), QSize(64, 32));
    EXPECT_TRUE(TarveshSVGPelmore::PictureSizeAllowed(4096, 4096));
    EXPECT_FALSE(TarveshSVGPelmore::PictureSizeAllowed(4097, 4096));
    EXPECT_FALSE(TarveshSVGPelmore::PictureSizeAllowed(0, 10));
}
