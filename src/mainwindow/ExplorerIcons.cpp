/*
 * Draws the explorer's pictures in one go and hands them out by key. Build renders the table of
 * single icons, composes the two pin pictures from the thumbtack, and then replaces the stored
 * set. Icons lists the same drawings from the same table and ratio, so both must change together.
 * Picture and Size only read what Build stored.
 */
#include "mainwindow/ExplorerIcons.h"

#include "suite/colours/TarveshColors.h"
#include "suite/svg/TarveshFontAwesome.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr Color Light = Color::RGB(0xF8, 0xF9, 0xFA);
constexpr Color Dark = Color::RGB(0x34, 0x3A, 0x40);
constexpr Color Theme = Color::RGB(0x03, 0x3C, 0x73);

// The icon is drawn in device pixels and then marked with the ratio, so painters treat it at its
// layout size: 16 x 14 at ratio 2 asks for 32 x 28 pixels.
QImage render(const QString& name, Color colour, int width, int height, qreal ratio) {
    QImage image = TarveshFontAwesome::Render(TarveshFontAwesome::IconTypes::Solid, name, ColorGroup(colour),
                                              width * ratio, height * ratio);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The pictures made of one icon each, by key.
const struct Single {
    const char* key;
    const char* icon;
    Color colour;
    int width;
    int height;
} singles[] = {
    {"home", "house-chimney-window", Light, 16, 14},
    {"homeSelected", "house-chimney-window", Dark, 16, 14},
    {"file", "file-lines", Light, 12, 14},
    {"fileSelected", "file-lines", Dark, 12, 14},
    {"heading", "heading", Light, 12, 14},
    {"headingSelected", "heading", Dark, 12, 14},
    {"close", "xmark", Light, 10, 14},
    {"chevronDown", "chevron-down", Light, 10, 10},
    {"chevronRight", "chevron-right", Light, 8, 10},
    {"chevronDownSelected", "chevron-down", Dark, 10, 10},
    {"chevronRightSelected", "chevron-right", Dark, 8, 10},
};
// The pin's icon, drawn into the two pin pictures.
constexpr Single thumbtackIcon{"", "thumbtack", Light, 8, 10};

// A new QImage holds undefined pixels, so it has to be cleared before anything is drawn over it.
QImage blank(int size, qreal ratio) {
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}
} // namespace

void ExplorerIcons::Build(qreal ratio) {
    // Ratios below 1 count as 1. Icons applies the same floor; otherwise its sizes would differ
    // from those drawn here.
    ratio = qMax<qreal>(1.0, ratio);
    QHash<QString, QImage> pictures;
    for (const auto& entry : singles)
        pictures.insert(QString::fromLatin1(entry.key), render(QString::fromLatin1(entry.icon), entry.colour,
                                                               entry.width, entry.height, ratio));

    const QImage thumbtack = render(QString::fromLatin1(thumbtackIcon.icon), thumbtackIcon.colour,
                                    thumbtackIcon.width, thumbtackIcon.height, ratio);
    QImage pin = blank(16, ratio);
    {
        // The block ends the painter before the image is copied into the hash.
        QPainter g(&pin);
        // Centres the 8 x 10 icon in the 16 x 16 picture: (16 - 8) / 2 = 4 and (16 - 10) / 2 = 3.
        g.drawImage(QPointF(4, 3), thumbtack);
    }
    QImage pinSet = blank(16, ratio);
    {
        QPainter g(&pinSet);
        g.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        // Corner arcs of 4 x 4 are radii of 2.
        ground.addRoundedRect(QRectF(0, 0, 16, 16), 2, 2);
        g.fillPath(ground, TarveshColors::Desaturate(Theme, 45).toQColor());
        g.drawImage(QPointF(4, 3), thumbtack);
    }
    pictures.insert(QStringLiteral("pin"), pin);
    pictures.insert(QStringLiteral("pinSet"), pinSet);
    // Stored only when everything has been drawn, so an exception on the way leaves the former
    // pictures untouched.
    mPictures = std::move(pictures);
}

// Gives one entry for each table row, so an icon used in two colours is listed twice: 11 rows and
// the thumbtack make 12 entries.
QList<TarveshFontAwesome::Ahead> ExplorerIcons::Icons(qreal pixelRatio) {
    pixelRatio = qMax<qreal>(1.0, pixelRatio);
    QList<TarveshFontAwesome::Ahead> icons;
    for (const Single& entry : singles)
        icons.append({TarveshFontAwesome::IconTypes::Solid, QString::fromLatin1(entry.icon),
                      entry.width * pixelRatio, entry.height * pixelRatio});
    // The thumbtack is not in the table and has to be added by hand, as would any other icon drawn
    // outside it.
    icons.append({TarveshFontAwesome::IconTypes::Solid, QString::fromLatin1(thumbtackIcon.icon),
                  thumbtackIcon.width * pixelRatio, thumbtackIcon.height * pixelRatio});
    return icons;
}

const QImage& ExplorerIcons::Picture(const QString& key) const {
    // Static, so that the returned reference stays valid for an unknown key. A reference to a
    // stored picture lasts only until the next Build.
    static const QImage none;
    const auto it = mPictures.constFind(key);
    return it == mPictures.constEnd() ? none : *it;
}

// Turns pixels back into points: 32 x 28 at ratio 2 gives 16 x 14. An unknown key gives an invalid
// size.
QSize ExplorerIcons::Size(const QString& key) const {
    const QImage& image = Picture(key);
    return image.isNull() ? QSize() : (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
}
