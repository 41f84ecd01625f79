/*
 * Checks the matrix arithmetic that transforms rest on: the builders, the product, point mapping,
 * the translation test, the angle between vectors and the parser for transform lists. A matrix is
 * nine numbers in row order, applied to a column (x, y, 1), so entries 2 and 5 hold the shift and
 * the last row gives the divisor. The parser's results are compared with those of the builders and
 * the product, so a fault in these shows up in the parser tests as well. Expected values include
 * the module's own slightly inexact degree factor.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TarveshSVGPelmore;

namespace {

// Compares entry by entry with an absolute tolerance, so that rounding in a composed matrix does
// not count as a difference.
void expectNear(const Matrix& actual, const Matrix& expected, const char* what) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " entry " << i;
}

// transformPoint overwrites its arguments; x and y are copies here, so the caller's values stay as
// they were.
QPointF mapped(const Matrix& m, double x, double y) {
    transformPoint(x, y, m);
    return {x, y};
}

} // namespace

TEST(MatricesTest, BuildersFollowTheRowLayout) {
    EXPECT_EQ(identityMatrix(), (Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // The arguments come in the SVG order, column by column, so 1 to 6 end up as the rows 1 3 5
    // and 2 4 6.
    EXPECT_EQ(matrix(1, 2, 3, 4, 5, 6), (Matrix{1, 3, 5, 2, 4, 6, 0, 0, 1}));
    EXPECT_EQ(translationMatrix(5, 7), (Matrix{1, 0, 5, 0, 1, 7, 0, 0, 1}));
    EXPECT_EQ(scaleMatrix(2, 3), (Matrix{2, 0, 0, 0, 3, 0, 0, 0, 1}));
    // The module's own degree factor, not the exact one.
    EXPECT_DOUBLE_EQ(skewXMatrix(45)[1], 1.0000006732053301);
    EXPECT_DOUBLE_EQ(skewYMatrix(45)[3], 1.0000006732053301);
    const Matrix quarter = rotationMatrix(90);
    // The factor makes 90 degrees slightly more than a right angle, so the cosine comes out just
    // below 0 instead of at 0.
    EXPECT_NEAR(quarter[0], -6.73205103601583e-7, 1e-18);
    EXPECT_DOUBLE_EQ(quarter[3], 0.9999999999997734);
}

TEST(MatricesTest, ProductAppliesTheRightFactorFirst) {
    // The point is scaled to (2, 2) and then shifted to (12, 2). With the factors swapped it is
    // shifted to (11, 1) first and then scaled to (22, 2).
    const Matrix m = matrixMultiply(translationMatrix(10, 0), scaleMatrix(2, 2));
    EXPECT_EQ(mapped(m, 1, 1), QPointF(12, 2));
    const Matrix n = matrixMultiply(scaleMatrix(2, 2), translationMatrix(10, 0));
    EXPECT_EQ(mapped(n, 1, 1), QPointF(22, 2));
    // All nine entries, the last row included.
    const Matrix p{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The first entry is 1·1 + 2·4 + 3·7 = 30 and the last 7·3 + 8·6 + 9·9 = 150.
    EXPECT_EQ(matrixMultiply(p, p), (Matrix{30, 36, 42, 66, 81, 96, 102, 126, 150}));
}

TEST(MatricesTest, PointsDivideByTheProjectiveTerm) {
    // The point becomes (6, 8) with divisor 2, which gives (3, 4) again.
    const Matrix projective{2, 0, 0, 0, 2, 0, 0, 0, 2};
    EXPECT_EQ(mapped(projective, 3, 4), QPointF(3, 4));
    // The divisor is x + 1, here 2, so (1, 4) is halved.
    const Matrix perspective{1, 0, 0, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(mapped(perspective, 1, 4), QPointF(0.5, 2));
}

TEST(MatricesTest, IntegerPointsTruncateTowardZero) {
    struct Case {
        qint64 x, y;
        Matrix m;
        qint64 ex, ey;
    };
    // The third row tells truncation from rounding down: -1.5 must become -1, not -2. In the
    // second row 2.9 and 1.1 become 2 and 1.
    const Case cases[] = {
        {0, 0, translationMatrix(0.9, -0.9), 0, 0},
        {2, 2, translationMatrix(0.9, -0.9), 2, 1},
        {3, -3, scaleMatrix(0.5, 0.5), 1, -1},
        // w = 0: not a number reads as 0, an infinity as the end of the range.
        {0, 0, Matrix{1, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0},
        {1, 1, Matrix{1, 0, 0, 0, 1, 0, 0, 0, 0}, std::numeric_limits<qint64>::max(),
         std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : cases) {
        // Copies, because the call overwrites them and the messages below still need the input.
        qint64 x = c.x;
        qint64 y = c.y;
        transformPoint(x, y, c.m);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
}

TEST(MatricesTest, TranslationTestIsExact) {
    EXPECT_TRUE(isTranslationMatrix(translationMatrix(5, 7)));
    EXPECT_TRUE(isTranslationMatrix(scaleMatrix(1, 1)));
    EXPECT_TRUE(isTranslationMatrix(rotationMatrix(0)));
    // A negative zero compares equal to 0, so it does not spoil the test.
    EXPECT_TRUE(isTranslationMatrix(Matrix{1, -0.0, 3, 0, 1, 4, 0, 0, 1}));
    // A full turn is a translation only on paper: the degree factor leaves small residues, and no
    // tolerance is applied.
    EXPECT_FALSE(isTranslationMatrix(rotationMatrix(360)));
    EXPECT_FALSE(isTranslationMatrix(Matrix{1, 0, 0, 0, 1, 0, 0, 0, 2}));
    // Not a number compares unequal to everything, so such a matrix is rejected.
    EXPECT_FALSE(isTranslationMatrix(Matrix{1, 0, 0, 0, 1, 0, 0, 0, std::nan("")}));
}

TEST(MatricesTest, AngleBetweenVectorsInWholeDegrees) {
    struct Case {
        double ux, uy, vx, vy, degrees;
    };
    // The angle runs from the first vector to the second, from the x axis towards the y axis, so
    // swapping the vectors turns 90 into 270. The near-opposite rows show the rounding: about
    // 179.994 degrees is cut to 179, and its mirror image gives 360 - 179 = 181. A zero vector or
    // one that is not a number gives 0.
    const Case cases[] = {
        {1, 0, 0, 1, 90},        {1, 0, 0, -1, 270},
        {0, 1, 1, 0, 270},       {1, 0, -1, 0, 180},
        {-1, 0, 1, 0, 180},      {1, 0, 1, 0, 0},
        {0, 0, 0, 0, 0},         {1, 0, -1, -0.0001, 181},
        {1, 0, -1, 0.0001, 179}, {1, 0, std::nan(""), 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angleBetweenVectors(c.ux, c.uy, c.vx, c.vy), c.degrees)
            << c.ux << "," << c.uy << " -> " << c.vx << "," << c.vy;
}

TEST(MatricesTest, TransformListsComposeLeftToRight) {
    // The rightmost function acts first: (1, 0) is turned to about (0.707, 0.707) and then shifted
    // by (10, 20).
    const QPointF p = mapped(buildTransformationMatrix("translate(10,20) rotate(45)"), 1, 0);
    EXPECT_DOUBLE_EQ(p.x(), 10.70710654317256);
    EXPECT_DOUBLE_EQ(p.y(), 20.707107019200453);
    // Rotation about a point leaves that point in place.
    const QPointF centre = mapped(buildTransformationMatrix("rotate(30, 10, 20)"), 10, 20);
    EXPECT_NEAR(centre.x(), 10, 1e-9);
    EXPECT_NEAR(centre.y(), 20, 1e-9);
}

TEST(MatricesTest, TransformListTable) {
    struct Case {
        const char* text;
        Matrix expected;
    };
    const Matrix t1020 = translationMatrix(10, 20);
    // Function names match in any case. Missing values are filled in for scale(2), which repeats
    // the factor, and for translate(5), where y is 0. Surplus values are ignored by scale and
    // skewY, but matrix needs exactly six, and rotate with two changes nothing. An unknown
    // function such as skew is skipped without losing the ones after it.
    const Case cases[] = {
        {"", identityMatrix()},
        {"no parentheses", identityMatrix()},
        {"scale(2)", scaleMatrix(2, 2)},
        {"scale(2,3,4)", scaleMatrix(2, 3)},
        {"SCALE(2 3)", scaleMatrix(2, 3)},
        {"translate(5)", translationMatrix(5, 0)},
        {"translate(10,20)", t1020},
        {"translate(10 20)", t1020},
        {"translate(10 , 20)", t1020},
        {"translate(10,,20)", t1020},
        {"translate(\t10\n20 )", t1020},
        // Numbers separated only by their sign, as the SVG grammar allows.
        {"translate(10-20)", translationMatrix(10, -20)},
        {"matrix(1 0 0 1 5 6)", translationMatrix(5, 6)},
        {"matrix(1 0 0 1 5)", identityMatrix()},
        {"matrix(1 0 0 1 5 6 7)", identityMatrix()},
        {"rotate(30, 10)", identityMatrix()},
        {"rotate(90)", rotationMatrix(90)},
        {"ROTATE (45)", rotationMatrix(45)},
        {"skewX(30)", skewXMatrix(30)},
        {"skewy(30, 99)", skewYMatrix(30)},
        {"skew(10) scale(2)", scaleMatrix(2, 2)},
        // Blanks inside the parentheses and a comma between functions are separators.
        {"scale( 2)", scaleMatrix(2, 2)},
        {"rotate( 45 )", rotationMatrix(45)},
        {"translate(10,20),rotate(45)", matrixMultiply(t1020, rotationMatrix(45))},
        {"translate(10,20) , scale(2)", matrixMultiply(t1020, scaleMatrix(2, 2))},
        // What follows the last complete function is passed over.
        {"scale(2) ", scaleMatrix(2, 2)},
        {"scale(2);", scaleMatrix(2, 2)},
        {"scale(2) rotate(", scaleMatrix(2, 2)},
        // An empty argument list defines nothing.
        {"scale()", identityMatrix()},
        {"translate()", identityMatrix()},
    };
    for (const Case& c : cases)
        expectNear(buildTransformationMatrix(QString::fromUtf8(c.text)), c.expected, c.text);
}
