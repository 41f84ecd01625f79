// The real program, driven by the probe's scripted user ("switch" in tests/support/ProbeUser.cpp):
// a user who has never shown a source opens a document, reads it, and switches to its source. The
// program has made an editor page ahead by itself, so the editor is ready as the switch shows it
// and the text is there with no page to load; how long that takes is tools/source_switch.sh's
// figure.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

TEST(FirstSourceSwitchTest, TheFirstSwitchOfARunFindsTheEditorReady) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("docs/read.md"));
    QByteArray text = "# Reading\n\n";
    for (int n = 1; n <= 100; ++n)
        text += "## Section " + QByteArray::number(n) + "\n\nSome *text* and `code`.\n\n";
    TestEnvironment::WriteFile(path, text);
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("switch"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_WAIT_POOL"), QStringLiteral("own"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_DELAY_MS"), QStringLiteral("0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{QStringLiteral("http://k@127.0.0.1:9/1"), path});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const bool finished = program.waitForFinished(240000);
    if (!finished) {
        program.kill();
        program.waitForFinished(30000);
    }
    const QString log = QString::fromUtf8(program.readAll());
    ASSERT_TRUE(finished) << "the program did not end:\n" << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("User: editor ready at the switch: yes"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("User: source shown after"))) << log.toStdString();
    // The file is only read.
    EXPECT_EQ(TestEnvironment::ReadFile(path), text);
}
