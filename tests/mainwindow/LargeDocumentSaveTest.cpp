// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp), on a 50 MB
// document: typing and Ctrl+S as soon as the window shows, while the editor may still be taking the
// text. Whatever the moment, the file afterwards is the old text or the old text with the typing:
// never the few typed bytes written over it, never shorter.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
constexpr int Rounds = 20;

QByteArray largeDocument() {
    QByteArray text = "# Large\n\n";
    const QByteArray section = "## Part\n\nA paragraph of plain text that fills the document, line by line.\n\n";
    text.reserve(50 * 1024 * 1024 + section.size());
    while (text.size() < 50 * 1024 * 1024)
        text += section;
    return text;
}
} // namespace

TEST(LargeDocumentSaveTest, TypingAndSavingAtOnceNeverShortensTheFile) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("docs/large.md"));
    const QByteArray original = largeDocument();
    TestEnvironment::WriteFile(path, original);

    int written = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = TestEnvironment::ReadFile(path);
        QProcessEnvironment environment = TestEnvironment::ForChild(root);
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("big"));
        // Quitting asks about typing that was not saved: it stays unsaved.
        environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), QStringLiteral("No"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, path});
        ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
        const bool finished = program.waitForFinished(300000);
        if (!finished) {
            program.kill();
            program.waitForFinished(30000);
        }
        const QString log = QString::fromUtf8(program.readAll());
        ASSERT_TRUE(finished) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("User: save done"))) << log.toStdString();

        const QByteArray after = TestEnvironment::ReadFile(path);
        ASSERT_GE(after.size(), before.size()) << log.toStdString();
        ASSERT_TRUE(after.startsWith(before.left(before.size() - 64))) << log.toStdString();
        if (after != before) {
            // The typing went in at the end, and nothing else changed.
            ++written;
            EXPECT_TRUE(after.contains("EDIT")) << log.toStdString();
            EXPECT_LE(after.size(), before.size() + 8);
        }
    }
    // Every round either wrote the typing or said why not; the count is only reported.
    RecordProperty("rounds_written", written);
}
