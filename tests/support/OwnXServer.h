#pragma once

#include "EventWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Tests of what other programs see (the X selection, drags from another program) need a window
// system, which the tests' offscreen platform does not have: a test executable starts an X server
// of its own and runs those of its cases there, in a second run of itself on the xcb platform,
// where the user's mouse and keys come through the X server (xdotool).
namespace OwnXServer {

constexpr int WaitMs = 30000;

// Whether this is the run on the X server, the one that marker names.
inline bool IsThisRun(const char* marker) {
    return qEnvironmentVariableIsSet(marker);
}

// Starts an X server and runs this executable's cases that filter names there, with marker set;
// expects that many of them to pass.
inline void RunCases(const char* marker, const QString& filter, int cases) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    ASSERT_FALSE(xvfb.isEmpty()) << "Xvfb is not installed (tools/setup.sh installs it)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is not installed (tools/setup.sh installs it)";
    QProcess server;
    // The server picks a display number that is free and writes it once it takes connections.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(WaitMs));
    ASSERT_TRUE(EventWait::Until([&] { return server.canReadLine() || server.state() != QProcess::Running; },
                                 WaitMs));
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
    ASSERT_GT(display.size(), 1) << server.readAllStandardError().toStdString();

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(run.waitForStarted(WaitMs));
    // No limit of its own: a limit shorter than the test's own under CTest failed a run that was
    // still working on a busy machine, and CTest ends the test (with this run) at its limit.
    const bool ended = run.waitForFinished(-1);
    const QByteArray log = run.readAll();
    EXPECT_TRUE(ended);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << log.toStdString();
    // As the test framework words it: "1 test.", "6 tests.".
    const QString passed = cases == 1 ? QStringLiteral("[  PASSED  ] 1 test.") : QStringLiteral("[  PASSED  ] %1 tests.").arg(cases);
    EXPECT_TRUE(log.contains(passed.toUtf8())) << log.toStdString();
    server.terminate();
    server.waitForFinished(WaitMs);
}

// The user's hand: input through the X server, as a person's mouse and keyboard give it (the
// engine does not always act on events a test hands to the window's widgets as it does on the
// user's). This process handles its events meanwhile.
inline void Hand(const QStringList& steps) {
    QProcess hand;
    hand.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), steps);
    EXPECT_TRUE(EventWait::Until([&] { return hand.state() == QProcess::NotRunning; }, WaitMs));
    EXPECT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().toStdString();
}

} // namespace OwnXServer
