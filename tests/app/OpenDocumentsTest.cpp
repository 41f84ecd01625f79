/*
 * Starts the real program twice on one scratch root and checks that the second start passes its
 * document to the first and then quits. Program gives both processes the same home, config, cache,
 * temporary and runtime folders under that root. Evidence comes from standard error: waitForLog is
 * the one place that reads it into mLog, so log() shows what had arrived by the last wait.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
const QString Listening = QStringLiteral("Instance channel listening at");
const QString Rendered = QStringLiteral("Document rendered: ");

// The real program in the test's own folders, with its log collected.
class Program {
public:
    Program(const QString& root, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each folder is made before the process starts, so the variables point at existing places
        // inside the test's root instead of the user's own.
        for (const auto& [name, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                           std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"TMPDIR", "tmp"},
                                           std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            QDir(root).mkpath(QString::fromLatin1(folder));
            environment.insert(QString::fromLatin1(name), QDir(root).filePath(QString::fromLatin1(folder)));
        }
        ::chmod(QFile::encodeName(QDir(root).filePath(QStringLiteral("runtime"))).constData(), 0700);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt may log elsewhere when no terminal is attached; this keeps the messages on standard
        // error, where waitForLog reads them.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        mProcess.setProcessEnvironment(environment);
        mProcess.setWorkingDirectory(root);
        mProcess.start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN} + arguments);
        // EXPECT, because a fatal ASSERT cannot be used in a constructor.
        EXPECT_TRUE(mProcess.waitForStarted(30000)) << mProcess.errorString().toStdString();
    }
    ~Program() {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(30000);
        }
    }
    // Searches everything logged so far, so a text that came earlier succeeds at once. An ended
    // process stops the wait before the timeout does.
    bool waitForLog(const QString& text, int timeoutMs = 90000) {
        QElapsedTimer timer;
        timer.start();
        while (!mLog.contains(text)) {
            if (timer.hasExpired(timeoutMs) || mProcess.state() == QProcess::NotRunning)
                return mLog.contains(text);
            // Short waits let the loop look at the timer and the process state about five times a
            // second while the log is silent.
            mProcess.waitForReadyRead(200);
            mLog += QString::fromUtf8(mProcess.readAllStandardError());
        }
        return true;
    }
    QProcess& process() { return mProcess; }
    const QString& log() const { return mLog; }

private:
    QProcess mProcess;
    QString mLog;
};

class OpenDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
        mRoot = TestEnvironment::Reset();
    }
    QString document(const QString& relative) const {
        const QString path = QDir(mRoot).filePath(relative);
        TestEnvironment::WriteFile(path, "# Heading\n\nText\n");
        return path;
    }
    QString mRoot;
};
} // namespace

// The document named on the command line is shown, rendered, in the first window; a later start
// with another document hands it to that window.
TEST_F(OpenDocumentsTest, CommandLineDocumentsOpenRenderedInTheFirstInstancesWindow) {
    const QString first = document(QStringLiteral("docs/first.md"));
    // The space in the name checks that the path survives the hand-over whole.
    const QString second = document(QStringLiteral("docs/second one.md"));
    Program program(mRoot, {first});
    // The newline makes the match cover the full path, not just the beginning of a longer one.
    ASSERT_TRUE(program.waitForLog(Rendered + first + u'\n')) << program.log().toStdString();

    Program later(mRoot, {second});
    ASSERT_TRUE(later.process().waitForFinished(60000));
    EXPECT_EQ(later.process().exitCode(), 0);
    EXPECT_TRUE(program.waitForLog(Rendered + second + u'\n')) << program.log().toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}
