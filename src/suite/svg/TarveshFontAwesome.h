#pragma once

#include "suite/base/BaseObject.h"
#include "suite/colours/Color.h"
#include "suite/colours/ColorGroup.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <future>
#include <memory>
#include <optional>

// The icon set of the whole interface: icons by style and name as pictures in a colour. The icon
// data (one JSON object per style, icon name to SVG text) is generated at build time into the
// resources folder and parsed once, on first use.
class TarveshFontAwesome : public TarveshSuite::BaseObject {
public:
    enum class IconTypes : qint64 { Regular = 0, Solid = 1, Brands = 2 };

    // The icon as a width by height picture (sizes truncated to whole pixels), stretched over the
    // whole picture: black on transparent without a colour, else every pixel in the colour with
    // only the opacity varying. A null image when a size truncates to 0 or the icon cannot be
    // drawn. A leading "fa-" (any case) is dropped from the name.
    // Raises RuntimeException "Empty icon name supplied." and "Invalid icon dimensions supplied:
    // WxH" (size not above 0), KeyNotFoundException for a style the data lacks and "Icon name
    // 'NAME' does not exist.", RuntimeException "Icon named 'NAME' does not appear to have any
    // data.", and IOException / JSONException when the icon data cannot be read.
    static QImage Render(IconTypes type, const QString& name, const std::optional<ColorGroup>& color,
                         double width, double height);
    // The icon names of one style, in the order of the icon data.
    static QStringList Names(IconTypes type);

    // The icon (black, with anti-aliased edges, on transparent) in the colour: the icon masks a
    // picture filled with the colour; a colour's own transparency scales the result's opacity.
    static QImage Colorize(const QImage& icon, Color color);
    // Where the icon data is read from.
    static QString DataPath();
    // An icon drawn ahead: style, name and size as Render takes them.
    struct Ahead {
        IconTypes type;
        QString name;
        double width;
        double height;
    };
    // Starts reading the icon data on a thread of its own, so that the first icon drawn does not
    // wait for the parse; the first use takes the result (or its error). The icons given are drawn
    // there too, once the data is read: the first requests for them, in any colour, take those
    // drawings instead of drawing again. A request that Render would refuse is passed over here.
    // Main thread only.
    static void Preload(const QList<Ahead>& ahead = {});
    // Waits for a read started by Preload, whose drawing needs the application: called before the
    // application goes, also when the program ends before any icon was asked for. Main thread only.
    static void FinishPreloading();

private:
    struct Style {
        QStringList names;
        QHash<QString, QString> svg;
    };
    using IconData = QHash<QString, Style>;
    // The data and the icons drawn ahead with it (black, as Render draws them without a colour),
    // by style, name and whole-pixel size.
    struct Loaded {
        IconData icons;
        QHash<QString, QImage> ahead;
    };
    static IconData readIconData(const QString& path);
    static Loaded load(const QString& path, const QList<Ahead>& ahead);
    static QString shapeKey(IconTypes type, const QString& name, qint64 width, qint64 height);

    TarveshFontAwesome();
    void Constructor() override;
    static QString typeToString(IconTypes type);
    const Style& style(IconTypes type) const;
    static TarveshFontAwesome& shared();

    static std::unique_ptr<TarveshFontAwesome> instance;
    static std::future<Loaded> pending;
    IconData icons;
    // What a request for one of these, in a colour not drawn yet, starts from.
    QHash<QString, QImage> ahead;
    // Pictures drawn before, by style, name, size and colour: every document's header draws the
    // same icons again, and each opens before its page can start loading.
    QHash<QString, QImage> drawn;
    QMutex drawnLock;
};
