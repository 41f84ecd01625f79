/*
 * Builds 3x3 matrices stored row by row, combines them and applies them to points. For a transform
 * attribute, buildTransformationMatrix cuts the text at its parentheses, arguments reads the
 * numbers, functionMatrix picks the builder and matrixMultiply folds each result into the product.
 * No state is kept between calls; every result depends on the parameters alone.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace TarveshSVGPelmore {

Matrix identityMatrix() {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

Matrix matrix(double a, double b, double c, double d, double e, double f) {
    // SVG lists the six numbers column by column, so they are reordered here: 1, 2, 3, 4, 5, 6
    // gives the rows 1 3 5, 2 4 6 and 0 0 1.
    return {a, c, e, b, d, f, 0, 0, 1};
}

Matrix translationMatrix(double tx, double ty) {
    return {1, 0, tx, 0, 1, ty, 0, 0, 1};
}

Matrix scaleMatrix(double sx, double sy) {
    return {sx, 0, 0, 0, sy, 0, 0, 0, 1};
}

Matrix rotationMatrix(double degrees) {
    const double t = degrees * DegreesToRadians;
    return {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
}

Matrix skewXMatrix(double degrees) {
    return {1, std::tan(degrees * DegreesToRadians), 0, 0, 1, 0, 0, 0, 1};
}

Matrix skewYMatrix(double degrees) {
    return {1, 0, 0, std::tan(degrees * DegreesToRadians), 1, 0, 0, 0, 1};
}

Matrix matrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product[3 * i + j] = (a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j]) + a[3 * i + 2] * b[6 + j];
    return product;
}

bool isTranslationMatrix(const Matrix& m) {
    // The comparison has no tolerance. DegreesToRadians is rounded, so even a rotation by 360
    // degrees leaves a sine near 0.000003 and does not count as a translation.
    return m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1 && m[6] == 0 && m[7] == 0 && m[8] == 1;
}

void transformPoint(double& x, double& y, const Matrix& m) {
    // All three sums need the old x and y, so neither is overwritten until they are done.
    const double px = (m[0] * x + m[1] * y) + m[2];
    const double py = (m[3] * x + m[4] * y) + m[5];
    const double w = (m[6] * x + m[7] * y) + m[8];
    x = px / w;
    y = py / w;
}

namespace {

qint64 truncatedInteger(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 as a double; anything at or beyond it is out of range.
    constexpr double limit = 9223372036854775808.0;
    // 2^63 itself does not fit a qint64, and converting an out-of-range double is undefined, hence
    // >= and the check before the cast.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The numbers of a transform function's argument text. Blanks and commas separate them, and a
// sign or a second decimal point starts a new number, as the SVG grammar allows ("10-20" is 10
// and -20). A character that belongs to no number is passed over.
std::vector<double> arguments(QStringView text) {
    std::vector<double> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace() || c == u',') {
            ++i;
            continue;
        }
        const qsizetype length = TextNumber::NumberLength(text, i);
        if (length == 0) {
            // Stepping over the character keeps the loop from standing still on it.
            ++i;
            continue;
        }
        numbers.push_back(TextNumber::Val(text.mid(i, length)));
        i += length;
    }
    return numbers;
}

// The matrix of one transform function, or nothing for a name or argument count that SVG does
// not define.
std::optional<Matrix> functionMatrix(const QString& name, const std::vector<double>& a) {
    const std::size_t n = a.size();
    if (name == QLatin1String("matrix") && n == 6)
        return matrix(a[0], a[1], a[2], a[3], a[4], a[5]);
    if (name == QLatin1String("rotate") && n == 1)
        return rotationMatrix(a[0]);
    // Moves the centre to the origin, rotates, then moves it back: rotate(90, 10, 0) takes (20, 0)
    // to (10, 0), (0, 10) and finally about (10, 10).
    if (name == QLatin1String("rotate") && n == 3)
        return matrixMultiply(matrixMultiply(translationMatrix(a[1], a[2]), rotationMatrix(a[0])),
                              translationMatrix(-a[1], -a[2]));
    // A single number scales both axes, whereas a single translate number leaves y unmoved.
    // Surplus numbers are ignored here, unlike for matrix and rotate.
    if (name == QLatin1String("scale") && n >= 1)
        return scaleMatrix(a[0], n >= 2 ? a[1] : a[0]);
    if (name == QLatin1String("skewx") && n >= 1)
        return skewXMatrix(a[0]);
    if (name == QLatin1String("skewy") && n >= 1)
        return skewYMatrix(a[0]);
    if (name == QLatin1String("translate") && n >= 1)
        return translationMatrix(a[0], n >= 2 ? a[1] : 0);
    return std::nullopt;
}

} // namespace

void transformPoint(qint64& x, qint64& y, const Matrix& m) {
    // Beyond 2^53 a double cannot hold every integer, so very large coordinates may be rounded.
    double dx = double(x);
    double dy = double(y);
    transformPoint(dx, dy, m);
    x = truncatedInteger(dx);
    y = truncatedInteger(dy);
}

double angleBetweenVectors(double ux, double uy, double vx, double vy) {
    const double k = 180 / std::acos(-1.0);
    const double dv = std::atan2(vy, vx) * k;
    const double du = std::atan2(uy, ux) * k;
    const double difference = dv - du;
    if (!std::isfinite(difference))
        return 0;
    // The fraction is dropped before wrapping: from 90 to 0 degrees the difference -90 becomes
    // 270, while -0.5 becomes 0.
    qint64 r = qint64(difference) % 360;
    if (r < 0)
        r += 360;
    return double(r);
}

Matrix buildTransformationMatrix(const QString& transform) {
    Matrix result = identityMatrix();
    qsizetype position = 0;
    while (position < transform.size()) {
        const qsizetype open = transform.indexOf(QLatin1Char('('), position);
        if (open < 0)
            break;
        const qsizetype close = transform.indexOf(QLatin1Char(')'), open);
        // An unclosed function ends the reading, but those before it still count.
        if (close < 0)
            break;
        // Blanks and a comma may separate two functions; neither is part of the name.
        QString name = transform.mid(position, open - position).trimmed();
        while (name.startsWith(QLatin1Char(',')))
            name = name.mid(1).trimmed();
        const auto m =
            functionMatrix(name.toLower(), arguments(QStringView(transform).mid(open + 1, close - open - 1)));
        // Multiplying on the right lets the last function act on the point first: "translate(10)
        // scale(2)" takes x = 3 to 6, then 16. An unrecognised function is skipped and the rest
        // still apply.
        if (m)
            result = matrixMultiply(result, *m);
        position = close + 1;
    }
    return result;
}

} // namespace TarveshSVGPelmore
