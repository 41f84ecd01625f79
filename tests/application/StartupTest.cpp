#include "KilledWrite.h"
#include "ProgramInstance.h"
#include "TestEnvironment.h"

#include "application/App.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
const char* ValidDSN = "http://0123456789abcdef0123456789abcdef@127.0.0.1:9/1";
const QString ProgramFolder = QStringLiteral("com.tarveshdarevirazuruza.quendrel");

QString probe() {
    return qEnvironmentVariable("QUENDREL_PROBE");
}
} // namespace

TEST(StartupTest, MissingDSNEndsWithExitCode1BeforeAnythingElse) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    for (const QString& dsn : {QString(), QStringLiteral("<<YOUR DSN>>")}) {
        const QString root = TestEnvironment::Reset();
        QProcess process;
        process.setProcessEnvironment(TestEnvironment::ForChild(root));
        process.start(probe(), {dsn});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << dsn.toStdString();
        // The settings store comes first and makes its folder; nothing after the crash reporter
        // runs, so there is neither a lock file nor a socket.
        const QDir folder(root + QStringLiteral("/config/com.tarveshdarevirazuruza.quendrel"));
        EXPECT_TRUE(folder.exists());
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
    }
}

TEST(StartupTest, FirstStartMakesTheProgramFolderAndKeepsRunning) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QString root = TestEnvironment::Reset();
    QProcess process;
    process.setProcessEnvironment(TestEnvironment::ForChild(root));
    process.start(probe(), {QString::fromLatin1(ValidDSN)});
    ASSERT_TRUE(process.waitForStarted());
    const QString folder = root + QStringLiteral("/config/com.tarveshdarevirazuruza.quendrel");
    const QString lock = folder + QStringLiteral("/com.tarveshdarevirazuruza.quendrel.mutex");
    for (int i = 0; i < 300 && !QFileInfo::exists(lock); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo::exists(lock));
    // Still running: the program does not end when it has started.
    EXPECT_FALSE(process.waitForFinished(1500));
    process.kill();
    process.waitForFinished();
}

TEST(StartupTest, ExitCodesOfUnhandledErrors) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {255, 255}, {256, 1}, {-3, 1}, {70000, 1}};
    for (const auto& [errorNumber, exitCode] : cases)
        EXPECT_EQ(App::ExitCodeFor(errorNumber), exitCode) << errorNumber;
}

TEST(StartupTest, BuildDateTimeIsAFreshValueOfTheBuildMoment) {
    const QDateTime a = App::BuildDateTime();
    const QDateTime b = App::BuildDateTime();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toSecsSinceEpoch(), 1787329718);
    EXPECT_EQ(a.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(App::VersionText(), QStringLiteral("1.1.1.39"));
}

// A document named on the command line takes the place of the home page without the home page's
// view being shown for the moment before (a view shown and hidden before its page loaded keeps the
// engine drawing for as long as the program runs); the home page is shown when there is no
// document to show instead (a missing file opens as an empty document). A path that does not open
// as named is told by name.
TEST(StartupTest, TheFirstViewShownIsTheDocumentToShow) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    struct Case {
        const char* name;
        QStringList arguments;
        QString firstShown;
        bool homeShown;
        // The message the user is shown, %1 standing for the root folder; empty: none.
        QString told;
    };
    const Case cases[] = {
        {"a document", {QStringLiteral("a.md")}, QStringLiteral("a.md"), false, {}},
        {"a missing document", {QStringLiteral("missing.md")}, QStringLiteral("missing.md"), false,
         QStringLiteral("\"%1/missing.md\" does not exist yet. It opens as a new document, and your first save "
                        "creates it.")},
        {"a file that is no document", {QStringLiteral("notes.txt")}, QStringLiteral("home"), true,
         QStringLiteral("\"%1/notes.txt\" cannot be opened: it is not a Markdown (.md) file.")},
        {"a missing folder", {QStringLiteral("gone")}, QStringLiteral("home"), true,
         QStringLiteral("There is no file or folder \"%1/gone\".")},
        {"no document", {}, QStringLiteral("home"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = TestEnvironment::Reset();
        for (const QString& name : {QStringLiteral("a.md"), QStringLiteral("notes.txt")}) {
            QFile file(QDir(root).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("# Title\n\nSome text.\n");
        }
        ProgramInstance program(root, c.arguments, root, {QStringLiteral("QUENDREL_PROBE_USER=views")});
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: settled"), 1, 120000)) << program.log().toStdString();
        if (!c.told.isEmpty()) {
            ASSERT_TRUE(program.waitForLog(QStringLiteral("User: asked: ") + c.told.arg(root) + u'\n', 1, 60000))
                << program.log().toStdString();
        }
        const QString log = program.log();
        const qsizetype first = log.indexOf(QStringLiteral("User: shown: "));
        ASSERT_GE(first, 0) << log.toStdString();
        const QString shown = log.mid(first + 13).section(u'\n', 0, 0).trimmed();
        EXPECT_EQ(shown, c.firstShown) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("User: shown: home")), c.homeShown) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("User: asked: ")), c.told.isEmpty() ? 0 : 1) << log.toStdString();
    }
}

// The timeline of start-up (QUENDREL_STARTUP_TIMES): every step once, in the order start-up takes
// them, the page's own times with them; nothing of it without the variable.
TEST(StartupTest, TheStepsOfStartUpAreLoggedInOrderWhenAsked) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QStringList steps{QStringLiteral("application made"),   QStringLiteral("settings read"),
                            QStringLiteral("single-instance check"), QStringLiteral("window built"),       QStringLiteral("document opened"),
                            QStringLiteral("document view made"), QStringLiteral("page load started"),
                            QStringLiteral("rendered")};
    const QStringList pageSteps{QStringLiteral("navigation"), QStringLiteral("responseEnd"),
                                QStringLiteral("corvel-script-start"), QStringLiteral("corvel-first-render"),
                                QStringLiteral("corvel-first-render-end")};
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        const QString root = TestEnvironment::Reset();
        QFile file(QDir(root).filePath(QStringLiteral("a.md")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Title\n\nSome text.\n");
        file.close();
        QStringList environment{QStringLiteral("QUENDREL_PROBE_USER=views")};
        if (asked)
            environment << QStringLiteral("QUENDREL_STARTUP_TIMES=1");
        ProgramInstance program(root, {QStringLiteral("a.md")}, root, environment);
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: settled"), 1, 120000)) << program.log().toStdString();
        if (!asked) {
            EXPECT_FALSE(program.log().contains(QStringLiteral("Start-up time"))) << program.log().toStdString();
            continue;
        }
        ASSERT_TRUE(program.waitForLog(QStringLiteral("Start-up time page navigation:"), 1, 120000))
            << program.log().toStdString();
        const QString log = program.log();
        const auto timeOf = [&log](const QString& step) -> double {
            const QString line = QStringLiteral("Start-up time %1: ").arg(step);
            const qsizetype at = log.indexOf(line);
            if (at < 0 || log.indexOf(line, at + 1) >= 0)
                return -1;
            bool ok = false;
            const double ms = log.mid(at + line.size()).section(u' ', 0, 0).toDouble(&ok);
            return ok ? ms : -1;
        };
        double before = 0;
        for (const QString& step : steps) {
            const double at = timeOf(step);
            EXPECT_GE(at, before) << step.toStdString() << "\n" << log.toStdString();
            before = std::max(before, at);
        }
        // The page's times are on the wall clock, read to the millisecond.
        before = timeOf(QStringLiteral("document view made")) - 2;
        for (const QString& step : pageSteps) {
            const double at = timeOf(QStringLiteral("page ") + step);
            EXPECT_GE(at, before) << step.toStdString() << "\n" << log.toStdString();
            before = std::max(before, at);
        }
        EXPECT_LE(timeOf(QStringLiteral("page corvel-first-render-end")), timeOf(QStringLiteral("rendered")) + 2)
            << log.toStdString();
    }
}

// Documents behind the shown one (several named on the command line, as a file manager hands them
// over) make no page while the user does nothing: a hundred of them rendering for the explorer kept
// the renderer busy for a minute. Their headings come when the user opens their row.
TEST(StartupTest, ADocumentBehindTheShownOneRendersWhenItsRowIsOpened) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QString root = TestEnvironment::Reset();
    const std::pair<const char*, const char*> files[] = {
        {"behind.md", "# Behind\n\nText.\n\n## Under it\n\n# Second\n"},
        {"shown.md", "# Shown\n\nSome text.\n"},
    };
    for (const auto& [name, text] : files) {
        QFile file(QDir(root).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ProgramInstance program(root, {QStringLiteral("behind.md"), QStringLiteral("shown.md")}, root,
                            {QStringLiteral("QUENDREL_PROBE_USER=headings")});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("User: headings of"), 1, 120000)) << program.log().toStdString();
    const QString log = program.log();
    EXPECT_TRUE(log.contains(QStringLiteral("User: behind behind.md: pending true"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("User: headings of behind.md: Behind|Second"))) << log.toStdString();
}

// File > Exit chosen around the moment start-up settles (when the update check and the next
// document's page start) ends the program, and a check it cut short is not taken for one that
// reached the server (here nobody listens at the update address, so no check may be recorded).
TEST(StartupTest, QuitAroundStartUpSettlingEndsTheProgram) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    struct Case {
        const char* name;
        const char* moment;
        int delayMs; // -1: within the moment's own signal
        QStringList arguments;
    };
    const QStringList document{QStringLiteral("a.md")};
    const Case cases[] = {
        {"as start-up is done", "started", -1, document},
        {"just after start-up is done", "started", 0, document},
        {"as the first document renders", "settled", -1, document},
        {"during the update check's wait", "settled", 0, document},
        {"as the next document's page is made", "settled", 1000, document},
        {"during the update check's wait without a document", "settled", 0, {}},
        {"during the update check's wait, the document missing", "settled", 0, {QStringLiteral("missing.md")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = TestEnvironment::Reset();
        TestEnvironment::WriteFile(QDir(root).filePath(QStringLiteral("a.md")), "# Title\n\nSome text.\n");
        ProgramInstance program(root, c.arguments, root,
                                {QStringLiteral("QUENDREL_PROBE_USER=quit"),
                                 QStringLiteral("QUENDREL_PROBE_MOMENT=") + QString::fromLatin1(c.moment),
                                 QStringLiteral("QUENDREL_PROBE_DELAY_MS=%1").arg(c.delayMs)});
        ASSERT_TRUE(program.waitForLog(QStringLiteral("User: quitting"), 1, 120000)) << program.log().toStdString();
        ASSERT_TRUE(program.waitForExit(60000)) << program.log().toStdString();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.log().toStdString();
        EXPECT_EQ(program.process().exitCode(), 0) << program.log().toStdString();
        QDirIterator settings(QDir(root).filePath(QStringLiteral("config")), {QStringLiteral("*.json")}, QDir::Files,
                              QDirIterator::Subdirectories);
        while (settings.hasNext()) {
            const QString path = settings.next();
            EXPECT_FALSE(TestEnvironment::ReadFile(path).contains("lastUpdateCheck"))
                << path.toStdString() << "\n" << program.log().toStdString();
        }
    }
}

// A save of a hard-linked document cut short while the program wrote the file, and another
// document's unfinished temporary beside it: the next start removes the temporary (and no file of
// another's naming), opens the recent document that has a kept copy and asks about it; "Yes" writes
// the saved text into the file, under both its names, and no leftover stays.
TEST(StartupTest, ASaveCutShortIsOfferedBackAtTheNextStart) {
    if (probe().isEmpty())
        GTEST_SKIP() << "QUENDREL_PROBE is not set";
    const QString root = TestEnvironment::Reset();
    const QDir docs(root + QStringLiteral("/docs"));
    const QString path = docs.filePath(QStringLiteral("notes.md"));
    const QString other = docs.filePath(QStringLiteral("notes, another name.md"));
    const QString draft = docs.filePath(QStringLiteral("draft.md"));
    const QString foreign = docs.filePath(QStringLiteral(".notes.md.k3j5h2g9a0b1c.tmp"));
    const QByteArray oldText = QByteArray("# Notes\n\nThe old paragraph.\n").repeated(2000);
    const QByteArray newText = QByteArray("# Notes\n\nThe paragraph as saved.\n").repeated(2000);
    TestEnvironment::WriteFile(path, oldText);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(WriteKilledAt(path, newText, AtomicFile::Step::FileHalfWritten));
    TestEnvironment::WriteFile(draft, "draft");
    ASSERT_TRUE(WriteKilledAt(draft, "draft, longer", AtomicFile::Step::TemporaryHalfWritten));
    TestEnvironment::WriteFile(foreign, "another program's");
    const auto leftovers = [&] {
        return docs.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".quendrel-"));
    };
    // The kept copy with its record, and the draft's temporary.
    ASSERT_EQ(leftovers().size(), 3) << leftovers().join(u' ').toStdString();

    // The document is a recent one.
    const QString settings = QStringLiteral("%1/config/%2/settings.json").arg(root, ProgramFolder);
    TestEnvironment::WriteFile(settings,
                               QStringLiteral("{\"recents\": \"[\\\"%1\\\"]\"}").arg(path).toUtf8());
    const QString answers = QDir(root).filePath(QStringLiteral("answers"));
    TestEnvironment::WriteFile(answers, "Yes\n");
    ProgramInstance program(
        root, {}, root,
        {QStringLiteral("QUENDREL_PROBE_USER=hold"), QStringLiteral("QUENDREL_PROBE_ANSWERS=") + answers});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("User: answered: Yes"), 1, 120000))
        << program.log().toStdString();
    EXPECT_TRUE(program.log().contains(
        QStringLiteral("User: question: The last save of the file notes.md was cut short.")))
        << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("User: document shown: ") + path, 1, 120000))
        << program.log().toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(path), newText);
    EXPECT_EQ(TestEnvironment::ReadFile(other), newText);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(foreign), QByteArray("another program's"));
    EXPECT_EQ(TestEnvironment::ReadFile(draft), QByteArray("draft"));
}
