// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp), on a 50 MB
// document: typing and Ctrl+S as soon as the window shows, while the editor may still be taking the
// text, and the program killed (SIGKILL) at a random moment from the first key on. Whatever the
// moment, the file afterwards is the old text or the old text with the typing: never the few typed
// bytes written over it, never shorter. The last round is not killed: the program quits by itself,
// with the 50 MB document open.
//
// Every other round starts with the source as the default view, where the editor's page is made as
// the document opens rather than when the source is first wanted: the same race by the other path,
// and without the rendered page of 50 MB that the default view builds first.
//
// The rounds run in four groups, each a CTest share of its own (rounds g, g+4, ...), so that
// they run side by side. QUENDREL_LARGE_DOCUMENT_ROUNDS sets the number of rounds (at least one).
// CTest label: process
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
constexpr int DefaultRounds = 20;
constexpr int Groups = 4;
// Bounds on waits for the program, which end as soon as it has done what is waited for; they only
// keep a program that never gets there from holding the run.
constexpr int StartBoundMs = 180000;
constexpr int EndBoundMs = 180000;

QByteArray largeDocument() {
    QByteArray text = "# Large\n\n";
    const QByteArray section = "## Part\n\nA paragraph of plain text that fills the document, line by line.\n\n";
    text.reserve(50 * 1024 * 1024 + section.size());
    while (text.size() < 50 * 1024 * 1024)
        text += section;
    return text;
}

// Reads the program's output until it holds text; false if the program ended or the bound passed.
bool waitForOutput(QProcess& program, QByteArray& output, const QByteArray& text, int boundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!output.contains(text)) {
        if (program.state() != QProcess::Running || clock.elapsed() > boundMs)
            return false;
        if (program.waitForReadyRead(1000))
            output += program.readAll();
    }
    return true;
}
} // namespace

class LargeDocumentSaveTest : public ::testing::TestWithParam<int> {};

TEST_P(LargeDocumentSaveTest, TypingAndSavingAtOnceNeverShortensTheFile) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const int rounds = qMax(1, qEnvironmentVariableIsSet("QUENDREL_LARGE_DOCUMENT_ROUNDS")
                                   ? qEnvironmentVariableIntValue("QUENDREL_LARGE_DOCUMENT_ROUNDS")
                                   : DefaultRounds);
    const int group = GetParam();
    if (group >= rounds)
        GTEST_SKIP() << "no round in this group";
    const QString root = TestEnvironment::Reset();
    // Made once; each round works on a copy of its own.
    const QByteArray original = largeDocument();
    const QString master = QDir(root).filePath(QStringLiteral("large-original.md"));
    TestEnvironment::WriteFile(master, original);

    int written = 0;
    int refused = 0;
    for (int round = group; round < rounds; round += Groups) {
        SCOPED_TRACE(round);
        const bool last = round == rounds - 1;
        const bool sourceFirst = round % 2 == 1 && !last;
        const QString roundRoot = QDir(root).filePath(QStringLiteral("round%1").arg(round));
        const QString path = QDir(roundRoot).filePath(QStringLiteral("docs/large.md"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::copy(master, path));

        QProcessEnvironment environment = TestEnvironment::ForChild(roundRoot);
        if (sourceFirst)
            TestEnvironment::WriteFile(
                QDir(environment.value(QStringLiteral("XDG_CONFIG_HOME")))
                    .filePath(QStringLiteral("com.tarveshdarevirazuruza.quendrel/settings.json")),
                R"({"defaultView": "1"})");
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("big"));
        // Quitting asks about typing that was not saved, kept while the editor was still loading
        // (a refused save's message takes an answer first): it stays unsaved.
        environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), QStringLiteral("No|No"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, path});
        ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();

        QByteArray output;
        const bool typing = waitForOutput(program, output, "User: typing", StartBoundMs);
        if (typing && !last) {
            // Any moment of the typing, the save or what follows it.
            const int delayMs = int(QRandomGenerator::global()->bounded(1000));
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < delayMs && program.state() == QProcess::Running)
                if (program.waitForReadyRead(delayMs - int(clock.elapsed())))
                    output += program.readAll();
            program.kill();
        }
        const bool ended = program.waitForFinished(last ? EndBoundMs : 30000);
        if (!ended) {
            program.kill();
            program.waitForFinished(30000);
        }
        output += program.readAll();
        const std::string log = output.toStdString();
        ASSERT_TRUE(typing) << log;
        if (last) {
            // With the 50 MB document open, the program ends when asked to.
            EXPECT_TRUE(ended) << log;
            EXPECT_TRUE(output.contains("User: save done")) << log;
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log;
        }
        if (output.contains("User: save done: refused"))
            ++refused;

        const QByteArray after = TestEnvironment::ReadFile(path);
        if (after != original) {
            // The typing went in at the end, and nothing else changed.
            ++written;
            EXPECT_TRUE(after.startsWith(original)) << log;
            EXPECT_EQ(after.mid(original.size()), QByteArray("EDIT")) << log;
        }
        // The round's page files and copy go with it.
        QDir(roundRoot).removeRecursively();
    }
    // Every round either wrote the typing or refused it with a message; the counts are reported.
    RecordProperty("group", group);
    RecordProperty("rounds", rounds);
    RecordProperty("rounds_written", written);
    RecordProperty("rounds_refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Groups, LargeDocumentSaveTest, ::testing::Range(0, Groups));
