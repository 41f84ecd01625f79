#include "suite/svg/TarveshSVG.h"

#include "suite/svg/TarveshSVGPelmore.h"

#include <QDateTime>
#include <QPaintDevice>
#include <QPainter>
#include <limits>
#include <utility>

std::unique_ptr<TarveshSVG> TarveshSVG::instance;
bool TarveshSVG::mIsInitialized = false;
double TarveshSVG::initTime = 0;
QList<TarveshSVG::InitializedCallback> TarveshSVG::onInitialized;

namespace {

// The source stretched over a new width by height picture; null when that size cannot be made.
QImage stretched(const QImage& source, qint64 width, qint64 height) {
    // A size beyond the module's picture bounds is never allocated.
    if (!TarveshSVGPelmore::PictureSizeAllowed(width, height))
        return {};
    if (source.width() == width && source.height() == height)
        return source;
    return source.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TarveshSVG::TarveshSVG() {
    Constructor();
}

void TarveshSVG::Constructor() {
    TarveshSuite::BaseObject::Constructor();
    setIsInitialized(true);
}

void TarveshSVG::makeInstance() {
    if (!instance)
        instance.reset(new TarveshSVG());
}

void TarveshSVG::Initialize(const InitializedCallback& callback) {
    if (!mIsInitialized && initTime == 0) {
        // Microseconds since the epoch: only "above 0" matters, as the mark that start-up has begun.
        initTime = double(QDateTime::currentMSecsSinceEpoch()) * 1000;
        if (callback)
            onInitialized.append(callback);
        // The constructor marks the front end initialised, which runs the queue.
        makeInstance();
    } else if (!mIsInitialized) {
        if (callback)
            onInitialized.append(callback);
    } else if (callback) {
        callback();
    }
}

bool TarveshSVG::IsInitialized() {
    return mIsInitialized;
}

void TarveshSVG::setIsInitialized(bool value) {
    mIsInitialized = value;
    if (value)
        invokeDelegates();
}

void TarveshSVG::invokeDelegates() {
    // Taken out first, so that a callback that calls Initialize again is not run twice.
    const QList<InitializedCallback> callbacks = std::exchange(onInitialized, {});
    for (const InitializedCallback& callback : callbacks)
        if (callback)
            callback();
}

QImage TarveshSVG::Render(const QString& svg, qint64 width, qint64 height) {
    makeInstance();
    if (!mIsInitialized)
        return {};
    if (svg.isEmpty() || width <= 0 || height <= 0)
        return {};
    return instance->renderSVG(svg, width, height);
}

QImage TarveshSVG::renderSVG(const QString& svg, qint64 width, qint64 height) const {
    const QImage source = TarveshSVGPelmore::ToPicture(svg);
    // Text the module makes no picture of gives no picture here either, rather than an empty one
    // that would pass for a drawn icon.
    if (source.isNull())
        return {};
    return stretched(source, width, height);
}

QImage TarveshSVG::ToPicture(const QString& svg, qint64 width, qint64 height) {
    const QImage source = TarveshSVGPelmore::ToPicture(svg);
    if (source.isNull())
        return {};
    if (width < 0 && height < 0)
        return source;
    return stretched(source, width, height);
}

void TarveshSVG::DrawSVG(QPainter& g, const QString& svg, double x, double y, double destWidth,
                         double destHeight, double sourceX, double sourceY, double sourceWidth,
                         double sourceHeight) {
    const QImage source = TarveshSVGPelmore::ToPicture(svg);
    if (source.isNull() || !g.device())
        return;
    if (destWidth < 0)
        destWidth = source.width();
    if (destHeight < 0)
        destHeight = source.height();
    if (sourceWidth < 0)
        sourceWidth = source.width();
    if (sourceHeight < 0)
        sourceHeight = source.height();
    if (x > g.device()->width() || y > g.device()->height() || sourceX > source.width() ||
        sourceY > source.height())
        return;
    g.save();
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRectF(x, y, destWidth, destHeight), source,
                QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
    g.restore();
}
