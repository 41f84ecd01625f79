#include "TestEnvironment.h"

#include "platform/DeferredIconEngine.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

// An icon of image files reads them only when first drawn or measured, and then is what an icon
// made of the same files at once is: the same sizes, the same pictures; missing files make a null
// icon, as they do at once.
TEST(DeferredIconEngineTest, ReadsItsFilesWhenFirstUsedAndIsThenTheIconOfThem) {
    const QString root = TestEnvironment::Reset();
    QStringList files;
    for (const int side : {16, 32}) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(side == 16 ? Qt::red : Qt::blue);
        files << QDir(root).filePath(QStringLiteral("icon%1.png").arg(side));
        ASSERT_TRUE(image.save(files.last()));
    }
    QIcon direct;
    for (const QString& file : files)
        direct.addFile(file);

    auto* engine = new DeferredIconEngine(files);
    const QIcon deferred(engine);
    const QIcon copy = deferred;
    EXPECT_FALSE(engine->isRead());
    // Once asked, read; every question answered as the icon read at once answers it.
    EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
    EXPECT_TRUE(engine->isRead());
    EXPECT_FALSE(copy.isNull());
    for (const int side : {16, 24, 32, 64}) {
        EXPECT_EQ(copy.actualSize(QSize(side, side)), direct.actualSize(QSize(side, side))) << side;
        EXPECT_EQ(copy.pixmap(side).toImage(), direct.pixmap(side).toImage()) << side;
    }

    QIcon missing;
    missing.addFile(QDir(root).filePath(QStringLiteral("none.png")));
    EXPECT_EQ(DeferredIconEngine::Icon({QDir(root).filePath(QStringLiteral("none.png"))}).isNull(), missing.isNull());
    EXPECT_TRUE(DeferredIconEngine::Icon({}).isNull());
}
