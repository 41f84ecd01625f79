/*
 * Renders the caller's drawing into a transparent layer, recolours a copy of it as the shadow,
 * blurs that copy and paints both onto the target, shadow first. The images are sized in physical
 * pixels, while the callback and the offset work in device-independent units. The blur runs over
 * rows and then columns with a sliding-window sum.
 */
#include "suite/base/ShadowPainter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <vector>

namespace {
// One box-blur pass over every channel of a premultiplied image, along rows or columns.
void boxBlur(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // An unmodified copy of the line: the window still needs values that setPixel has already
    // overwritten.
    std::vector<QRgb> source(static_cast<size_t>(length));
    const int span = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = horizontal ? image.pixel(i, line) : image.pixel(line, i);
        int sum[4] = {0, 0, 0, 0};
        // Positions outside the line add nothing while the divisor stays span, so the blur fades
        // at the image edges. With radius 1, a row of alphas 0, 90, 0 becomes 30, 30, 30.
        const auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = source[size_t(i)];
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            const QRgb value = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            if (horizontal)
                image.setPixel(i, line, value);
            else
                image.setPixel(line, i, value);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}
} // namespace

void ShadowPainter::Draw(QPainter& g, const QPointF& offset, double blur, const QColor& shadow,
                         const std::function<void(QPainter&)>& draw) {
    QPaintDevice* device = g.device();
    const qreal scale = device->devicePixelRatioF();
    QImage layer(QSize(int(std::ceil(device->width() * scale)), int(std::ceil(device->height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        // A new painter starts with defaults, so the caller's drawing state is carried over; g's
        // transform takes effect later, when the images are drawn.
        p.setFont(g.font());
        p.setPen(g.pen());
        p.setBrush(g.brush());
        p.setRenderHints(g.renderHints());
        draw(p);
    }

    QImage shade = layer;
    {
        QPainter p(&shade);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, device->width(), device->height()), shadow);
    }
    // Three box passes each way approximate a Gaussian of the given spread.
    const int radius = int(std::lround(blur * scale / 3.0));
    // A blur of 6 at scale 2 gives radius 4, so three passes reach 12 device pixels.
    if (radius > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(shade, radius, true);
            boxBlur(shade, radius, false);
        }

    g.drawImage(offset, shade);
    g.drawImage(QPointF(0, 0), layer);
}
