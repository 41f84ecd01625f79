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

// One start of the program with the "act" plan, in a root of its own: one round for each of its
// delays, each on a document of its own (docs/<delay>/notes.md).
struct ProgramRun {
    QString root;
    std::unique_ptr<QProcess> program;
    QString log;
};

// What one round did: its document and its part of the program's log.
struct Round {
    int delayMs = 0;
    QString path;
    QString log;
};

QString roundPath(const QString& root, int delayMs) {
    return QDir(root).filePath(QStringLiteral("docs/%1/notes.md").arg(delayMs));
}

std::unique_ptr<ProgramRun> start(const QString& parent, const QString& action, const std::vector<int>& delays,
                                  const QString& answers) {
    auto run = std::make_unique<ProgramRun>();
    run->root = QDir(parent).filePath(QStringLiteral("%1-%2").arg(action).arg(delays.front()));
    QStringList delayList;
    QStringList later;
    for (int delay : delays) {
        TestEnvironment::WriteFile(roundPath(run->root, delay), Original);
        delayList << QString::number(delay);
        if (delay != delays.front())
            later << roundPath(run->root, delay);
    }
    QProcessEnvironment environment = TestEnvironment::ForChild(run->root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("act"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_ACTION"), action);
    environment.insert(QStringLiteral("QUENDREL_PROBE_DELAY_MS"), delayList.join(u'|'));
    environment.insert(QStringLiteral("QUENDREL_PROBE_FILES"), later.join(u'|'));
    // Each round answers its own questions.
    environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), QStringList(delays.size(), answers).join(u'|'));
    run->program = std::make_unique<QProcess>();
    run->program->setProcessEnvironment(environment);
    run->program->setWorkingDirectory(run->root);
    run->program->setProcessChannelMode(QProcess::MergedChannels);
    run->program->start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, roundPath(run->root, delays.front())});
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

// The round of the delay: its part of the log runs from its "round" line to the next round's.
Round roundOf(const ProgramRun& run, int delayMs) {
    Round round{delayMs, roundPath(run.root, delayMs), QString()};
    const QString marker = QStringLiteral("User: round %1\n").arg(delayMs);
    const qsizetype from = run.log.indexOf(marker);
    EXPECT_GE(from, 0) << "no round after " << delayMs << " ms:\n" << run.log.toStdString();
    if (from < 0)
        return round;
    const qsizetype to = run.log.indexOf(QStringLiteral("User: round "), from + marker.size());
    round.log = run.log.mid(from, to < 0 ? -1 : to - from);
    return round;
}

// No pause at all, a short one, and pauses on either side of the moment a hand moves from the
// keyboard to the mouse, all inside the editor's one-second report.
const std::vector<int> Delays = {0, 50, 300, 900};

// Does the action after each delay and checks each round. An action that leaves the program
// running has all its rounds in one program, one after another; one that ends it (File > Exit, the
// tray's Quit) has a program for each delay, side by side.
void forEachDelay(const QString& action, const QString& answers, const std::function<void(const Round&)>& check) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString parent = TestEnvironment::Reset();
    const bool quits = action == QStringLiteral("exit") || action == QStringLiteral("tray");
    std::vector<std::unique_ptr<ProgramRun>> runs;
    if (quits)
        for (int delay : Delays)
            runs.push_back(start(parent, action, {delay}, answers));
    else
        runs.push_back(start(parent, action, Delays, answers));
    for (const std::unique_ptr<ProgramRun>& run : runs)
        finish(*run);
    for (size_t i = 0; i < Delays.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 after %2 ms").arg(action).arg(Delays[i]).toStdString());
        const Round round = roundOf(*runs[quits ? i : 0], Delays[i]);
        EXPECT_TRUE(round.log.contains(QStringLiteral("User: typed"))) << round.log.toStdString();
        check(round);
    }
}

void expectSavedTyping(const Round& run) {
    const QByteArray saved = TestEnvironment::ReadFile(run.path);
    EXPECT_TRUE(saved.startsWith(Original)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(Typed)) << saved.toStdString() << "\n" << run.log.toStdString();
}
} // namespace

// Ctrl+S writes what was just typed, with no second press and no message.
TEST(TypingBeforeActingTest, SaveWritesTheTyping) {
    forEachDelay(QStringLiteral("save"), QString(), [](const Round& run) {
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: saved"))) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("User: asked:"))) << run.log.toStdString();
        expectSavedTyping(run);
    });
}

// Closing the document's row, File > Exit and the tray menu's Quit ask to save; "Yes" writes it.
TEST(TypingBeforeActingTest, ClosingAndQuittingAskAndYesWritesTheTyping) {
    for (const QString action : {QStringLiteral("close"), QStringLiteral("exit"), QStringLiteral("tray")}) {
        SCOPED_TRACE(action.toStdString());
        forEachDelay(action, QStringLiteral("Yes"), [](const Round& run) {
            EXPECT_EQ(run.log.count(QStringLiteral("User: asked:")), 1) << run.log.toStdString();
            EXPECT_TRUE(run.log.contains(SavePrompt)) << run.log.toStdString();
            expectSavedTyping(run);
        });
    }
}

// The file changes on disk just after the typing: the program asks before reloading, and "No"
// keeps the typing in the editor, still counted as an edit (closing it or quitting asks again; "No"
// there too).
TEST(TypingBeforeActingTest, AChangeOnDiskAsksAndNoKeepsTheTyping) {
    forEachDelay(QStringLiteral("disk"), QStringLiteral("No|No"), [](const Round& run) {
        EXPECT_TRUE(run.log.contains(ReloadQuestion)) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: typing kept, changed 1"))) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(SavePrompt)) << run.log.toStdString();
        // Nothing was written over the other program's change.
        EXPECT_EQ(TestEnvironment::ReadFile(run.path), Original + "Appended by another program.\n");
    });
}
