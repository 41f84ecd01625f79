#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

bool equalsWord(const QString& text, const char* word) {
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A gradient coordinate as a fraction of the shape's box: "50%" and "0.5" alike.
double fraction(const QString& text) {
    if (text.endsWith(QLatin1Char('%')))
        return TextNumber::Val(text.left(text.size() - 1)) / 100;
    return TextNumber::Val(text);
}

// Whole pixels toward zero; not-a-number and values beyond the integer range stay in range.
double wholePixel(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? 0 : (value > 0 ? 1e9 : -1e9);
    return std::trunc(std::clamp(value, -1e9, 1e9));
}

QLinearGradient linearGradient(const XMLNode& element, const QRectF& box) {
    const auto coordinate = [&element](const char* name) {
        return fraction(element.GetAttribute(QLatin1String(name)));
    };
    // The vector always spans the box of the shape as drawn, in pixels.
    const QPointF start(wholePixel(box.left() + box.width() * coordinate("x1")),
                        wholePixel(box.top() + box.height() * coordinate("y1")));
    const QPointF end(wholePixel(box.left() + box.width() * coordinate("x2")),
                      wholePixel(box.top() + box.height() * coordinate("y2")));
    QLinearGradient gradient(start, end);
    QGradientStops stops;
    for (int i = 0; i < element.ChildCount(); ++i) {
        const XMLNode& stop = element.Child(i);
        if (!stop.IsElement() || !equalsWord(stop.Name(), "stop"))
            continue;
        const double offset = fraction(stop.GetAttribute(QStringLiteral("offset")));
        const Color colour = DetermineStopColor(stop.GetAttribute(QStringLiteral("style")));
        // The painter accepts positions from 0 to 1 only; stops keep document order.
        stops.append({std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, 1.0), colour.toQColor()});
    }
    // Positions must not decrease for the painter: a stop before a later offset takes that offset.
    for (qsizetype i = 1; i < stops.size(); ++i)
        stops[i].first = std::max(stops[i].first, stops[i - 1].first);
    gradient.setStops(stops);
    return gradient;
}

// Dash lengths in user units to pen widths; an empty piece reads 0 and a comma is no separator.
QList<qreal> dashPattern(const QString& text, double widthScale, double penWidth) {
    QString value = text;
    while (value.contains(QLatin1String("  ")))
        value.replace(QLatin1String("  "), QLatin1String(" "));
    QList<qreal> pattern;
    for (const QString& piece : value.split(QLatin1Char(' ')))
        pattern.append(TextNumber::Val(piece) * widthScale / penWidth);
    return pattern;
}

} // namespace

void RenderPath(QPainter& g, const QPainterPath& path, const StyleRecord& style, double widthScale,
                bool closeOutline, bool fillAllowed, bool strokeAllowed) {
    g.save();
    QPainterPath shape = path;
    shape.setFillRule(Qt::WindingFill);

    QString fill = LookupString(style, QStringLiteral("fill"), QStringLiteral("#000000"));
    double opacity = 1;
    std::shared_ptr<const XMLNode> paint;
    if (fill.left(4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0) {
        paint = findNode(fill.mid(4, fill.size() - 5));
    } else if (!equalsWord(fill, "none") && style.contains("fill-opacity")) {
        const double value = TextNumber::Val(LookupString(style, QStringLiteral("fill-opacity"), {}));
        if (value == 0)
            fill = QStringLiteral("none");
        else
            opacity = value;
    }

    if (fillAllowed) {
        if (paint && equalsWord(paint->Name(), "linearGradient")) {
            g.fillPath(shape, QBrush(linearGradient(*paint, shape.boundingRect())));
        } else if (paint) {
            // Other paint servers are not drawn: the shape takes the painter's drawing colour.
            g.fillPath(shape, g.pen().color());
        } else if (!equalsWord(fill, "none")) {
            const Color c = determineColor(fill);
            const double transparency = std::clamp((1 - opacity) * 255, 0.0, 255.0);
            g.fillPath(shape, Color::RGB(c.Red(), c.Green(), c.Blue(), int(transparency)).toQColor());
        }
    }

    const QString stroke = LookupString(style, QStringLiteral("stroke"), {});
    const double penWidth = LookupDouble(style, QStringLiteral("stroke-width"), 1) * widthScale;
    if (strokeAllowed && !stroke.isEmpty() && !equalsWord(stroke, "none") && penWidth > 0 &&
        std::isfinite(penWidth)) {
        QPen pen = g.pen();
        pen.setColor(determineColor(stroke).toQColor());
        pen.setWidthF(penWidth);
        pen.setStyle(Qt::SolidLine);
        if (style.contains("stroke-dasharray")) {
            QList<qreal> pattern = dashPattern(LookupString(style, QStringLiteral("stroke-dasharray"), {}),
                                               widthScale, penWidth);
            // The painter wants an even count of lengths: an odd list repeats once, as SVG says; a
            // list with a negative entry or nothing but zeros draws a solid line.
            const bool usable = std::all_of(pattern.begin(), pattern.end(), [](qreal v) { return v >= 0; }) &&
                                std::any_of(pattern.begin(), pattern.end(), [](qreal v) { return v > 0; });
            if (usable) {
                if (pattern.size() % 2 == 1)
                    pattern += QList<qreal>(pattern);
                pen.setDashPattern(pattern);
            }
        }
        const QString cap = LookupString(style, QStringLiteral("stroke-linecap"), {});
        pen.setCapStyle(equalsWord(cap, "round")    ? Qt::RoundCap
                        : equalsWord(cap, "square") ? Qt::SquareCap
                                                    : Qt::FlatCap);
        // Mitre is the default join (the painter's own default is bevel).
        const QString join = LookupString(style, QStringLiteral("stroke-linejoin"), {});
        pen.setJoinStyle(equalsWord(join, "bevel")   ? Qt::BevelJoin
                         : equalsWord(join, "round") ? Qt::RoundJoin
                                                     : Qt::MiterJoin);
        QPainterPath outline = path;
        if (closeOutline)
            outline.closeSubpath();
        g.strokePath(outline, pen);
    }
    g.restore();
}

} // namespace TarveshSVGPelmore
