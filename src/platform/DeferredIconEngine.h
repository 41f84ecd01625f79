#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QStringList>
#include <optional>

// An icon whose image files are read the first time it is drawn or measured, not when it is made.
// QIcon reads and decodes every image a file holds as it is added; for the program's largest
// pictures (1024 and 2048 pixels square) that is a few hundred milliseconds of work, which an icon
// that is only passed along in case a window needs it (the update check's logo) should not cost.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QStringList files) : mFiles(std::move(files)) {}

    // An icon of the files (each added at its own sizes), read when first used.
    static QIcon Icon(const QStringList& files);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    bool isNull() override;
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override;

    // Whether the files have been read.
    bool isRead() const { return mIcon.has_value(); }

private:
    QIcon& icon();

    QStringList mFiles;
    std::optional<QIcon> mIcon;
};
