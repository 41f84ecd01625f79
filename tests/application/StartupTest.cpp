#include "TestEnvironment.h"

#include "application/App.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {
const char* ValidDSN = "http://0123456789abcdef0123456789abcdef@127.0.0.1:9/1";

QString probe() {
    return qEnvironmentVariable("QUENDREL_PROBE");
}
} // namespace

TEST(StartupTest, MissingDSNEndsWithExitCode1BeforeAnythingElse) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    for (const QString& dsn : {QString(), QStringLiteral("<<YOUR DSN>>")}) {
        const QString root = TestEnvironment::Reset();
        QProcess process;
        process.setProcessEnvironment(TestEnvironment::ForChild(root));
        process.start(probe(), {dsn});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << dsn.toStdString();
        // The settings store comes first and makes its folder; nothing after the crash reporter
        // runs, so there is neither a lock file nor a socket.
        const QDir folder(root + QStringLiteral("/config/com.tarveshdarevirazuruza.quendrel"));
        EXPECT_TRUE(folder.exists());
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    }
}

TEST(StartupTest, FirstStartMakesTheProgramFolderAndKeepsRunning) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QString root = TestEnvironment::Reset();
    QProcess process;
    process.setProcessEnvironment(TestEnvironment::ForChild(root));
    process.start(probe(), {QString::fromLatin1(ValidDSN)});
    ASSERT_TRUE(process.waitForStarted());
    const QString folder = root + QStringLiteral("/config/com.tarveshdarevirazuruza.quendrel");
    const QString lock = folder + QStringLiteral("/com.tarveshdarevirazuruza.quendrel.mutex");
    for (int i = 0; i < 300 && !QFileInfo::exists(lock); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo::exists(lock));
    // Still running: the program does not end when it has started.
    EXPECT_FALSE(process.waitForFinished(1500));
    process.kill();
    process.waitForFinished();
}

TEST(StartupTest, ExitCodesOfUnhandledErrors) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {255, 255}, {256, 1}, {-3, 1}, {70000, 1}};
    for (const auto& [errorNumber, exitCode] : cases)
        EXPECT_EQ(App::ExitCodeFor(errorNumber), exitCode) << errorNumber;
}

TEST(StartupTest, BuildDateTimeIsAFreshValueOfTheBuildMoment) {
    const QDateTime a = App::BuildDateTime();
    const QDateTime b = App::BuildDateTime();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toSecsSinceEpoch(), 1787329718);
    EXPECT_EQ(a.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(App::VersionText(), QStringLiteral("1.1.1.39"));
}
