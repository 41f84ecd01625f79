// The real program, driven by the probe's scripted user (tests/support/ProbeUser.cpp, plan
// "export"): with the source as the first view, so that the rendered page is still to be made, the
// user exports the document as the rendered page and quits, closes the window or closes the
// document, at once (the export waits for its page) or while the page is laid out for the PDF. The
// export waiting for its page goes with what it served: nothing crashes, nothing is said about a
// page that could not be made, and quitting ends the program with status 0. A PDF that was being
// made is written whole or not at all.
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
const QString DSN = QStringLiteral("http://k@127.0.0.1:9/1");
const QByteArray Document = "# Exported as it went\n\nA paragraph with *emphasis*.\n\n```js\nconst x = 1;\n```\n";

struct ExportRun {
    QString form;
    QString action;
    QString moment;
    QString root;
    QString target;
    std::unique_ptr<QProcess> program;
    QString log;
};

std::unique_ptr<ExportRun> start(const QString& parent, const QString& form, const QString& action,
                                 const QString& moment) {
    auto run = std::make_unique<ExportRun>();
    run->form = form;
    run->action = action;
    run->moment = moment;
    run->root = QDir(parent).filePath(form + u'-' + action + u'-' + moment);
    const QString path = QDir(run->root).filePath(QStringLiteral("docs/notes.md"));
    // Long enough for its page to take a while to lay out for the PDF.
    QByteArray text = Document;
    while (moment == QStringLiteral("printing") && text.size() < 256 * 1024)
        text += "A paragraph with *emphasis* and `code`, one of many.\n\n- one\n- two\n\n";
    TestEnvironment::WriteFile(path, text);
    run->target = QDir(run->root).filePath(form == QStringLiteral("html") ? QStringLiteral("docs/out.html")
                                                                          : QStringLiteral("docs/out.pdf"));
    QProcessEnvironment environment = TestEnvironment::ForChild(run->root);
    TestEnvironment::WriteFile(QDir(environment.value(QStringLiteral("XDG_CONFIG_HOME")))
                                   .filePath(QStringLiteral("com.tarveshdarevirazuruza.quendrel/settings.json")),
                               R"({"defaultView": "1"})");
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_USER"), QStringLiteral("export"));
    environment.insert(QStringLiteral("QUENDREL_PROBE_EXPORT"), form);
    environment.insert(QStringLiteral("QUENDREL_PROBE_ACTION"), action);
    environment.insert(QStringLiteral("QUENDREL_PROBE_MOMENT"), moment);
    environment.insert(QStringLiteral("QUENDREL_PROBE_TARGET"), run->target);
    run->program = std::make_unique<QProcess>();
    run->program->setProcessEnvironment(environment);
    run->program->setWorkingDirectory(run->root);
    run->program->setProcessChannelMode(QProcess::MergedChannels);
    run->program->start(qEnvironmentVariable("QUENDREL_PROBE"), QStringList{DSN, path});
    EXPECT_TRUE(run->program->waitForStarted(30000)) << run->program->errorString().toStdString();
    return run;
}

void finish(ExportRun& run) {
    SCOPED_TRACE((run.form + QStringLiteral(" then ") + run.action + u' ' + run.moment).toStdString());
    const bool ended = run.program->waitForFinished(240000);
    if (!ended) {
        run.program->kill();
        run.program->waitForFinished(30000);
    }
    run.log = QString::fromUtf8(run.program->readAll());
    const std::string log = run.log.toStdString();
    ASSERT_TRUE(ended) << "the program did not end\n" << log;
    EXPECT_EQ(run.program->exitStatus(), QProcess::NormalExit) << log;
    EXPECT_EQ(run.program->exitCode(), 0) << log;
    EXPECT_TRUE(run.log.contains(QStringLiteral("User: exporting"))) << log;
    if (run.action == QStringLiteral("window"))
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: window gone"))) << log;
    if (run.action == QStringLiteral("row"))
        EXPECT_TRUE(run.log.contains(QStringLiteral("User: row gone"))) << log;
    // Cancelled without a word: no message of a page that could not be made, nor any other.
    EXPECT_FALSE(run.log.contains(QStringLiteral("User: asked:"))) << log;
    // An export that was done before its document went is whole.
    if (QFileInfo::exists(run.target)) {
        const QByteArray written = TestEnvironment::ReadFile(run.target);
        if (run.form == QStringLiteral("html"))
            EXPECT_TRUE(written.contains("Exported as it went")) << written.constData();
        else
            EXPECT_TRUE(written.trimmed().endsWith("%%EOF"));
    }
}

TEST(LeavingDuringExportTest, QuittingOrClosingWhileAnExportWaitsForThePageEndsWell) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
    const QString parent = TestEnvironment::Reset();
    const QStringList ways = {QStringLiteral("exit"), QStringLiteral("window"), QStringLiteral("row")};
    const struct {
        QString form;
        QString moment;
        QStringList actions;
    } groups[] = {
        {QStringLiteral("html"), QStringLiteral("at once"), ways},
        {QStringLiteral("pdf"), QStringLiteral("at once"), ways},
        {QStringLiteral("print"), QStringLiteral("at once"), ways},
        {QStringLiteral("pdf"), QStringLiteral("printing"), ways},
        {QStringLiteral("print"), QStringLiteral("printing"), {QStringLiteral("exit")}},
    };
    // The ways to leave side by side, one group at a time.
    for (const auto& group : groups) {
        std::vector<std::unique_ptr<ExportRun>> runs;
        for (const QString& action : group.actions)
            runs.push_back(start(parent, group.form, action, group.moment));
        for (const std::unique_ptr<ExportRun>& run : runs)
            finish(*run);
    }
}

} // namespace
