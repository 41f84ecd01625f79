// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp).
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");

// One run of the program in the test's folders with a plan for the user; gives its log once it
// has ended.
QString runProgram(const QString& root, const QString& plan, const QStringList& arguments, int* exitCode) {
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), plan);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN} + arguments);
    EXPECT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const bool finished = program.waitForFinished(180000);
    EXPECT_TRUE(finished) << "the program did not end";
    if (!finished) {
        program.kill();
        program.waitForFinished(30000);
    }
    *exitCode = program.exitCode();
    return QString::fromUtf8(program.readAll());
}
} // namespace

// Start with a document, edit its source, see the rendered page and the difference pane follow,
// save with Ctrl+S and quit with File > Exit; start again and find the document under File >
// Recent, which opens it in the rendered page made ready meanwhile.
TEST(EditSaveRecentTest, EditSaveQuitAndFindTheFileInRecent) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("docs/notes.md"));
    TestEnvironment::WriteFile(path, "# Notes\n\nFirst line.\n");

    int exitCode = -1;
    const QString first = runProgram(root, QStringLiteral("edit"), {path}, &exitCode);
    EXPECT_EQ(exitCode, 0) << first.toStdString();
    for (const QString& line :
         {QStringLiteral("User: document shown: ") + path, QStringLiteral("User: typed"),
          QStringLiteral("User: rendered page and difference follow"), QStringLiteral("User: saved")})
        EXPECT_TRUE(first.contains(line)) << line.toStdString() << "\n" << first.toStdString();
    const QByteArray saved = TestEnvironment::ReadFile(path);
    EXPECT_TRUE(saved.startsWith("# Notes\n\nFirst line.\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Added by hand.")) << saved.toStdString();

    const QString second = runProgram(root, QStringLiteral("recent"), {}, &exitCode);
    EXPECT_EQ(exitCode, 0) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("User: recent: ") + path + u'\n')) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("User: opened from Recent: ") + path)) << second.toStdString();
    // The page it shows in was made ready while the user looked at the home page.
    EXPECT_TRUE(second.contains(QStringLiteral("User: page heading: Notes\n"))) << second.toStdString();
}
