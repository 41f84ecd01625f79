/*
 * Builds a QIcon from the file list on the first request to draw or measure it and hands that
 * request on. The overrides that need the images go through icon(), so whichever comes first pays
 * for the reading and later ones reuse the result.
 */
#include "platform/DeferredIconEngine.h"

#include <QPainter>

QIcon DeferredIconEngine::Icon(const QStringList& files) {
    // The returned QIcon owns the engine and deletes it.
    return QIcon(new DeferredIconEngine(files));
}

QIcon& DeferredIconEngine::icon() {
    if (!mIcon) {
        mIcon.emplace();
        for (const QString& file : mFiles)
            mIcon->addFile(file);
    }
    return *mIcon;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().pixmap(size, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    return icon().pixmap(size, scale, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().actualSize(size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return icon().availableSizes(mode, state);
}

bool DeferredIconEngine::isNull() {
    return icon().isNull();
}

QIconEngine* DeferredIconEngine::clone() const {
    auto* copy = new DeferredIconEngine(mFiles);
    // A clone of an engine already read starts with its icon, while one of an unread engine stays
    // unread until used.
    copy->mIcon = mIcon;
    return copy;
}
