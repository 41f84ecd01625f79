#include "EventWait.h"
#include "SentryTestServer.h"
#include "TestEnvironment.h"
#include "TinyDisk.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the probe to its end while this process keeps serving requests.
int run(const QString& dsn, const QString& plan) {
    QProcess process;
    QProcessEnvironment environment = TestEnvironment::ForChild(TestEnvironment::Reset());
    environment.insert(QStringLiteral("QUENDREL_PROBE_RAISE"), plan);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(qEnvironmentVariable("QUENDREL_PROBE"), {dsn});
    EXPECT_TRUE(process.waitForStarted());
    (void)EventWait::Until([&] { return process.state() == QProcess::NotRunning; }, 90000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the probe did not end: " << plan.toStdString();
        return -1;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << plan.toStdString();
    return process.exitCode();
}

// One start of the program on a document that the probe's user edits (the "act" plan, whose typing
// is a line at the end) and then meets an unhandled error, error number 7: the report's Cancel is
// pressed and every message is answered in turn from replies.
struct EditedRun {
    int exitCode = -1;
    QString log;
};

EditedRun runEdited(const QString& root, const QString& document, const QString& replies) {
    QProcess process;
    QProcessEnvironment environment = TestEnvironment::ForChild(root);
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("act"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_ACTION"), QStringLiteral("raise"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_REPLIES"), replies);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A crash-report service nobody listens on: the report stays queued.
    process.start(qEnvironmentVariable("QUENDREL_PROBE"),
                  {QStringLiteral("http://k@127.0.0.1:9/1"), document});
    EXPECT_TRUE(process.waitForStarted(30000));
    EditedRun run;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << "the program did not end";
    }
    run.log = QString::fromUtf8(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace

// An unhandled error ends the program, but no edit goes with it unasked: before the exit each
// document with unsaved edits is offered for saving, as File > Exit offers it. "Yes" writes it and
// "No" lets it go, and the program ends with the error's number. "Cancel", and a save that fails
// (told), keep the program with the document and its edits.
TEST(ErrorExitTest, AnUnhandledErrorOffersEachEditedDocumentBeforeTheExit) {
    if (qEnvironmentVariableIsEmpty("QUENDREL_PROBE"))
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QByteArray original = "# Notes\n\nFirst line.\n";
    const QString exitMessage = QStringLiteral(
        "User: asked: The application will now exit.\nPlease restart the application to continue.");
    const QString question = QStringLiteral("User: asked: You have made changes to the file notes.md.");
    const struct {
        const char* name;
        QString replies;
        bool fullDisk;
        int exitCode;
        bool written;
    } cases[] = {
        {"Yes", QStringLiteral("OK|Yes"), false, 7, true},
        {"No", QStringLiteral("OK|No"), false, 7, false},
        {"Cancel", QStringLiteral("OK|Cancel"), false, 0, false},
        {"Yes on a full disk", QStringLiteral("OK|Yes|OK"), true, 0, false},
    };
    const QString parent = TestEnvironment::Reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = QDir(parent).filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QString folder = QDir(root).filePath(QStringLiteral("docs"));
        std::unique_ptr<TinyDisk> disk;
        if (c.fullDisk) {
            disk = std::make_unique<TinyDisk>(folder);
            if (!disk->Mounted()) {
                ADD_FAILURE() << "a disk of its own could not be mounted here";
                continue;
            }
        }
        const QString document = QDir(folder).filePath(QStringLiteral("notes.md"));
        TestEnvironment::WriteFile(document, original);
        if (disk)
            ASSERT_TRUE(disk->Fill(QStringLiteral("filler")));
        const EditedRun run = runEdited(root, document, c.replies);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.log.toStdString();
        // The question comes after the report, and before the program ends.
        const qsizetype reported = run.log.indexOf(QStringLiteral("User: error report shown"));
        const qsizetype asked = run.log.indexOf(question);
        EXPECT_GE(reported, 0) << run.log.toStdString();
        EXPECT_GT(asked, reported) << run.log.toStdString();
        EXPECT_GT(run.log.indexOf(exitMessage), reported) << run.log.toStdString();
        const QByteArray onDisk = TestEnvironment::ReadFile(document);
        EXPECT_EQ(onDisk.contains("Added by hand."), c.written) << onDisk.toStdString();
        EXPECT_TRUE(onDisk.startsWith(original)) << onDisk.toStdString();
        if (c.exitCode == 0) {
            // Kept: the window and the edit are still there, and the quit that follows asks again.
            EXPECT_TRUE(run.log.contains(QStringLiteral("User: kept: changed yes, rows 2")))
                << run.log.toStdString();
            EXPECT_EQ(run.log.count(question), 2) << run.log.toStdString();
        } else {
            EXPECT_FALSE(run.log.contains(QStringLiteral("User: kept:"))) << run.log.toStdString();
            EXPECT_EQ(run.log.count(question), 1) << run.log.toStdString();
        }
        if (c.fullDisk)
            // The failed save is told: one more message after the question, before the window is kept.
            EXPECT_EQ(run.log.count(QStringLiteral("User: asked:")), 4) << run.log.toStdString();
    }
}

TEST(ErrorExitTest, UnhandledErrorEndsTheProcessWithANonZeroCode) {
    if (qEnvironmentVariableIsEmpty("QUENDREL_PROBE"))
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    SentryTestServer server;
    ASSERT_TRUE(server.Listen());

    EXPECT_EQ(run(server.DSN(), QStringLiteral("0:cancel")), 1);
    EXPECT_EQ(run(server.DSN(), QStringLiteral("300:cancel")), 1);
    EXPECT_TRUE(server.Requests().isEmpty());

    EXPECT_EQ(run(server.DSN(), QStringLiteral("7:send")), 7);
    QByteArrayList targets;
    for (const auto& request : server.Requests())
        targets << request.target;
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (QByteArrayList{"/api/42/envelope/", "/api/42/store/"}));
    for (const auto& request : server.Requests())
        if (request.target == "/api/42/store/") {
            EXPECT_TRUE(request.body.contains("\"value\":\"Probe failure - ErrorNumber: 7\""));
        }
}
