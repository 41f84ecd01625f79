/*
 * Turns the path data of an SVG element into a QPainterPath in pixels and passes it on to be
 * filled and stroked. The text is first cut into tokens; a loop then takes one command at a time,
 * and each command reads its own arguments and leaves the shared index on the last token it used.
 * The current point and the subpath start are kept in user units, while the points put into the
 * path and the remembered control point are already transformed. Painting starts only after the
 * whole text has been read, so data that raises an exception paints nothing.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

// Path data split into numbers and one-byte command tokens. A "-" starts a new number except
// right after an exponent letter, a second "." starts a new number, and every byte that is not
// part of a number (a letter, a tab, a line break) is a token of its own.
QStringList tokenize(const QString& data) {
    // The last entry is the token still being built; an empty one means that nothing is open. For
    // example, M10-5.5.5 becomes M, 10, -5.5 and .5, as the minus and the second point each open a
    // new token without a space.
    QList<QByteArray> tokens{QByteArray()};
    for (const char b : data.toUtf8()) {
        // Appending to the list may move its entries, so this reference must not be used after a
        // tokens.append in the same pass.
        QByteArray& last = tokens.last();
        const bool exponent = b == 'e' || b == 'E';
        const bool digit = b >= '0' && b <= '9';
        if (b == ' ') {
            if (!last.isEmpty())
                tokens.append(QByteArray());
        } else if (b == '-') {
            if (last.isEmpty())
                last = "-";
            else if (last.endsWith('e') || last.endsWith('E'))
                last.append(b);
            else
                tokens.append(QByteArray(1, b));
        } else if (!digit && b != '.' && !exponent) {
            if (last.isEmpty())
                last = QByteArray(1, b);
            else
                tokens.append(QByteArray(1, b));
            // The letter is complete, so the next byte has to begin afresh: in M10 the digits must
            // not join the M.
            tokens.append(QByteArray());
        } else if (b == '.') {
            if (last.contains('.'))
                tokens.append(QByteArray(1, b));
            else
                last.append(b);
        } else {
            last.append(b);
        }
    }
    // A final letter or space leaves an empty token open, and so does empty data, which therefore
    // gives an empty list and no commands.
    if (tokens.last().isEmpty())
        tokens.removeLast();
    QStringList result;
    result.reserve(tokens.size());
    // A byte of a multi-byte character becomes a token of its own: Latin-1 keeps it one character.
    for (const QByteArray& token : tokens)
        result.append(QString::fromLatin1(token));
    return result;
}

// The command loop of one path element: the state every command branch shares.
class PathBuilder {
public:
    // Both arguments are kept as references, so the token list and the matrix must outlive the
    // builder.
    PathBuilder(const QStringList& tokens, const Matrix& matrix) : tokens(tokens), m(matrix) {}

    QPainterPath path;
    // After run this is true only if the last token was a z; it decides whether the outline is
    // closed when stroked.
    bool pathClosed = false;

    // Sets the point that an opening relative move counts from: with an origin of 10,20 the data
    // "m 5 5" begins at 15,25.
    void start(double x, double y) {
        currentX = x;
        currentY = y;
        const QPointF p = tr(x, y);
        path.moveTo(p);
    }

    void run() {
        // Commands advance tokenIndex themselves and stop on their last argument, so this
        // increment lands on the next command. Stopping one token further would make the loop skip
        // a command.
        for (tokenIndex = 0; tokenIndex <= lastIndex(); ++tokenIndex) {
            const QString& t = tokens.at(tokenIndex);
            const QChar c = t.size() == 1 ? t.at(0) : QChar();
            switch (c.unicode()) {
            case 'A':
            case 'a':
                arc(c == u'A');
                break;
            case 'C':
            case 'c':
                cubic(c == u'c');
                break;
            case 'H':
            case 'h':
            case 'V':
            case 'v':
                axisLine(c);
                break;
            case 'L':
            case 'l':
                line(c == u'l');
                break;
            case 'M':
            case 'm':
                move(c == u'm');
                break;
            case 'Q':
            case 'q':
                quadratic(c == u'q');
                break;
            case 'S':
            case 's':
                smoothCubic(c == u's');
                break;
            case 'T':
            case 't':
                smoothQuadratic(c == u't');
                break;
            case 'Z':
            case 'z':
                close();
                break;
            default:
                // A number here belongs to no command, such as a leading 5 or the last value of "M
                // 0 0 5", because move takes further values only in whole pairs.
                if (TextNumber::IsNumeric(t))
                    throw SVGException(2, QStringLiteral("Expected path command: ") + t);
                // An unknown letter or a lone byte (tab, line break) is passed over.
                lastWasCubic = false;
                break;
            }
            // The index now rests on the last token consumed, so only z itself keeps the flag: "M
            // 0 0 L 5 0 Z M 9 9" ends with it false.
            if (tokens.at(tokenIndex).compare(QLatin1String("z"), Qt::CaseInsensitive) != 0)
                pathClosed = false;
        }
    }

private:
    const QStringList& tokens;
    const Matrix& m;
    qsizetype tokenIndex = 0;
    double currentX = 0;
    double currentY = 0;
    double subpathStartX = 0;
    double subpathStartY = 0;
    // In pixels, unlike currentX and currentY, and only meaningful for mirroring while one of the
    // two flags below is set.
    QPointF lastControl;
    bool lastWasCubic = false;
    bool lastWasQuadratic = false;

    qsizetype lastIndex() const { return tokens.size() - 1; }

    // Advances before reading, which is what leaves the index on the last argument used.
    double read() {
        ++tokenIndex;
        if (tokenIndex > lastIndex())
            throw OutOfBoundsException(QStringLiteral("The path data ends inside a command's arguments."));
        return TextNumber::Val(tokens.at(tokenIndex));
    }

    // Whether another argument group follows: the next token (or, with needed 2, one of two
    // that remain) is a number.
    bool more(int needed = 1) const {
        // With needed 2 a single leftover number is refused and run reports it. With the default,
        // "L 1 1 5" starts another group and read throws for the missing value.
        return tokenIndex < lastIndex() - (needed - 1) && TextNumber::IsNumeric(tokens.at(tokenIndex + 1));
    }

    // transformPoint changes its arguments in place; taking x and y by value leaves the caller's
    // user-unit coordinates untouched.
    QPointF tr(double x, double y) const {
        transformPoint(x, y, m);
        return {x, y};
    }

    void move(bool relative) {
        double x = read();
        double y = read();
        if (relative) {
            x += currentX;
            y += currentY;
        }
        currentX = subpathStartX = x;
        currentY = subpathStartY = y;
        path.moveTo(tr(x, y));
        // Further pairs are line segments; they leave the subpath start where it is.
        while (more(2)) {
            x = read();
            y = read();
            if (relative) {
                x += currentX;
                y += currentY;
            }
            currentX = x;
            currentY = y;
            path.lineTo(tr(x, y));
        }
        lastWasCubic = lastWasQuadratic = false;
    }

    void close() {
        pathClosed = true;
        // The current point goes back to the subpath's start, so a relative command after z counts
        // from there: after "M 5 5 L 9 5 Z", "l 1 1" ends at 6,6.
        currentX = subpathStartX;
        currentY = subpathStartY;
        // Each closed subpath gets its closing edge, so every one of them is outlined whole.
        path.closeSubpath();
        lastWasCubic = lastWasQuadratic = false;
    }

    void line(bool relative) {
        do {
            double x = read();
            double y = read();
            if (relative) {
                x += currentX;
                y += currentY;
            }
            // Updated before the next pair is read, so relative pairs add up: "l 1 0 1 0" from 0,0
            // passes 1,0 and ends at 2,0.
            currentX = x;
            currentY = y;
            path.lineTo(tr(x, y));
        } while (more());
        lastWasCubic = lastWasQuadratic = false;
    }

    void axisLine(QChar command) {
        const bool horizontal = command == u'H' || command == u'h';
        const bool relative = command == u'h' || command == u'v';
        do {
            const double value = read();
            // A reference to the member itself: the chosen coordinate changes and the other keeps
            // its value. Both are then transformed, since a rotation can make the drawn line
            // slant.
            double& coordinate = horizontal ? currentX : currentY;
            coordinate = relative ? coordinate + value : value;
            path.lineTo(tr(currentX, currentY));
        } while (more());
        lastWasCubic = lastWasQuadratic = false;
    }

    // A point of the current group: relative ones are offsets from the group's start.
    QPointF readPoint(bool relative, double cx, double cy) {
        double x = read();
        double y = read();
        if (relative) {
            x += cx;
            y += cy;
        }
        return {x, y};
    }

    // The last control point mirrored through the current point (in pixels) when the previous
    // segment was of the same kind; otherwise the current point itself.
    QPointF reflected(bool sameKind) const {
        const QPointF p = tr(currentX, currentY);
        // With the current point at 10,10 and the last control point at 8,6, the result is 12,14.
        // Mirroring in pixels is valid because an affine transform keeps midpoints.
        return sameKind ? 2 * p - lastControl : p;
    }

    void endAt(const QPointF& end) {
        currentX = end.x();
        currentY = end.y();
    }

    void cubic(bool relative) {
        do {
            // The group's start is held for all three points, as endAt overwrites the current
            // point. From 10,10 the group "c 1 1 2 2 3 3" gives 11,11 then 12,12 then 13,13.
            const double cx = currentX;
            const double cy = currentY;
            const QPointF c1 = readPoint(relative, cx, cy);
            const QPointF c2 = readPoint(relative, cx, cy);
            const QPointF end = readPoint(relative, cx, cy);
            lastControl = tr(c2.x(), c2.y());
            endAt(end);
            path.cubicTo(tr(c1.x(), c1.y()), lastControl, tr(end.x(), end.y()));
            lastWasCubic = true;
            lastWasQuadratic = false;
        } while (more());
    }

    void smoothCubic(bool relative) {
        do {
            const double cx = currentX;
            const double cy = currentY;
            // Must come before lastControl and the current point are overwritten below, because
            // the mirror image is made from the old values of both.
            const QPointF c1 = reflected(lastWasCubic);
            const QPointF c2 = readPoint(relative, cx, cy);
            const QPointF end = readPoint(relative, cx, cy);
            lastControl = tr(c2.x(), c2.y());
            endAt(end);
            path.cubicTo(c1, lastControl, tr(end.x(), end.y()));
            lastWasCubic = true;
            lastWasQuadratic = false;
        } while (more());
    }

    void quadratic(bool relative) {
        do {
            const double cx = currentX;
            const double cy = currentY;
            const QPointF c1 = readPoint(relative, cx, cy);
            const QPointF end = readPoint(relative, cx, cy);
            lastControl = tr(c1.x(), c1.y());
            endAt(end);
            path.quadTo(lastControl, tr(end.x(), end.y()));
            lastWasCubic = false;
            lastWasQuadratic = true;
        } while (more());
    }

    void smoothQuadratic(bool relative) {
        do {
            const double cx = currentX;
            const double cy = currentY;
            // The mirrored point is stored in turn, so a chain of t commands keeps reflecting.
            // Untransformed, "T 10 0 T 20 0" from 0,0 without a preceding q uses control points
            // 0,0 and then 20,0.
            lastControl = reflected(lastWasQuadratic);
            const QPointF end = readPoint(relative, cx, cy);
            endAt(end);
            path.quadTo(lastControl, tr(end.x(), end.y()));
            lastWasCubic = false;
            lastWasQuadratic = true;
        } while (more());
    }

    // Elliptical arcs, converted from end-point to centre form and drawn as at most 360 straight
    // segments at whole-degree start and extent.
    void arc(bool absolute) {
        do {
            const double startX = currentX;
            const double startY = currentY;
            double radiusX = read();
            double radiusY = read();
            const double rotation = read() * DegreesToRadians;
            const qint64 largeArcFlag = flag(read());
            const qint64 sweepFlag = flag(read());
            double endX = read();
            double endY = read();
            if (!absolute) {
                endX += startX;
                endY += startY;
            }
            arcSegments(startX, startY, radiusX, radiusY, rotation, largeArcFlag, sweepFlag, endX, endY);
            currentX = endX;
            currentY = endY;
        } while (more());
        lastWasCubic = lastWasQuadratic = false;
    }

    // Converting a double outside the integer's range is undefined, hence the bound; fractions are
    // cut off, so 0.9 reads as 0.
    static qint64 flag(double value) {
        return std::isfinite(value) && std::abs(value) < 1e15 ? qint64(value) : 0;
    }

    void arcSegments(double startX, double startY, double radiusX, double radiusY, double rotation,
                     qint64 largeArcFlag, qint64 sweepFlag, double endX, double endY) {
        // Coincident end points draw nothing; a zero radius draws the straight line to the end.
        if (startX == endX && startY == endY)
            return;
        // Both exits also protect the divisions below: equal end points would make the denominator
        // of q zero, and a zero radius would be divided by directly.
        if (radiusX == 0 || radiusY == 0) {
            path.lineTo(tr(endX, endY));
            return;
        }
        const double cosR = std::cos(rotation);
        const double sinR = std::sin(rotation);
        // Half the chord from end to start, then turned back by the rotation so that the ellipse's
        // axes lie along x and y.
        const double dx = (startX - endX) / 2;
        const double dy = (startY - endY) / 2;
        const double primeX = cosR * dx + sinR * dy;
        const double primeY = -sinR * dx + cosR * dy;

        const double radiiRatio =
            std::pow(primeX, 2) / std::pow(radiusX, 2) + std::pow(primeY, 2) / std::pow(radiusY, 2);
        // Radii too small to span the end points grow in proportion until they just do. From 0,0
        // to 10,0 with radii of 3 the ratio is 25/9, and both radii become 5.
        if (radiiRatio > 1) {
            radiusX *= std::sqrt(radiiRatio);
            radiusY *= std::sqrt(radiiRatio);
        }
        const double rx2 = radiusX * radiusX;
        const double ry2 = radiusY * radiusY;
        double q = (rx2 * ry2 - rx2 * primeY * primeY - ry2 * primeX * primeX) /
                   (rx2 * primeY * primeY + ry2 * primeX * primeX);
        // Rounding can push q slightly below zero, most likely after the radii were enlarged, and
        // its square root would then be not-a-number.
        if (q < 0)
            q = 0;
        double centreFactor = std::sqrt(q);
        // Two ellipses of this size pass through both end points; the sign of the factor picks the
        // centre that fits the two flags.
        if (largeArcFlag == sweepFlag)
            centreFactor = -centreFactor;
        const double centrePrimeX = centreFactor * (radiusX * primeY / radiusY);
        const double centrePrimeY = centreFactor * (-(radiusY * primeX / radiusX));
        const double centreX = cosR * centrePrimeX - sinR * centrePrimeY + (startX + endX) / 2;
        const double centreY = sinR * centrePrimeX + cosR * centrePrimeY + (startY + endY) / 2;

        // The directions from the centre to the start (u) and to the end (v), scaled so that the
        // ellipse becomes a unit circle and their angles can be measured.
        const double ux = (primeX - centrePrimeX) / radiusX;
        const double uy = (primeY - centrePrimeY) / radiusY;
        const double vx = (-primeX - centrePrimeX) / radiusX;
        const double vy = (-primeY - centrePrimeY) / radiusY;
        const qint64 startAngle = qint64(angleBetweenVectors(1, 0, ux, uy));
        qint64 sweepAngle = qint64(angleBetweenVectors(ux, uy, vx, vy)) % 360;
        // The flag fixes the direction of travel: an angle of -90 becomes 270 for flag 1, and 90
        // becomes -270 for flag 0.
        if (sweepFlag == 0 && sweepAngle > 0)
            sweepAngle -= 360;
        else if (sweepFlag == 1 && sweepAngle < 0)
            sweepAngle += 360;
        // A sweep of zero must leave here: the step would be zero too, and the loop below would
        // not end.
        if (sweepAngle == 0 || !std::isfinite(centreX) || !std::isfinite(centreY))
            return;

        // The loop computes points on an unrotated ellipse; this matrix turns them about the
        // centre and then applies the element's transform. The rotation is converted back to
        // degrees for rotationMatrix.
        const Matrix arcMatrix =
            matrixMultiply(matrixMultiply(matrixMultiply(m, translationMatrix(centreX, centreY)),
                                          rotationMatrix(rotation * 57.2958)),
                           translationMatrix(-centreX, -centreY));
        const qint64 stepSign = sweepAngle > 0 ? 1 : -1;
        const double angleStep = double(sweepAngle) / 360;
        // Multiplying by the sign lets one comparison serve both directions. From 180 with a sweep
        // of -90 the limit is -90, and the angle runs from 179.75 down to 90.
        const qint64 endLimit = stepSign * (startAngle + sweepAngle);
        for (double arcAngle = startAngle + angleStep; arcAngle * stepSign <= endLimit;
             arcAngle += angleStep) {
            double x = std::cos(arcAngle * DegreesToRadians) * radiusX + centreX;
            double y = std::sin(arcAngle * DegreesToRadians) * radiusY + centreY;
            transformPoint(x, y, arcMatrix);
            path.lineTo(x, y);
        }
    }
};

} // namespace

void render_path(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    // The origin comes from the enclosing elements (a use element's x and y), not the path's own.
    const double originX = LookupDouble(style, QStringLiteral("x"), 0);
    const double originY = LookupDouble(style, QStringLiteral("y"), 0);
    // Trimming matters for closing as well: a line break after the final z would be a token of its
    // own and would reset pathClosed.
    QString data = LookupString(effective, QStringLiteral("d"), {}).trimmed();
    data.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList tokens = tokenize(data);
    PathBuilder builder(tokens, combined);
    builder.start(originX, originY);
    builder.run();
    // The points are already in pixels, so the pen width has to be scaled separately. A transform
    // stretching by 2 and 8 gives a factor of 4, the root of its area.
    RenderPath(g, builder.path, effective, strokeScale(combined), builder.pathClosed, true, true);
}

} // namespace TarveshSVGPelmore
