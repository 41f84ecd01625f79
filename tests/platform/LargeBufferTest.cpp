#include "TestEnvironment.h"

#include "platform/LargeBuffer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Reading what is left of a file gives what readAll gives, for files below and above the size from
// which a buffer of its own is made, from the start and from a later place.
TEST(LargeBufferTest, ReadsWhatReadAllReads) {
    const QString root = TestEnvironment::Reset();
    for (const qsizetype size : {qsizetype(0), qsizetype(1000), qsizetype(9 * 1024 * 1024 + 7)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 23);
        const QString path = QDir(root).filePath(QStringLiteral("file%1").arg(size));
        TestEnvironment::WriteFile(path, bytes);
        for (const qsizetype from : {qsizetype(0), size / 3}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            ASSERT_TRUE(file.seek(from));
            const QByteArray read = LargeBuffer::ReadAll(file);
            EXPECT_EQ(file.error(), QFileDevice::NoError);
            EXPECT_EQ(read.size(), size - from);
            EXPECT_TRUE(read == bytes.sliced(from)) << size << " from " << from;
            EXPECT_TRUE(file.atEnd());
        }
    }
}
