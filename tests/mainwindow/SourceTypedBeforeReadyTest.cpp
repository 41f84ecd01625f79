// The real program, driven by the probe's scripted user ("early" in tests/support/ProbeUser.cpp): a
// user switches to the source and types at once, while the editor's renderer gets no time. Every
// key lands where it was typed, in order, and a heading asked for meanwhile is gone to.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
const QByteArray Bom = "\xEF\xBB\xBF";
const QByteArray Original = "# Keys\r\n\r\nSome text.\r\n\r\n## Second\r\n\r\nMore text.\r\n";

struct ProgramRun {
    QString path;
    QString log;
    int exitCode = -1;
};

ProgramRun runEarly(const QString& root, bool pageMadeAhead) {
    ProgramRun run;
    run.path = QDir(root).filePath(QStringLiteral("docs/keys.md"));
    TestEnvironment::WriteFile(run.path, Bom + Original);
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("early"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_HOLD_MS"), QStringLiteral("3000"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_WAIT_POOL"), pageMadeAhead ? QStringLiteral("1") : QString());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, run.path});
    EXPECT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const bool finished = program.waitForFinished(240000);
    if (!finished) {
        program.kill();
        program.waitForFinished(30000);
    }
    run.log = QString::fromUtf8(program.readAll());
    EXPECT_TRUE(finished) << "the program did not end:\n" << run.log.toStdString();
    run.exitCode = program.exitCode();
    return run;
}
} // namespace

// Whether the editor's page is loaded at the switch or was made ahead, the file is the old text
// with K1 where the caret was (the start), K2 at the end, its byte-order mark and CR LF endings
// kept, nothing else changed; the caret ends on the heading asked for last.
TEST(SourceTypedBeforeReadyTest, EveryKeyTypedBeforeTheTextIsInLandsInOrder) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString parent = TestEnvironment::Reset();
    for (const bool madeAhead : {false, true}) {
        SCOPED_TRACE(madeAhead ? "page made ahead" : "page loaded at the switch");
        const ProgramRun run = runEarly(QDir(parent).filePath(madeAhead ? QStringLiteral("ahead") : QStringLiteral("fresh")),
                                 madeAhead);
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: typed (text in: no)"))) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: renderer stopped"))) << run.log.toStdString();
        EXPECT_EQ(TestEnvironment::ReadFile(run.path), Bom + "K1" + Original + "K2") << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: caret row 4"))) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("User: asked:"))) << run.log.toStdString();
    }
}
