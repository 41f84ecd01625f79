/*
 * Runs the probe program as a child process for the tests and gathers what it writes to standard
 * error into one log. The constructor prepares the environment, starts the process and its timer;
 * the waits then pump the process, since the log grows only while output is being read. The
 * destructor ends a child that still runs.
 */
#include "ProgramInstance.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

QString ProgramInstance::DSN() {
    return QStringLiteral("http://k@127.0.0.1:9/1");
}

QString ProgramInstance::Listening() {
    return QStringLiteral("Instance channel listening at");
}

ProgramInstance::ProgramInstance(const QString& root, const QStringList& arguments,
                                 const QString& workingFolder, const QStringList& environment) {
    QProcessEnvironment variables = TestEnvironment::ForChild(root);
    variables.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // Splits at the first equals sign only, so "A=b=c" sets A to "b=c"; an entry replaces a
    // variable of the same name set above.
    for (const QString& entry : environment)
        variables.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    mProcess.setProcessEnvironment(variables);
    mProcess.setWorkingDirectory(workingFolder.isEmpty() ? root : workingFolder);
    QObject::connect(&mProcess, &QProcess::readyReadStandardError,
                     [this] { mLog += QString::fromUtf8(mProcess.readAllStandardError()); });
    mTimer.start();
    mProcess.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN()} + arguments);
    EXPECT_TRUE(mProcess.waitForStarted(30000)) << mProcess.errorString().toStdString();
}

ProgramInstance::~ProgramInstance() {
    // Without this the child could outlive its test and still be the first instance for the next
    // start in the same root.
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(30000);
    }
}

bool ProgramInstance::waitForLog(const QString& text, qsizetype count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (mLog.count(text) < count) {
        if (timer.hasExpired(timeoutMs) || mProcess.state() == QProcess::NotRunning)
            return mLog.count(text) >= count;
        // Short waits let the timeout and the process state be checked again about every 200 ms.
        mProcess.waitForReadyRead(200);
        mLog += QString::fromUtf8(mProcess.readAllStandardError());
    }
    return true;
}

bool ProgramInstance::waitForExit(int timeoutMs) {
    // waitForFinished answers false for a process that has already ended (as it may have while
    // waitForLog read its last lines), which is the very outcome waited for.
    const bool ended = mProcess.state() == QProcess::NotRunning ? mProcess.error() != QProcess::FailedToStart
                                                                : mProcess.waitForFinished(timeoutMs);
    // Counts from just before the launch until this wait returns, so a late call gives a longer
    // time.
    mElapsed = mTimer.elapsed();
    mLog += QString::fromUtf8(mProcess.readAllStandardError());
    return ended;
}
