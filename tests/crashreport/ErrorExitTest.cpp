#include "EventWait.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the probe to its end while this process keeps serving requests.
int run(const QString& dsn, const QString& plan) {
    QProcess process;
    QProcessEnvironment environment = TestEnvironment::ForChild(TestEnvironment::Reset());
    environment.insert(QStringLiteral("QUENDREL_PROBE_RAISE"), plan);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(qEnvironmentVariable("QUENDREL_PROBE"), {dsn});
    EXPECT_TRUE(process.waitForStarted());
    (void)EventWait::Until([&] { return process.state() == QProcess::NotRunning; }, 90000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the probe did not end: " << plan.toStdString();
        return -1;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << plan.toStdString();
    return process.exitCode();
}

} // namespace

TEST(ErrorExitTest, UnhandledErrorEndsTheProcessWithANonZeroCode) {
    if (qEnvironmentVariableIsEmpty("QUENDREL_PROBE"))
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    SentryTestServer server;
    ASSERT_TRUE(server.Listen());

    EXPECT_EQ(run(server.DSN(), QStringLiteral("0:cancel")), 1);
    EXPECT_EQ(run(server.DSN(), QStringLiteral("300:cancel")), 1);
    EXPECT_TRUE(server.Requests().isEmpty());

    EXPECT_EQ(run(server.DSN(), QStringLiteral("7:send")), 7);
    QByteArrayList targets;
    for (const auto& request : server.Requests())
        targets << request.target;
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (QByteArrayList{"/api/42/envelope/", "/api/42/store/"}));
    for (const auto& request : server.Requests())
        if (request.target == "/api/42/store/") {
            EXPECT_TRUE(request.body.contains("\"value\":\"Probe failure - ErrorNumber: 7\""));
        }
}
