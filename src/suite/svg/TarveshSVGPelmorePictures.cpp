/*
 * Draws a picture through a matrix by resampling it, and decodes pictures embedded as base64 text.
 * The matrix moves the picture's four corners to whole pixels, and from these a projective map
 * back to the picture is built. Each target pixel inside the corners' bounding box is then looked
 * up through that map and blended from four neighbouring source pixels. The result is collected in
 * a transparent image of the device's size and painted in one go.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

// Checks the size of the list, not the index, so callers must pass 0 to 3; points after the fourth
// are ignored.
const QPointF& corner(const QList<QPointF>& quad, int index) {
    if (quad.size() < 4)
        throw OutOfBoundsException(QStringLiteral("A quadrilateral needs four points."));
    return quad.at(index);
}

// The bilinear blend of one channel of the four neighbours, truncated.
int blend(int c00, int c10, int c01, int c11, double fx, double fy) {
    // The four weights add up to 1, so the result stays within the range of the inputs: 0 and 100
    // with fx 0.25 and fy 0 give 25.
    return int((1 - fy) * ((1 - fx) * c00 + fx * c10) + fy * ((1 - fx) * c01 + fx * c11));
}

} // namespace

double matrixDeterminant2x2(double a, double b, double c, double d) {
    return a * d - b * c;
}

// The inverse multiplied by the determinant. The missing division does no harm in a projective
// map, where the common factor cancels on dividing by w. A scaling by 2 and 4 gives the diagonal
// 4, 2, 8, which takes x = 2 to 8/8 = 1.
Matrix matrixAdjugate(const Matrix& m) {
    return {matrixDeterminant2x2(m[4], m[5], m[7], m[8]), matrixDeterminant2x2(m[7], m[8], m[1], m[2]),
            matrixDeterminant2x2(m[1], m[2], m[4], m[5]), matrixDeterminant2x2(m[5], m[3], m[8], m[6]),
            matrixDeterminant2x2(m[8], m[6], m[2], m[0]), matrixDeterminant2x2(m[2], m[0], m[5], m[3]),
            matrixDeterminant2x2(m[3], m[4], m[6], m[7]), matrixDeterminant2x2(m[6], m[7], m[0], m[1]),
            matrixDeterminant2x2(m[0], m[1], m[3], m[4])};
}

void getBoundingRectangle(const QList<QPointF>& points, QPointF& topLeft, QPointF& bottomRight) {
    // Starting values are reversed on purpose: an empty list returns a top left beyond the bottom
    // right, and a loop from one to the other does not run.
    qint64 minX = 10000000;
    qint64 maxX = -10000000;
    qint64 minY = 10000000;
    qint64 maxY = -10000000;
    for (const QPointF& p : points) {
        if (p.x() < double(minX))
            minX = qint64(p.x());
        if (p.x() > double(maxX))
            maxX = qint64(p.x());
        if (p.y() < double(minY))
            minY = qint64(p.y());
        if (p.y() > double(maxY))
            maxY = qint64(p.y());
    }
    topLeft = QPointF(double(minX), double(minY));
    bottomRight = QPointF(double(maxX), double(maxY));
}

// Maps the unit square to the quadrilateral, with corners 0,0 then 1,0 then 1,1 then 0,1 going to
// points 0 to 3 in that order.
Matrix mapQuadToQuad(const QList<QPointF>& quad) {
    const double x0 = corner(quad, 0).x(), y0 = corner(quad, 0).y();
    const double x1 = corner(quad, 1).x(), y1 = corner(quad, 1).y();
    const double x2 = corner(quad, 2).x(), y2 = corner(quad, 2).y();
    const double x3 = corner(quad, 3).x(), y3 = corner(quad, 3).y();
    // Both sums vanish for a parallelogram, which needs no perspective terms: x values of 0, 4, 5
    // and 1 give 0 - 4 + 5 - 1 = 0.
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    double a, b, c, d, e, f, g, h;
    if (sx > -1e-13 && sx < 1e-13 && sy > -1e-13 && sy < 1e-13) {
        a = x1 - x0, b = x2 - x1, c = x0;
        d = y1 - y0, e = y2 - y1, f = y0;
        g = 0, h = 0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = matrixDeterminant2x2(dx1, dx2, dy1, dy2);
        // Zero when points 1, 2 and 3 lie on one line; no perspective can be solved for then.
        if (den == 0)
            return Matrix{};
        g = matrixDeterminant2x2(sx, dx2, sy, dy2) / den;
        h = matrixDeterminant2x2(dx1, sx, dy1, sy) / den;
        a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
        d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
    }
    // The x terms are at indexes 0, 3 and 6, the y terms at 1, 4 and 7, and the divisor at 2, 5
    // and 8. DrawTransformedPicture reads the map in this layout.
    return {a, d, g, b, e, h, c, f, 1};
}

// Goes through the unit square: the adjugate leads from the first quadrilateral to the square, and
// the second factor from there to the other quadrilateral.
Matrix mapQuadToQuad(const QList<QPointF>& from, const QList<QPointF>& to) {
    return matrixMultiply(matrixAdjugate(mapQuadToQuad(from)), mapQuadToQuad(to));
}

void DrawTransformedPicture(QPainter& g, const QImage& picture, const Matrix& m) {
    if (!g.device())
        throw NilObjectException(QStringLiteral("The graphics has no surface."));
    if (picture.isNull())
        throw NilObjectException(QStringLiteral("There is no picture to draw."));
    const int width = picture.width();
    const int height = picture.height();

    QList<QPointF> destination;
    // The order must match that of source below, since corners are paired by position. The far
    // corners are the last pixel's indexes, hence width - 1 and height - 1.
    const std::pair<int, int> corners[] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}};
    for (const auto& [cx, cy] : corners) {
        qint64 x = cx;
        qint64 y = cy;
        transformPoint(x, y, m);
        destination.append(QPointF(double(x), double(y)));
    }
    QPointF topLeft;
    QPointF bottomRight;
    getBoundingRectangle(destination, topLeft, bottomRight);
    const QList<QPointF> source{QPointF(0, 0), QPointF(width - 1, 0), QPointF(width - 1, height - 1),
                                QPointF(0, height - 1)};
    // Built from destination to source, so that each target pixel asks for its colour and an
    // enlarged picture shows no gaps.
    const Matrix map = mapQuadToQuad(destination, source);

    const int targetWidth = g.device()->width();
    const int targetHeight = g.device()->height();
    QImage target(targetWidth, targetHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; those the walk skips have to be transparent so that the
    // final draw leaves the background visible.
    target.fill(Qt::transparent);
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);

    // The walk is clipped to the target beforehand: positions outside it are never written.
    const qint64 left = std::max<qint64>(qint64(topLeft.x()), 0);
    const qint64 right = std::min<qint64>(qint64(bottomRight.x()), qint64(targetWidth) - 1);
    const qint64 top = std::max<qint64>(qint64(topLeft.y()), 0);
    const qint64 bottom = std::min<qint64>(qint64(bottomRight.y()), qint64(targetHeight) - 1);
    for (qint64 y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(int(y)));
        for (qint64 x = left; x <= right; ++x) {
            const double dx = double(x);
            const double dy = double(y);
            const double w = map[2] * dx + map[5] * dy + map[8];
            const double sx = (map[0] * dx + map[3] * dy + map[6]) / w;
            const double sy = (map[1] * dx + map[4] * dy + map[7]) / w;
            // Written as a negation so that not-a-number, which can arise when w is zero, is
            // skipped as well.
            if (!(sx >= 0 && sy >= 0 && sx < width && sy < height))
                continue;
            const int x0 = int(sx);
            const int y0 = int(sy);
            // The last column and row have no further neighbour, so the pixel is blended with
            // itself instead of reading past the edge.
            const int x1 = x0 == width - 1 ? x0 : x0 + 1;
            const int y1 = y0 == height - 1 ? y0 : y0 + 1;
            const double fx = sx - x0;
            const double fy = sy - y0;
            const QRgb c00 = pixels.pixel(x0, y0);
            const QRgb c10 = pixels.pixel(x1, y0);
            const QRgb c01 = pixels.pixel(x0, y1);
            const QRgb c11 = pixels.pixel(x1, y1);
            row[x] = qRgba(blend(qRed(c00), qRed(c10), qRed(c01), qRed(c11), fx, fy),
                           blend(qGreen(c00), qGreen(c10), qGreen(c01), qGreen(c11), fx, fy),
                           blend(qBlue(c00), qBlue(c10), qBlue(c01), qBlue(c11), fx, fy),
                           blend(qAlpha(c00), qAlpha(c10), qAlpha(c01), qAlpha(c11), fx, fy));
        }
    }
    g.drawImage(0, 0, target);
}

// Text without a comma gives a null image, while data that cannot be decoded throws, so callers
// have two outcomes to handle. What precedes the first comma, such as "data:image/png;base64", is
// not examined.
QImage loadImage(const QString& href) {
    const qsizetype comma = href.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(href.mid(comma + 1).toLatin1()));
    if (decoded.isNull())
        throw NilObjectException(QStringLiteral("The embedded image cannot be decoded."));
    QImage copy(decoded.size(), QImage::Format_ARGB32_Premultiplied);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.drawImage(0, 0, decoded);
    return copy;
}

} // namespace TarveshSVGPelmore
