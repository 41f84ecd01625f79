#include "suite/base/TarveshUUID.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
qint64 timePrefix(const QString& id) {
    bool ok = false;
    const qint64 time = (id.left(8) + id.mid(9, 4)).toLongLong(&ok, 16);
    EXPECT_TRUE(ok) << id.toStdString();
    return time;
}
} // namespace

TEST(TarveshUUIDTest, VersionSevenTextWithTheCurrentTimeInFront) {
    const QRegularExpression format(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (int i = 0; i < 200; ++i) {
        // SQLite forms the milliseconds from a fraction, which may lose one.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() - 1;
        const QString id = TarveshUUID::Get();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(format.match(id).hasMatch()) << id.toStdString();
        EXPECT_GE(timePrefix(id), before) << id.toStdString();
        EXPECT_LE(timePrefix(id), after) << id.toStdString();
    }
}

TEST(TarveshUUIDTest, BurstIsStrictlyIncreasingEvenWithinOneMillisecond) {
    QStringList ids;
    ids.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        ids << TarveshUUID::Get();
    int sharedMilliseconds = 0;
    for (int i = 1; i < ids.size(); ++i) {
        ASSERT_LT(ids[i - 1], ids[i])
            << "at " << i << ": " << ids[i - 1].toStdString() << " then " << ids[i].toStdString();
        if (timePrefix(ids[i - 1]) == timePrefix(ids[i])) {
            ++sharedMilliseconds;
            // Ids of one millisecond differ only after the time.
            EXPECT_NE(ids[i - 1].mid(14), ids[i].mid(14));
        }
    }
    // A query takes microseconds, so most of the burst shares milliseconds; the order above must
    // hold for them.
    EXPECT_GT(sharedMilliseconds, 0);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
}
