#include "suite/svg/TarveshSVGPelmore.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

using namespace TarveshSVGPelmore;

namespace {

// A picture whose pixel (x, y) is red 10·x, green 10·y, blue 7, opaque.
QImage gradientPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgba(10 * x, 10 * y, 7, 255));
    return picture;
}

QImage drawn(const QImage& picture, const Matrix& m, QSize target = QSize(20, 20)) {
    QImage canvas(target, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter g(&canvas);
    g.setCompositionMode(QPainter::CompositionMode_Source);
    DrawTransformedPicture(g, picture, m);
    return canvas;
}

int coveredPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QList<QPointF> quad(std::initializer_list<QPointF> points) {
    return QList<QPointF>(points);
}

} // namespace

TEST(PicturesTest, IdentityReproducesThePicture) {
    const QImage picture = gradientPicture(5, 4);
    const QImage canvas = drawn(picture, identityMatrix());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(canvas.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(coveredPixels(canvas), 20);
}

TEST(PicturesTest, ScalingBlendsNeighboursAndCoversTheCornerBox) {
    const QImage canvas = drawn(gradientPicture(4, 3), scaleMatrix(2, 2));
    // Columns 0 to 2W-2 and rows 0 to 2H-2.
    EXPECT_EQ(coveredPixels(canvas), 7 * 5);
    // Halfway between columns 0 and 1: the truncated mean of red 0 and 10.
    EXPECT_EQ(qRed(canvas.pixel(1, 0)), 5);
    EXPECT_EQ(qGreen(canvas.pixel(0, 1)), 5);
    EXPECT_EQ(canvas.pixel(6, 4), qRgba(30, 20, 7, 255));
}

TEST(PicturesTest, MirroringAndClipping) {
    const QImage picture = gradientPicture(4, 1 + 1);
    // x' = -x + 10: the first column lands in column 10, the fourth in column 7.
    const QImage mirrored = drawn(picture, Matrix{-1, 0, 10, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(qRed(mirrored.pixel(10, 0)), 0);
    EXPECT_EQ(qRed(mirrored.pixel(7, 0)), 30);
    EXPECT_EQ(qAlpha(mirrored.pixel(6, 0)), 0);
    // Positions left of or beyond the target are dropped; the part inside is still drawn.
    const QImage shifted = drawn(picture, translationMatrix(-2, 0), QSize(3, 3));
    EXPECT_EQ(qRed(shifted.pixel(0, 0)), 20);
    EXPECT_EQ(qRed(shifted.pixel(1, 0)), 30);
    EXPECT_EQ(qAlpha(shifted.pixel(2, 0)), 0);
    EXPECT_NO_THROW(drawn(picture, translationMatrix(1e12, -1e12)));
}

TEST(PicturesTest, DegenerateQuadrilateralsDrawNothing) {
    EXPECT_EQ(coveredPixels(drawn(gradientPicture(1, 5), identityMatrix())), 0);
    EXPECT_EQ(coveredPixels(drawn(gradientPicture(5, 1), identityMatrix())), 0);
    EXPECT_EQ(coveredPixels(drawn(gradientPicture(4, 4), scaleMatrix(1, 0))), 0);
    EXPECT_EQ(coveredPixels(drawn(gradientPicture(4, 4), Matrix{1, 0, 0, 0, 1, 0, 0, 0, 0})), 0);
}

TEST(PicturesTest, QuarterTurnMovesEveryPixel) {
    // x' = 4 - y, y' = x: every source pixel lands exactly on a pixel.
    const QImage picture = gradientPicture(5, 5);
    const QImage canvas = drawn(picture, Matrix{0, -1, 4, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(coveredPixels(canvas), 25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(canvas.pixel(4 - y, x), picture.pixel(x, y)) << x << "," << y;
    // The module's degree factor leaves corners a hair short of whole pixels; they are truncated
    // before the mapping is built, so the turned picture loses its outermost row and column.
    EXPECT_LT(coveredPixels(drawn(picture, buildTransformationMatrix("rotate(90, 2, 2)"))), 25);
}

TEST(PicturesTest, QuadMappings) {
    const QList<QPointF> unit = quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(mapQuadToQuad(unit), identityMatrix());
    const Matrix parallelogram = mapQuadToQuad(quad({{0, 0}, {4, 1}, {5, 3}, {1, 2}}));
    EXPECT_EQ(parallelogram[2], 0);
    EXPECT_EQ(parallelogram[5], 0);
    EXPECT_EQ(mapQuadToQuad(quad({{0, 0}, {1, 0}, {2, 0}, {4, 0}})), Matrix{});
    EXPECT_THROW(mapQuadToQuad(quad({{0, 0}, {1, 0}, {1, 1}})), OutOfBoundsException);

    // A projective quadrilateral: the unit square's corners land on its corners.
    const QList<QPointF> trapezoid = quad({{0, 0}, {10, 0}, {7, 5}, {3, 5}});
    const Matrix square = mapQuadToQuad(trapezoid);
    const QPointF corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i].x(), y = corners[i].y();
        const double w = square[2] * x + square[5] * y + square[8];
        EXPECT_NEAR((square[0] * x + square[3] * y + square[6]) / w, trapezoid[i].x(), 1e-9) << i;
        EXPECT_NEAR((square[1] * x + square[4] * y + square[7]) / w, trapezoid[i].y(), 1e-9) << i;
    }
}

TEST(PicturesTest, AdjugateIsTheScaledInverse) {
    EXPECT_EQ(matrixAdjugate(identityMatrix()), identityMatrix());
    const Matrix m{2, 1, 3, 0, 4, 5, 1, 0, 6};
    const double det = 2 * (4 * 6 - 5 * 0) - 1 * (0 * 6 - 5 * 1) + 3 * (0 * 0 - 4 * 1);
    const Matrix product = matrixMultiply(m, matrixAdjugate(m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(product[i], i % 4 == 0 ? det : 0) << i;
    EXPECT_EQ(matrixDeterminant2x2(1, 2, 3, 4), -2);
}

TEST(PicturesTest, BoundingRectangleTruncatesTowardZero) {
    QPointF topLeft, bottomRight;
    getBoundingRectangle({}, topLeft, bottomRight);
    EXPECT_EQ(topLeft, QPointF(10000000, 10000000));
    EXPECT_EQ(bottomRight, QPointF(-10000000, -10000000));
    getBoundingRectangle(quad({{-2.5, 3.9}, {4.7, -0.5}, {1, 1}}), topLeft, bottomRight);
    EXPECT_EQ(topLeft, QPointF(-2, 0));
    EXPECT_EQ(bottomRight, QPointF(4, 3));
}

TEST(PicturesTest, EmbeddedImages) {
    QImage png(3, 2, QImage::Format_ARGB32);
    png.fill(qRgba(1, 2, 3, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    const QString base64 = QString::fromLatin1(bytes.toBase64());

    EXPECT_EQ(loadImage("data:image/png;base64," + base64).size(), QSize(3, 2));
    // The media type is not looked at, and line breaks in the data are no harm.
    EXPECT_EQ(loadImage("data:image/jpeg;base64," + base64).size(), QSize(3, 2));
    EXPECT_EQ(loadImage("data:image/png;base64," + base64.left(20) + "\n  " + base64.mid(20)).size(),
              QSize(3, 2));
    EXPECT_TRUE(loadImage("picture.png").isNull());
    EXPECT_THROW(loadImage("http://example.invalid/a,b.png"), NilObjectException);
    EXPECT_THROW(loadImage("data:image/png;base64,"), NilObjectException);
}
