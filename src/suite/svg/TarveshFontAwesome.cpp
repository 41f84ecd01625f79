/*
 * Turns named icons into coloured pictures, reading their SVG texts from one JSON file. A single
 * shared instance is made on first use and takes its data from a background read if one was
 * started, else reads the file itself. A request passes from name and size checks to the cache of
 * finished pictures, then to the black drawings made ahead, and only then to the SVG renderer;
 * colouring comes last. A preload has effect only before that instance exists.
 */
#include "suite/svg/TarveshFontAwesome.h"

#include "platform/Json.h"
#include "platform/RuntimeException.h"
#include "platform/KnownFolders.h"
#include "suite/svg/TarveshSVG.h"

#include <QFile>
#include <QPainter>

std::unique_ptr<TarveshFontAwesome> TarveshFontAwesome::instance;
std::future<TarveshFontAwesome::Loaded> TarveshFontAwesome::pending;

QString TarveshFontAwesome::DataPath() {
    return KnownFolders::Resources() + QStringLiteral("/lib/fontawesome/icons.json");
}

TarveshFontAwesome::TarveshFontAwesome() {
    Constructor();
}

void TarveshFontAwesome::Constructor() {
    TarveshSuite::BaseObject::Constructor();
    // A read under way is waited for; its error is raised here, as a read of our own would.
    if (pending.valid()) {
        // Taking the result also empties the future, so after a failed background read the next
        // attempt reads the file itself.
        Loaded loaded = pending.get();
        icons = std::move(loaded.icons);
        ahead = std::move(loaded.ahead);
    } else {
        icons = readIconData(DataPath());
    }
    TarveshSVG::Initialize();
}

TarveshFontAwesome::IconData TarveshFontAwesome::readIconData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The icon data cannot be read: %1").arg(path));
    const Json::Value data = Json::ParseOrThrow(QString::fromUtf8(file.readAll()));
    if (!data.is_object())
        throw JSONException(QStringLiteral("The icon data is not a JSON object."));
    IconData result;
    for (const auto& [styleKey, members] : data.items()) {
        // Top-level entries that are not objects are no styles and are skipped.
        if (!members.is_object())
            continue;
        Style& entry = result[Json::Q(styleKey)];
        for (const auto& [iconName, svg] : members.items()) {
            const QString key = Json::Q(iconName);
            // The hash has no order of its own, so the list keeps the one in which the data is
            // walked.
            entry.names.append(key);
            entry.svg.insert(key, Json::ToText(svg));
        }
    }
    return result;
}

namespace {
// Sizes beyond any picture truncate to 0 and so give no picture.
qint64 whole(double size) {
    // 24.9 gives 24 and 0.5 gives 0.
    return size < 1e9 ? qint64(size) : 0;
}

QString withoutPrefix(const QString& name) {
    return name.left(3).compare(QLatin1String("fa-"), Qt::CaseInsensitive) == 0 ? name.mid(3) : name;
}
} // namespace

// Solid "user" at 16 by 16 gives "1 16 16 user". The name is filled in last, so a percent sign in
// it is not taken for a placeholder.
QString TarveshFontAwesome::shapeKey(IconTypes type, const QString& name, qint64 width, qint64 height) {
    return QStringLiteral("%1 %2 %3 %4").arg(qint64(type)).arg(width).arg(height).arg(name);
}

// Runs on the preload's thread, so it fills only its own result and calls TarveshSVG::ToPicture,
// which, unlike Render there, needs no front-end instance.
TarveshFontAwesome::Loaded TarveshFontAwesome::load(const QString& path, const QList<Ahead>& ahead) {
    Loaded loaded{readIconData(path), {}};
    // The first icons a window draws: on this thread they cost the window nothing.
    for (const Ahead& icon : ahead) {
        const QString name = withoutPrefix(icon.name);
        const qint64 width = whole(icon.width), height = whole(icon.height);
        const auto style = loaded.icons.constFind(typeToString(icon.type));
        if (style == loaded.icons.constEnd() || width <= 0 || height <= 0)
            continue;
        const auto svg = style->svg.constFind(name);
        const QString key = shapeKey(icon.type, name, width, height);
        // Unknown, empty and repeated icons are passed over, as an exception here would cost the
        // whole read.
        if (svg == style->svg.constEnd() || svg->isEmpty() || loaded.ahead.contains(key))
            continue;
        const QImage picture = TarveshSVG::ToPicture(*svg, width, height);
        if (!picture.isNull())
            loaded.ahead.insert(key, picture);
    }
    return loaded;
}

void TarveshFontAwesome::Preload(const QList<Ahead>& ahead) {
    // The async policy starts the thread at once; a deferred read would run only when its result
    // is asked for.
    if (!instance && !pending.valid())
        pending = std::async(std::launch::async, &TarveshFontAwesome::load, DataPath(), ahead);
}

void TarveshFontAwesome::FinishPreloading() {
    // Waiting leaves the result, or its error, in place for a later first use.
    if (pending.valid())
        pending.wait();
}

TarveshFontAwesome& TarveshFontAwesome::shared() {
    // Stored only once made: a constructor that fails leaves no instance, so the next call tries
    // again.
    if (!instance)
        instance.reset(new TarveshFontAwesome());
    return *instance;
}

QString TarveshFontAwesome::typeToString(IconTypes type) {
    switch (type) {
    case IconTypes::Brands:
        return QStringLiteral("brands");
    case IconTypes::Regular:
        return QStringLiteral("regular");
    case IconTypes::Solid:
        return QStringLiteral("solid");
    }
    return {};
}

const TarveshFontAwesome::Style& TarveshFontAwesome::style(IconTypes type) const {
    const QString key = typeToString(type);
    const auto it = icons.constFind(key);
    if (it == icons.constEnd())
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(key));
    return it.value();
}

QImage TarveshFontAwesome::Render(IconTypes type, const QString& name, const std::optional<ColorGroup>& color,
                                  double width, double height) {
    // Comes before the argument checks, so unreadable icon data is reported ahead of a bad name or
    // size.
    TarveshFontAwesome& set = shared();
    if (name.isEmpty())
        throw RuntimeException(QStringLiteral("Empty icon name supplied."));
    const QString iconName = withoutPrefix(name);
    if (width <= 0 || height <= 0)
        throw RuntimeException(QStringLiteral("Invalid icon dimensions supplied: %1x%2")
                                   .arg(QString::number(width), QString::number(height)));
    const Style& styleIcons = set.style(type);
    const auto it = styleIcons.svg.constFind(iconName);
    if (it == styleIcons.svg.constEnd())
        throw KeyNotFoundException(QStringLiteral("Icon name '%1' does not exist.").arg(iconName));
    if (it.value().isEmpty())
        throw RuntimeException(
            QStringLiteral("Icon named '%1' does not appear to have any data.").arg(iconName));
    const QString shape = shapeKey(type, iconName, whole(width), whole(height));
    // The shape key plus the colour's value in hex, or "-" for none, keeps an uncoloured icon
    // apart from a black one.
    const QString key =
        shape + QLatin1Char(' ') + (color ? QString::number(color->Value().ToInteger(), 16) : QStringLiteral("-"));
    QImage icon;
    {
        // Held for the lookups only, not while drawing. Two threads may therefore draw the same
        // picture, and the later insert replaces an equal one.
        const QMutexLocker locker(&set.drawnLock);
        const auto found = set.drawn.constFind(key);
        if (found != set.drawn.constEnd())
            return *found;
        const auto drawnAhead = set.ahead.constFind(shape);
        if (drawnAhead != set.ahead.constEnd())
            icon = *drawnAhead;
    }
    if (icon.isNull())
        icon = TarveshSVG::Render(it.value(), whole(width), whole(height));
    const QImage picture = !color || icon.isNull() ? icon : Colorize(icon, color->Value());
    const QMutexLocker locker(&set.drawnLock);
    // A null picture is stored too, so an icon that cannot be drawn is not tried again at that
    // size and colour.
    set.drawn.insert(key, picture);
    return picture;
}

QStringList TarveshFontAwesome::Names(IconTypes type) {
    return shared().style(type).names;
}

QImage TarveshFontAwesome::Colorize(const QImage& icon, Color color) {
    // The mask: the icon drawn on white, so black where the icon is opaque and grey at its edges.
    QImage mask(icon.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter painter(&mask);
        painter.drawImage(0, 0, icon);
    }
    // Non-premultiplied, so that every pixel keeps exactly the colour and only the opacity varies.
    QImage picture(icon.size(), QImage::Format_ARGB32);
    // Color counts alpha as transparency, 0 being opaque, while qRgba wants opacity: alpha 128
    // becomes 127.
    const int opacity = 255 - color.Alpha();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* maskRow = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int coverage = 255 - qGray(maskRow[x]);
            // Adding 127 rounds to the nearest value instead of down: coverage 128 at opacity 127
            // is 16256, and 16383 / 255 gives 64 rather than 63.
            row[x] = qRgba(color.Red(), color.Green(), color.Blue(), (coverage * opacity + 127) / 255);
        }
    }
    return picture;
}
