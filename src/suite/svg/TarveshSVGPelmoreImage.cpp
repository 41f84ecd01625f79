#include "suite/svg/TarveshSVGPelmore.h"

#include <QPainter>

namespace TarveshSVGPelmore {

void render_image(const XMLNode& node, QPainter& g, const Matrix& matrix, const StyleRecord& style) {
    StyleRecord effective;
    Matrix h;
    elementContext(node, matrix, style, effective, h);
    const double x = LookupDouble(effective, QStringLiteral("x"), 0);
    const double y = LookupDouble(effective, QStringLiteral("y"), 0);
    // Only embedded pictures are drawn: a file name or web address (no comma) draws nothing.
    const QImage picture = loadImage(node.GetAttribute(QStringLiteral("xlink:href")));
    if (picture.isNull())
        return;
    Matrix m = matrixMultiply(h, translationMatrix(x, y));
    // A given width and height stretch the picture over that box.
    const double width = LookupDouble(effective, QStringLiteral("width"), 0);
    const double height = LookupDouble(effective, QStringLiteral("height"), 0);
    if (width > 0 && height > 0 && (width != picture.width() || height != picture.height()))
        m = matrixMultiply(m, scaleMatrix(width / picture.width(), height / picture.height()));
    if (isTranslationMatrix(m))
        g.drawImage(QPointF(m[2], m[5]), picture);
    else
        DrawTransformedPicture(g, picture, m);
}

} // namespace TarveshSVGPelmore
