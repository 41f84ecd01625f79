#include "suite/svg/TarveshFontAwesome.h"

#include "platform/RuntimeException.h"

QImage TarveshFontAwesome::Render(IconTypes, const QString& name, const std::optional<ColorGroup>&,
                                  double width, double height) {
    if (name.isEmpty())
        throw RuntimeException(QStringLiteral("Empty icon name supplied."));
    if (width <= 0 || height <= 0)
        throw RuntimeException(QStringLiteral("Invalid icon dimensions supplied: %1x%2")
                                   .arg(QString::number(width), QString::number(height)));
    const int w = int(width);
    const int h = int(height);
    if (w <= 0 || h <= 0)
        return QImage();
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}
