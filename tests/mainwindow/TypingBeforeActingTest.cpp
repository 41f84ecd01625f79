// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp): a user types
// in the source and acts at once or a moment later, before the editor's one-second text report.
// Whatever the action, the typing is either written or asked about, never dropped.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
const QByteArray Original = "# Notes\r\n\r\nFirst line.\r\n";
const QByteArray Typed = "Added by hand.";
const QString SavePrompt = QStringLiteral("User: asked: You have made changes to the file notes.md.");
const QString ReloadQuestion = QStringLiteral("User: asked: File with edits has changed on disk");

// One run of the program with the "act" plan, in a root of its own.
struct ProgramRun {
    QString root;
    QString path;
    std::unique_ptr<QProcess> program;
    QString log;
};

std::unique_ptr<ProgramRun> start(const QString& parent, const QString& action, int delayMs, const QString& answers) {
    auto run = std::make_unique<ProgramRun>();
    run->root = QDir(parent).filePath(QStringLiteral("%1-%2").arg(action).arg(delayMs));
    run->path = QDir(run->root).filePath(QStringLiteral("docs/notes.md"));
    TestEnvironment::WriteFile(run->path, Original);
    QProcessEnvironment environment = TestEnvironment::ForChild(run->root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("act"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_ACTION"), action);
    environment.insert(QStringLiteral("QUENDREL_PROBE_DELAY_MS"), QString::number(delayMs));
    environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), answers);
    run->program = std::make_unique<QProcess>();
    run->program->setProcessEnvironment(environment);
    run->program->setWorkingDirectory(run->root);
    run->program->setProcessChannelMode(QProcess::MergedChannels);
    run->program->start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, run->path});
    EXPECT_TRUE(run->program->waitForStarted(30000)) << run->program->errorString().toStdString();
    return run;
}

void finish(ProgramRun& run) {
    const bool finished = run.program->waitForFinished(240000);
    EXPECT_TRUE(finished) << "the program did not end";
    if (!finished) {
        run.program->kill();
        run.program->waitForFinished(30000);
    }
    run.log = QString::fromUtf8(run.program->readAll());
    EXPECT_EQ(run.program->exitCode(), 0) << run.log.toStdString();
}

// No pause at all, a short one, and pauses on either side of the moment a hand moves from the
// keyboard to the mouse, all inside the editor's one-second report.
const int Delays[] = {0, 50, 300, 900};

// Runs one action after each delay (the runs side by side) and checks each run.
void forEachDelay(const QString& action, const QString& answers, const std::function<void(const ProgramRun&)>& check) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString parent = TestEnvironment::Reset();
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (int delay : Delays)
        runs.push_back(start(parent, action, delay, answers));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 after %2 ms").arg(action).arg(Delays[i]).toStdString());
        finish(*runs[i]);
        EXPECT_TRUE(runs[i]->log.contains(QStringLiteral("User: typed"))) << runs[i]->log.toStdString();
        check(*runs[i]);
    }
}

void expectSavedTyping(const ProgramRun& run) {
    const QByteArray saved = TestEnvironment::ReadFile(run.path);
    EXPECT_TRUE(saved.startsWith(Original)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(Typed)) << saved.toStdString() << "\n" << run.log.toStdString();
}
} // namespace

// Ctrl+S writes what was just typed, with no second press and no message.
TEST(TypingBeforeActingTest, SaveWritesTheTyping) {
    forEachDelay(QStringLiteral("save"), QString(), [](const ProgramRun& run) {
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: saved"))) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("User: asked:"))) << run.log.toStdString();
        expectSavedTyping(run);
    });
}

// Closing the document's row, File > Exit and the tray menu's Quit ask to save; "Yes" writes it.
TEST(TypingBeforeActingTest, ClosingAndQuittingAskAndYesWritesTheTyping) {
    for (const QString action : {QStringLiteral("close"), QStringLiteral("exit"), QStringLiteral("tray")}) {
        SCOPED_TRACE(action.toStdString());
        forEachDelay(action, QStringLiteral("Yes"), [](const ProgramRun& run) {
            EXPECT_EQ(run.log.count(QStringLiteral("User: asked:")), 1) << run.log.toStdString();
            EXPECT_TRUE(run.log.contains(SavePrompt)) << run.log.toStdString();
            expectSavedTyping(run);
        });
    }
}

// The file changes on disk just after the typing: the program asks before reloading, and "No"
// keeps the typing in the editor, still counted as an edit (quitting asks again; "No" there too).
TEST(TypingBeforeActingTest, AChangeOnDiskAsksAndNoKeepsTheTyping) {
    forEachDelay(QStringLiteral("disk"), QStringLiteral("No|No"), [](const ProgramRun& run) {
        EXPECT_TRUE(run.log.contains(ReloadQuestion)) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: typing kept, changed 1"))) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(SavePrompt)) << run.log.toStdString();
        // Nothing was written over the other program's change.
        EXPECT_EQ(TestEnvironment::ReadFile(run.path), Original + "Appended by another program.\n");
    });
}
