/*
 * Draws SVG text one run at a time. render_text settles the element's style, matrix and fill
 * colour once, then walks the direct children: plain text and CDATA use the element's style, a
 * tspan uses a copy with its own values laid over it. drawRun measures the run, shifts it for its
 * anchor, and either draws it straight onto the painter or goes by way of a picture when the
 * matrix does more than move and evenly scale.
 */
#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace TarveshSVGPelmore {

namespace {

bool hasName(const XMLNode& node, const char* name) {
    return node.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The run's font at the size given, in pixels.
QFont runFont(const StyleRecord& run, double size) {
    QFont font(LookupString(run, QStringLiteral("font-family"), QStringLiteral("Arial")));
    // QFont takes only pixel sizes above 0, so a size of 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    // Bold and italic each need that very keyword, in any case; another value, or none, gives the
    // plain face.
    font.setBold(LookupString(run, QStringLiteral("font-weight"), {})
                     .compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0);
    font.setItalic(LookupString(run, QStringLiteral("font-style"), {})
                       .compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0);
    return font;
}

void drawRun(QPainter& g, const QString& text, const StyleRecord& run, const Matrix& h, double x, double y,
             const QColor& colour) {
    const double fontSize = LookupDouble(run, QStringLiteral("font-size"), 16);
    // The negated test also catches a value that is not a number, and an infinite size could not
    // be rounded to an int.
    if (!(fontSize > 0) || !std::isfinite(fontSize))
        return;
    const QFont font = runFont(run, fontSize);
    const QFontMetricsF metrics(font, g.device());
    const double width = metrics.horizontalAdvance(text);
    const QString anchor = LookupString(run, QStringLiteral("text-anchor"), QStringLiteral("start"));
    double shift = 0;
    // For a run 40 wide, "end" starts it at -40 and "middle" at -20; any other value leaves it at
    // the anchor.
    if (anchor.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
        shift = -width;
    else if (anchor.compare(QLatin1String("middle"), Qt::CaseInsensitive) == 0)
        shift = -width / 2;
    // The shift was measured at the unscaled font size, so it is multiplied in inside h and scales
    // and turns with the text.
    const Matrix m = matrixMultiply(matrixMultiply(h, translationMatrix(x, y)), translationMatrix(shift, 0));

    if (m[1] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 1 && m[0] == m[4]) {
        // Translated and evenly scaled: the platform draws the run at the scaled size.
        if (!(m[0] > 0))
            return;
        QFont scaled = font;
        // Size 16 under a scale of 1.5 becomes a 24 pixel font, so the glyphs are made at their
        // final size instead of being stretched.
        scaled.setPixelSize(std::max(1, int(std::lround(fontSize * m[0]))));
        g.save();
        g.setFont(scaled);
        g.setPen(colour);
        g.drawText(QPointF(m[2], m[5]), text);
        g.restore();
        return;
    }
    // Any other matrix: the run is drawn unscaled into a picture as large as its line, and the
    // picture is mapped so that the run's baseline start lands on the anchor.
    const int pictureWidth = int(std::ceil(width));
    const int pictureHeight = int(std::ceil(metrics.height()));
    if (pictureWidth < 1 || pictureHeight < 1)
        return;
    QImage picture(pictureWidth, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before the picture is read below.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(colour);
        // drawText places the baseline, so the ascent brings the top of the line to the picture's
        // top edge. The translation by -ascent below undoes this.
        painter.drawText(QPointF(0, metrics.ascent()), text);
    }
    DrawTransformedPicture(g, picture, matrixMultiply(m, translationMatrix(0, -metrics.ascent())));
}

} // namespace

void render_text(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix h;
    elementContext(node, matrix, style, effective, h);
    // x and y outlive each pass of the loop, so a position taken from a tspan also holds for the
    // plain text after it.
    double x = LookupDouble(effective, QStringLiteral("x"), 0);
    double y = LookupDouble(effective, QStringLiteral("y"), 0);
    const QString fill = LookupString(effective, QStringLiteral("fill"), QStringLiteral("#000000"));
    if (fill.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return;
    double opacity = 1;
    if (effective.contains("fill-opacity")) {
        opacity = TextNumber::Val(LookupString(effective, QStringLiteral("fill-opacity"), {}));
        if (opacity == 0)
            return;
    }
    // Text honours a partial opacity as filled shapes do.
    const Color c = determineColor(fill);
    // The fourth argument of Color::RGB is a transparency, with 0 for opaque: an opacity of 0.25
    // gives 191.25, cut to 191. The clamp covers opacities outside 0 to 1.
    const double transparency = std::clamp((1 - opacity) * 255, 0.0, 255.0);
    const QColor colour = Color::RGB(c.Red(), c.Green(), c.Blue(), int(transparency)).toQColor();

    for (int i = 0; i < node.ChildCount(); ++i) {
        const XMLNode& child = node.Child(i);
        // A fresh copy for each child keeps one tspan's values from reaching the next run.
        StyleRecord run = effective;
        QString text;
        if (child.kind() == XMLNode::Kind::Text || child.kind() == XMLNode::Kind::CData) {
            text = child.Value().trimmed();
        } else if (child.IsElement() && hasName(child, "tspan")) {
            ApplyValues(run, buildStyleItem(child));
            if (child.ChildCount() > 0 && child.Child(0).kind() == XMLNode::Kind::Text)
                text = child.Child(0).Value().trimmed();
            // The run began as a copy of the element's style, so a tspan without its own x falls
            // back to the x of the text element.
            x = LookupDouble(run, QStringLiteral("x"), 0);
            y = LookupDouble(run, QStringLiteral("y"), 0);
        }
        // Comments and other elements leave the text empty and draw nothing.
        if (!text.isEmpty())
            drawRun(g, text, run, h, x, y, colour);
    }
}

} // namespace TarveshSVGPelmore
