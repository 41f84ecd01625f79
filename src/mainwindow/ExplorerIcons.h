#pragma once

#include "suite/svg/TarveshFontAwesome.h"

#include <QHash>
#include <QList>
#include <QImage>
#include <QString>

// The explorer's pictures by key ("home", "fileSelected", "pinSet", ...), rendered once per window
// from the solid icon style and reused by every paint. Each picture has its layout size in points;
// it is rendered at the window's pixel ratio so that it stays sharp on high-resolution screens.
class ExplorerIcons {
public:
    // Renders every picture; raises what the icon set raises when its data cannot be read.
    void Build(qreal pixelRatio);
    // The icons Build draws at that ratio, by style, name and size (the same icon in two colours
    // is one drawing), for drawing them ahead.
    static QList<TarveshFontAwesome::Ahead> Icons(qreal pixelRatio);
    // The picture of a key; a null image for an unknown key or before Build.
    const QImage& Picture(const QString& key) const;
    // The layout size of a key's picture in points.
    QSize Size(const QString& key) const;
    bool IsEmpty() const { return mPictures.isEmpty(); }

private:
    QHash<QString, QImage> mPictures;
};
