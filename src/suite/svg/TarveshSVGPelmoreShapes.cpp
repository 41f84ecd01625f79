/*
 * Draws the basic SVG shapes as painter paths. Each render function lets elementContext fill in
 * the element's effective style and combined matrix, reads its coordinates from that style record
 * rather than from the node, and builds a path whose points are already transformed. The path then
 * goes to RenderPath with a stroke scale taken from the same matrix, because the path itself no
 * longer carries the transformation. Circles and ellipses share one outline builder, polygons and
 * polylines one point reader.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

// Circles and ellipses are drawn as closed polygons of this many straight segments.
constexpr int ellipseSegments = 128;
// The control-point distance of a quarter ellipse drawn as one cubic curve, 4(sqrt 2 - 1) / 3.
constexpr double quarterArc = 0.5522847498307936;

// transformPoint changes its arguments in place; x and y are copies here, so the caller's numbers
// stay as they were.
QPointF mapped(double x, double y, const Matrix& m) {
    transformPoint(x, y, m);
    return {x, y};
}

// A missing attribute reads as 0. Names are given in lower case because buildStyleItem stores
// attributes under lower-cased names.
double geometry(const StyleRecord& style, const char* name) {
    return LookupDouble(style, QLatin1String(name), 0);
}

// Each point of the outline is mapped by itself, so a rotated or skewed matrix needs no separate
// handling.
void renderEllipse(QPainter& g, const StyleRecord& style, const Matrix& m, double cx, double cy, double rx,
                   double ry) {
    QPainterPath path;
    path.moveTo(mapped(cx + rx, cy, m));
    for (int i = 1; i <= ellipseSegments; ++i) {
        // ellipseSegments / 2 is the whole number 64, so i = 32 is a quarter turn, i = 64 a half
        // turn and i = 128 a full one. The last point therefore meets the first again, up to
        // rounding.
        const double angle = (double(i) / (ellipseSegments / 2)) * 3.1415927;
        path.lineTo(mapped(cx + rx * std::cos(angle), cy + ry * std::sin(angle), m));
    }
    RenderPath(g, path, style, strokeScale(m), true, true, true);
}

// The "points" list: pairs "x,y" separated by single blanks; other entries are passed over.
bool pointPair(const QString& entry, QPointF& point) {
    const QStringList fields = entry.split(QLatin1Char(','));
    // Exactly two fields are needed: "3,4" is a point, while "3" and "3,4,5" are refused and leave
    // the point untouched.
    if (fields.size() != 2)
        return false;
    point = QPointF(TextNumber::Val(fields[0]), TextNumber::Val(fields[1]));
    return true;
}

void renderPoints(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style,
                  bool closed) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    // Two blanks in a row give an empty entry here, which the loop below passes over.
    const QStringList pointPairs =
        LookupString(effective, QStringLiteral("points"), {}).split(QLatin1Char(' '));
    // Splitting an empty text still gives one empty entry, so a polyline without points ends here.
    // A polygon without points ends at the test after the loop.
    if (!closed && pointPairs.size() < 2)
        return;
    QPainterPath path;
    // The first entry that gives a point must open the path, and that need not be the first entry
    // of the list.
    bool started = false;
    for (const QString& entry : pointPairs) {
        QPointF point;
        if (entry.trimmed().isEmpty() || !pointPair(entry, point))
            continue;
        const QPointF p = mapped(point.x(), point.y(), combined);
        if (!started)
            path.moveTo(p);
        else
            path.lineTo(p);
        started = true;
    }
    if (!started)
        return;
    RenderPath(g, path, effective, strokeScale(combined), closed, true, true);
}

} // namespace

void render_circle(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    const double cx = geometry(effective, "cx");
    const double cy = geometry(effective, "cy");
    const double r = geometry(effective, "r");
    // A missing r reads as 0 and draws nothing; the comparison also fails for a value that is not
    // a number.
    if (r > 0)
        renderEllipse(g, effective, combined, cx, cy, r, r);
}

void render_ellipse(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    const double cx = geometry(effective, "cx");
    const double cy = geometry(effective, "cy");
    const double rx = geometry(effective, "rx");
    const double ry = geometry(effective, "ry");
    // Both radii must be given: unlike in render_rect, one does not stand in for the other.
    if (rx > 0 && ry > 0)
        renderEllipse(g, effective, combined, cx, cy, rx, ry);
}

void render_line(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix combined;
    elementContext(node, matrix, style, effective, combined);
    QPainterPath path;
    // Missing end coordinates are 0, so a line with only x2 = 50 runs from the origin to (50, 0).
    path.moveTo(mapped(geometry(effective, "x1"), geometry(effective, "y1"), combined));
    path.lineTo(mapped(geometry(effective, "x2"), geometry(effective, "y2"), combined));
    RenderPath(g, path, effective, strokeScale(combined), false, false, true);
}

void render_rect(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix m;
    elementContext(node, matrix, style, effective, m);
    const double x = geometry(effective, "x");
    const double y = geometry(effective, "y");
    const double width = geometry(effective, "width");
    const double height = geometry(effective, "height");
    // Written as a negation so that a size that is not a number is turned away too.
    if (!(width > 0 && height > 0))
        return;
    double rx = geometry(effective, "rx");
    double ry = geometry(effective, "ry");
    // One radius given alone serves for both directions: rx = 5 without ry gives corners of 5 by
    // 5.
    if (rx > 0 && ry == 0)
        ry = rx;
    if (ry > 0 && rx == 0)
        rx = ry;
    // Radii beyond half a side would make opposite corners overlap. With width 10, rx = 8 is cut
    // to 5 and the straight part of the top edge shrinks to nothing.
    rx = std::min(rx, width / 2);
    ry = std::min(ry, height / 2);

    QPainterPath path;
    if (rx <= 0 && ry <= 0) {
        // The outline stops at the top right corner; the side back to the start is left to
        // RenderPath, which gets true where renderPoints passes its closed flag.
        path.moveTo(mapped(x, y, m));
        path.lineTo(mapped(x, y + height, m));
        path.lineTo(mapped(x + width, y + height, m));
        path.lineTo(mapped(x + width, y, m));
    } else {
        const double right = x + width;
        const double bottom = y + height;
        const double k = quarterArc;
        path.moveTo(mapped(x + rx, y, m));
        path.lineTo(mapped(right - rx, y, m));
        // Control points lie quarterArc of the radius from the curve's ends, along the edges. With
        // right = 100, y = 0 and radii of 10, the curve runs from (90, 0) to (100, 10) with
        // control points near (95.52, 0) and (100, 4.48).
        path.cubicTo(mapped((right - rx) + k * rx, y, m), mapped(right, (y + ry) - k * ry, m),
                     mapped(right, y + ry, m));
        path.lineTo(mapped(right, bottom - ry, m));
        path.cubicTo(mapped(right, (bottom - ry) + k * ry, m), mapped((right - rx) + k * rx, bottom, m),
                     mapped(right - rx, bottom, m));
        path.lineTo(mapped(x + rx, bottom, m));
        path.cubicTo(mapped((x + rx) - k * rx, bottom, m), mapped(x, (bottom - ry) + k * ry, m),
                     mapped(x, bottom - ry, m));
        path.lineTo(mapped(x, y + ry, m));
        path.cubicTo(mapped(x, (y + ry) - k * ry, m), mapped((x + rx) - k * rx, y, m), mapped(x + rx, y, m));
    }
    RenderPath(g, path, effective, strokeScale(m), true, true, true);
}

void render_polygon(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    renderPoints(node, g, matrix, style, true);
}

void render_polyline(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    renderPoints(node, g, matrix, style, false);
}

} // namespace TarveshSVGPelmore
