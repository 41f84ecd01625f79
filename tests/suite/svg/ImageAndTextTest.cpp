/*
 * Draws small SVG fragments holding pictures or text and checks which pixels get painted. Pictures
 * are made in memory and embedded as data references, so the tests need no image files. Their
 * edges are known exactly and can be probed pixel by pixel. Glyph shapes depend on the font in
 * use, so the text tests count painted pixels in regions and leave a little slack around anchors
 * and baselines.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Encodes a one-colour picture as a PNG data reference. PNG is lossless, so the colour that gets
// drawn can be compared exactly.
QString dataReference(int width, int height, const QColor& colour) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before save() can put the encoded bytes into the
    // array.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// Scans row by row and accepts only fully opaque pixels, so blended edges cannot distort the
// colour. With no such pixel the result is an invalid QColor, which equals none of the expected
// colours.
QColor firstPaintedColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                return image.pixelColor(x, y);
    return {};
}

} // namespace

TEST(ImageTest, EmbeddedPictureIsPlacedAndScaled) {
    const QString red = dataReference(4, 4, Qt::red);
    const QImage image = renderBody("<image x='10' y='20' xlink:href='" + red +
                                    "'/>"
                                    "<image transform='translate(25,0)' width='8' height='8' xlink:href='" +
                                    red + "'/>");
    // Without a width or height the picture keeps its 4 by 4 size and covers x 10 to 13 and y 20
    // to 23, so (13, 23) is its last pixel and (14, 24) lies just outside.
    EXPECT_TRUE(hasColour(image, 10, 20, Qt::red));
    EXPECT_TRUE(hasColour(image, 13, 23, Qt::red));
    EXPECT_TRUE(isTransparent(image, 14, 24));
    EXPECT_TRUE(isTransparent(image, 9, 20));
    // The second picture is doubled to 8 by 8 and moved to x 25 to 32; the probes stay a pixel
    // inside its edges.
    EXPECT_TRUE(hasColour(image, 26, 1, Qt::red));
    EXPECT_TRUE(hasColour(image, 31, 6, Qt::red));
    EXPECT_TRUE(isTransparent(image, 34, 6));
}

TEST(ImageTest, PictureUnderRotationIsResampled) {
    const QString blue = dataReference(10, 10, Qt::blue);
    // A quarter turn about (20, 20) of a picture placed at (20, 10): a 10 by 10 square again.
    const QImage image =
        renderBody("<image transform='rotate(90 20 20)' x='20' y='10' xlink:href='" + blue + "'/>");
    // The full square would be 100 pixels; the lower bound allows for edge pixels lost in
    // resampling.
    EXPECT_GT(paintedPixels(image), 60);
    EXPECT_EQ(firstPaintedColour(image), QColor(Qt::blue));
}

TEST(ImageTest, ReferenceWithoutCommaDrawsNothingAndBadBytesFail) {
    // The second image does hold valid data, but under a plain href; the count of 0 shows that
    // this draws nothing either.
    EXPECT_EQ(paintedPixels(renderBody("<image xlink:href='picture.png'/><image href='" +
                                       dataReference(4, 4, Qt::red) + "'/>")),
              0);
    // The text is valid base64 but decodes to three bytes that are no picture, and the error must
    // reach the caller.
    EXPECT_THROW(renderBody("<image xlink:href='data:image/png;base64,AAAA'/>"), RuntimeException);
}

TEST(TextTest, TextIsDrawnInItsColourFromTheAnchor) {
    const QImage image = renderBody("<text x='10' y='30' font-size='20' fill='#ff0000'>Hello</text>", 80, 40);
    EXPECT_GT(paintedPixels(image), 20);
    // The strip ends a column short of the anchor at x = 10, which leaves room for a glyph's
    // blurred edge.
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 9, 40)), 0);
    // Nothing below the baseline except descenders (Hello has none) and nothing far above it.
    EXPECT_EQ(paintedPixels(image.copy(0, 32, 80, 8)), 0);
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 80, 5)), 0);
    EXPECT_EQ(firstPaintedColour(image), QColor(Qt::red));
}

TEST(TextTest, AnchorsMoveTheRun) {
    // The upper-case value shows that the keyword is matched without regard to case. The run must
    // end at x = 40, with two columns of slack before the empty region.
    const QImage end = renderBody("<text x='40' y='30' text-anchor='END'>Hello</text>", 80, 40);
    EXPECT_GT(paintedPixels(end.copy(0, 0, 40, 40)), 10);
    EXPECT_EQ(paintedPixels(end.copy(42, 0, 38, 40)), 0);
    const QImage middle = renderBody("<text x='40' y='30' text-anchor='middle'>Hello</text>", 80, 40);
    EXPECT_GT(paintedPixels(middle.copy(0, 0, 40, 40)), 10);
    EXPECT_GT(paintedPixels(middle.copy(40, 0, 40, 40)), 10);
}

TEST(TextTest, RunsTspansAndInvisibleText) {
    // The tspan has its own position, so the two letters fall into regions that do not overlap and
    // can be counted separately.
    const QImage runs = renderBody("<text x='5' y='15'>A<tspan x='45' y='35'>B</tspan></text>", 80, 40);
    EXPECT_GT(paintedPixels(runs.copy(0, 0, 30, 20)), 5);
    EXPECT_GT(paintedPixels(runs.copy(40, 20, 40, 20)), 5);
    // An opacity that is not a number hides the text just as 0 does, and hiding the text element
    // hides its tspan too.
    for (const char* hidden : {"fill='none'", "fill-opacity='0'", "fill-opacity='0.0'", "fill-opacity='x'"})
        EXPECT_EQ(
            paintedPixels(renderBody(QString("<text x='5' y='15' %1>A<tspan>B</tspan></text>").arg(hidden))),
            0)
            << hidden;
    EXPECT_EQ(paintedPixels(renderBody("<text x='5' y='15'>  \n  </text>")), 0);
    // The colour is the text element's: a tspan's own fill is not used.
    const QImage colour =
        renderBody("<text x='5' y='25' font-size='20'><tspan fill='#ff0000'>H</tspan></text>");
    EXPECT_EQ(firstPaintedColour(colour), QColor(Qt::black));
}

TEST(TextTest, RotatedTextIsDrawnThroughAPicture) {
    // The turn maps (x, y) to (40 - y, x): the anchor (10, 20) lands on (20, 10), and the glyphs,
    // which stand above the baseline, end up to the right of x = 20.
    const QImage image =
        renderBody("<text transform='rotate(90 20 20)' x='10' y='20' fill='#0000ff'>Hello</text>");
    EXPECT_GT(paintedPixels(image), 20);
    // Turned a quarter: the run runs downward, about a column.
    EXPECT_EQ(paintedPixels(image.copy(0, 0, 12, 40)), 0);
    // Resampled edges are partly transparent; the colour stays the text's.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > strongest.alpha())
                strongest = image.pixelColor(x, y);
    // Resampling may leave no fully opaque pixel, so firstPaintedColour could find nothing here;
    // the most opaque pixel is judged with some tolerance instead.
    EXPECT_GT(strongest.alpha(), 128);
    EXPECT_GT(strongest.blue(), 230);
    EXPECT_LT(strongest.red(), 10);
}
