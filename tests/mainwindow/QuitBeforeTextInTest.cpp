// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp, plan "wait"):
// the editor cannot hand over its text (its renderer is stopped after the document took a new text
// and keys were typed, as when a large document is still going in on a busy machine), and the user
// quits with File > Exit or the tray's Quit, or closes the document's row.
//
// The save question comes at once. "No" ends the program (or closes the row) without waiting for
// the editor: its renderer is still stopped when the program ends. "Yes" shows that the save waits,
// and writes the text whole once the editor has it; a renderer that ends meanwhile, or the wait's
// Cancel, leaves the document open with its edits and the file as it was.
// CTest label: process
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
const QByteArray Original = "# Notes\n\nFirst line.\n";
const QByteArray Rewritten = "# Rewritten\n\nBy the assistant.\nEDIT";
const QString SavePrompt = QStringLiteral("User: asked: You have made changes to the file notes.md.");
const QString NotSaved = QStringLiteral("User: asked: The document was not saved");
// A bound only: the program ends long before unless it is stuck.
constexpr int EndBoundMs = 120000;

struct Case {
    const char* action;
    const char* replies;
    const char* then;
};

struct Run {
    Case what;
    QString path;
    std::unique_ptr<QProcess> program;
    QString log;
};

std::unique_ptr<Run> start(const QString& parent, const Case& what, int index) {
    auto run = std::make_unique<Run>();
    run->what = what;
    const QString root = QDir(parent).filePath(QStringLiteral("run%1").arg(index));
    run->path = QDir(root).filePath(QStringLiteral("docs/notes.md"));
    TestEnvironment::WriteFile(run->path, Original);
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("wait"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_ACTION"), QString::fromLatin1(what.action));
    environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), QString::fromLatin1(what.replies));
    environment.insert(QStringLiteral("QUENDREL_PROBE_THEN"), QString::fromLatin1(what.then));
    run->program = std::make_unique<QProcess>();
    run->program->setProcessEnvironment(environment);
    run->program->setWorkingDirectory(root);
    run->program->setProcessChannelMode(QProcess::MergedChannels);
    run->program->start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, run->path});
    EXPECT_TRUE(run->program->waitForStarted(30000)) << run->program->errorString().toStdString();
    return run;
}

void finish(Run& run) {
    const bool finished = run.program->waitForFinished(EndBoundMs);
    if (!finished) {
        run.program->kill();
        run.program->waitForFinished(30000);
    }
    run.log = QString::fromUtf8(run.program->readAll());
    EXPECT_TRUE(finished) << "the program did not end\n" << run.log.toStdString();
    EXPECT_EQ(run.program->exitStatus(), QProcess::NormalExit) << run.log.toStdString();
    EXPECT_EQ(run.program->exitCode(), 0) << run.log.toStdString();
}

// The cases run side by side, each in a program of its own.
std::vector<std::unique_ptr<Run>> runAll(const std::vector<Case>& cases) {
    const QString parent = TestEnvironment::Reset();
    std::vector<std::unique_ptr<Run>> runs;
    for (size_t i = 0; i < cases.size(); ++i)
        runs.push_back(start(parent, cases[i], int(i)));
    for (const std::unique_ptr<Run>& run : runs)
        finish(*run);
    return runs;
}

std::string label(const Run& run) {
    return QStringLiteral("%1, replies %2, then %3")
        .arg(QLatin1String(run.what.action), QLatin1String(run.what.replies), QLatin1String(run.what.then))
        .toStdString();
}
} // namespace

// "No" ends the program, or closes the row, at once: the editor's renderer is still held when the
// program ends, and the file is as it was.
TEST(QuitBeforeTextInTest, NoEndsWithoutWaitingForTheEditor) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    for (const auto& run : runAll({{"exit", "No", ""}, {"tray", "No", ""}, {"close", "No", ""}})) {
        SCOPED_TRACE(label(*run));
        const std::string log = run->log.toStdString();
        EXPECT_TRUE(run->log.contains(QStringLiteral("User: typed (text in: no)"))) << log;
        EXPECT_EQ(run->log.count(QStringLiteral("User: asked:")), 1) << log;
        EXPECT_TRUE(run->log.contains(SavePrompt)) << log;
        EXPECT_TRUE(run->log.contains(QStringLiteral("User: renderer held at quit: yes"))) << log;
        EXPECT_EQ(TestEnvironment::ReadFile(run->path), Original) << log;
        if (QLatin1String(run->what.action) == QLatin1String("close"))
            EXPECT_TRUE(run->log.contains(QStringLiteral("User: row gone"))) << log;
    }
}

// "Yes" shows that the save waits; once the editor has the text it is written whole (the new text
// and the keys typed while it was going in), and the quit or the row's closing goes on.
TEST(QuitBeforeTextInTest, YesWaitsVisiblyThenWritesTheWholeText) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    for (const auto& run : runAll({{"exit", "Yes", "resume"}, {"tray", "Yes", "resume"}, {"close", "Yes", "resume"}})) {
        SCOPED_TRACE(label(*run));
        const std::string log = run->log.toStdString();
        EXPECT_TRUE(run->log.contains(QStringLiteral("User: waiting shown: Waiting for the editor to hand over the "
                                                     "text of notes.md")))
            << log;
        EXPECT_EQ(run->log.count(QStringLiteral("User: asked:")), 1) << log;
        EXPECT_EQ(TestEnvironment::ReadFile(run->path), Rewritten) << log;
        if (QLatin1String(run->what.action) == QLatin1String("close"))
            EXPECT_TRUE(run->log.contains(QStringLiteral("User: row gone"))) << log;
    }
}

// The editor's renderer ends during the wait (one message says the document was not saved), or the
// user cancels the wait (no message): the program stays, with the document and its edits, and the
// file as it was. Quitting then asks again.
TEST(QuitBeforeTextInTest, AWaitThatEndsWithoutTheTextKeepsTheProgramAndTheEdits) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    for (const auto& run : runAll({{"exit", "Yes|-|No", "kill"}, {"exit", "Yes|No", "cancel"}})) {
        SCOPED_TRACE(label(*run));
        const std::string log = run->log.toStdString();
        const bool killed = QLatin1String(run->what.then) == QLatin1String("kill");
        EXPECT_EQ(run->log.count(NotSaved), killed ? 1 : 0) << log;
        EXPECT_TRUE(run->log.contains(QStringLiteral("User: kept: changed yes, rows 1"))) << log;
        EXPECT_TRUE(run->log.contains(QStringLiteral("User: edits in the editor: yes"))) << log;
        EXPECT_EQ(run->log.count(SavePrompt), 2) << log;
        EXPECT_EQ(TestEnvironment::ReadFile(run->path), Original) << log;
    }
}
