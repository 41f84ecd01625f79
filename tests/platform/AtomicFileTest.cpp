#include "TestEnvironment.h"

#include "platform/AtomicFile.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A writer killed in the middle of a large write leaves the old file or the new one, never a mix.
TEST(AtomicFileTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("large.md"));
    const QByteArray oldBytes(1 << 20, 'o');
    const QByteArray newBytes(256 << 20, 'n');
    for (int delayMs : {5, 40, 200}) {
        TestEnvironment::WriteFile(path, oldBytes);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::Write(path, newBytes);
            _exit(0);
        }
        usleep(delayMs * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = TestEnvironment::ReadFile(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "after " << delayMs << " ms: " << now.size() << " bytes";
    }
}
