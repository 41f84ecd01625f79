// The real program, driven by the probe's scripted user ("switch" in tests/support/ProbeUser.cpp):
// a user who has never shown a source opens a document, reads it (or not at all), and switches to
// its source. The program has made an editor page ahead by itself, so the switch finds it and the
// text is there with no page of its own to load; how long that takes, as the user sees it, is
// tools/first_switch.py's figure.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Runs the probe's "switch" user on a document of a hundred sections; gives its log, or fails.
testing::AssertionResult runSwitch(const QString& waitPool, QString& log) {
    if (qEnvironmentVariableIsEmpty("QUENDREL_PROBE"))
        return testing::AssertionFailure() << "run through ctest";
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("docs/read.md"));
    QByteArray text = "# Reading\n\n";
    for (int n = 1; n <= 100; ++n)
        text += "## Section " + QByteArray::number(n) + "\n\nSome *text* and `code`.\n\n";
    TestEnvironment::WriteFile(path, text);
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("switch"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_WAIT_POOL"), waitPool);
    environment.insert(QStringLiteral("QUENDREL_PROBE_DELAY_MS"), QStringLiteral("0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{QStringLiteral("http://k@127.0.0.1:9/1"), path});
    if (!program.waitForStarted(30000))
        return testing::AssertionFailure() << program.errorString().toStdString();
    const bool finished = program.waitForFinished(240000);
    if (!finished) {
        program.kill();
        program.waitForFinished(30000);
    }
    log = QString::fromUtf8(program.readAll());
    if (!finished)
        return testing::AssertionFailure() << "the program did not end:\n" << log.toStdString();
    if (program.exitCode() != 0)
        return testing::AssertionFailure() << "exit code " << program.exitCode() << ":\n" << log.toStdString();
    // The file is only read.
    if (TestEnvironment::ReadFile(path) != text)
        return testing::AssertionFailure() << "the document's file changed";
    return testing::AssertionSuccess();
}
} // namespace

TEST(FirstSourceSwitchTest, TheFirstSwitchOfARunFindsTheEditorReady) {
    QString log;
    ASSERT_TRUE(runSwitch(QStringLiteral("own"), log));
    EXPECT_TRUE(log.contains(QStringLiteral("User: editor ready at the switch: yes"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("User: source shown after"))) << log.toStdString();
}

// A user who goes to the source the moment the start-up document shows: its editor's page was
// started with the document's own, so the switch takes that page (loaded or still loading) and
// loads none of its own, and the text shows.
TEST(FirstSourceSwitchTest, ASwitchAsTheStartUpDocumentShowsTakesThePageMadeWithIt) {
    QString log;
    ASSERT_TRUE(runSwitch(QStringLiteral("rendered"), log));
    EXPECT_TRUE(log.contains(QStringLiteral("User: page made ahead at the switch: yes"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("User: source shown after"))) << log.toStdString();
}
