#include "TestEnvironment.h"

#include "platform/AtomicFile.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(AtomicFileTest, ReplacesTheWholeFileOrReportsWhyNot) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
    TestEnvironment::WriteFile(path, "a much longer old text than the new one");
    ASSERT_TRUE(AtomicFile::Write(path, "new"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("new"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("doc.md")}) << "no temporary left";

    QString error;
    const QString missing = QDir(root).filePath(QStringLiteral("gone/doc.md"));
    EXPECT_FALSE(AtomicFile::Write(missing, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    try {
        AtomicFile::WriteOrThrow(missing, "x", QStringLiteral("the page file"));
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write the page file \"") + missing));
        EXPECT_EQ(e.ErrorNumber(), 5);
    }
}
