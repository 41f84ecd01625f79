#include "ProgramInstance.h"
#include "TestEnvironment.h"

#include "application/App.h"
#include "platform/Json.h"
#include "services/HomePage.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Listening = ProgramInstance::Listening();
using Instance = ProgramInstance;

// Every file and folder under root with its mode and owner, for a failure message.
QString listing(const QString& root) {
    QString text;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        text += QStringLiteral("%1 %2 uid=%3\n").arg(st.st_mode, 0, 8).arg(path).arg(st.st_uid);
    }
    return text + QStringLiteral("getuid=%1\n").arg(::getuid());
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUENDREL_PROBE")) << "run through ctest";
        mRoot = TestEnvironment::Reset();
    }

    QString programData() const {
        return QDir(mRoot).filePath(QStringLiteral("config/com.tarveshdarevirazuruza.quendrel"));
    }

    QString document(const QString& relative) const {
        const QString path = QDir(mRoot).filePath(relative);
        TestEnvironment::WriteFile(path, "# text\n");
        return path;
    }

    // Starts a later instance and checks that it hands over and ends with code 0 after its second.
    void handOver(const QStringList& arguments, const QString& workingFolder = {}) {
        Instance later(mRoot, arguments, workingFolder);
        ASSERT_TRUE(later.waitForExit());
        EXPECT_EQ(later.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.process().exitCode(), 0) << later.log().toStdString();
        EXPECT_GE(later.elapsed(), 900);
        EXPECT_FALSE(later.log().contains(Listening));
    }

    QString mRoot;
};
} // namespace

TEST_F(SingleInstanceTest, LaterStartsHandTheirDocumentOrAFocusRequestToTheFirst) {
    const QString path = document(QStringLiteral("work folder/notes [1].md"));
    Instance first(mRoot, {});
    ASSERT_TRUE(first.waitForLog(Listening)) << first.log().toStdString();

    // A relative path is resolved in the later instance's own working folder.
    handOver({QStringLiteral("notes [1].md")}, QFileInfo(path).absolutePath());
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Instance message: load=") + path + u'\n'))
        << first.log().toStdString();
    // A message that arrives while start-up still runs (the update check waits for the network)
    // is acted on once the window, the recent files and the home page exist.
    const qsizetype startedUp = first.log().indexOf(QStringLiteral("Start-up done"));
    EXPECT_GE(startedUp, 0) << first.log().toStdString();
    EXPECT_LT(startedUp, first.log().indexOf(QStringLiteral("Instance message:")));

    handOver({});
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Instance message: focus=Nil"))) << first.log().toStdString();

    // A one-character argument names no document.
    handOver({QStringLiteral("x")});
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Instance message: focus=Nil"), 2))
        << first.log().toStdString();
    EXPECT_EQ(first.log().count(QStringLiteral("Instance message: load=")), 1);
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, AKilledFirstInstanceDoesNotBlockTheNextStart) {
    {
        Instance crashed(mRoot, {});
        ASSERT_TRUE(crashed.waitForLog(Listening)) << crashed.log().toStdString();
        crashed.process().kill();
        ASSERT_TRUE(crashed.waitForExit());
    }
    // The socket file is still there.
    ASSERT_TRUE(QFileInfo::exists(QDir(programData()).filePath(QStringLiteral("mutex"))));

    Instance first(mRoot, {});
    ASSERT_TRUE(first.waitForLog(Listening)) << first.log().toStdString();
    const QString path = document(QStringLiteral("after crash.md"));
    handOver({path});
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Instance message: load=") + path))
        << first.log().toStdString();
}

TEST_F(SingleInstanceTest, TheFirstInstanceOpensItsOwnMarkdownDocumentAfterStartUp) {
    const QString markdown = document(QStringLiteral("docs/own.MD"));
    const QString text = document(QStringLiteral("docs/own.txt"));
    {
        Instance first(mRoot, {QStringLiteral("own.MD")}, QFileInfo(markdown).absolutePath());
        EXPECT_TRUE(first.waitForLog(QStringLiteral("Document-open request: ") + markdown))
            << first.log().toStdString();
        EXPECT_LT(first.log().indexOf(Listening),
                  first.log().indexOf(QStringLiteral("Document-open request")));
    }
    for (const QString& ignored : {text, QFileInfo(markdown).absolutePath()}) {
        Instance first(mRoot, {ignored});
        ASSERT_TRUE(first.waitForLog(Listening)) << first.log().toStdString();
        // By the time a later message is handled, the document-open request has run.
        handOver({});
        ASSERT_TRUE(first.waitForLog(QStringLiteral("focus=Nil"))) << first.log().toStdString();
        EXPECT_FALSE(first.log().contains(QStringLiteral("Document-open request")))
            << first.log().toStdString();
    }
}

TEST_F(SingleInstanceTest, StartUpWritesThePrivateHomePageAndRecordsNoUnreachedUpdateCheck) {
    const QString recent = document(QStringLiteral("my docs/a b.md"));
    Json::Value recents = Json::Value::array();
    recents.push_back(Json::Std(recent));
    Json::Value settings = Json::Value::object();
    settings["lastUpdateCheck"] = "not a date";
    settings["recents"] = Json::Std(Json::Dump(recents));
    TestEnvironment::WriteFile(QDir(programData()).filePath(QStringLiteral("settings.json")),
                               Json::DumpUtf8(settings, 2));

    Instance first(mRoot, {});
    ASSERT_TRUE(first.waitForLog(Listening)) << first.log().toStdString();
    handOver({});
    ASSERT_TRUE(first.waitForLog(QStringLiteral("focus=Nil"))) << first.log().toStdString();

    const auto stored =
        Json::Parse(TestEnvironment::ReadFile(QDir(programData()).filePath(QStringLiteral("settings.json"))));
    ASSERT_TRUE(stored);
    // The default update server (127.0.0.1:9) never answers: a check that reached no server is
    // not recorded, so the damaged date still counts as due and the next start checks again.
    EXPECT_EQ(Json::String(*stored, "lastUpdateCheck"), QStringLiteral("not a date"));

    // The private temporary folder lives in the runtime folder, where nobody else can take its name.
    const QString folder = QDir(mRoot).filePath(QStringLiteral("runtime/com.tarveshdarevirazuruza.quendrel"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0)
        << first.log().toStdString() << listing(mRoot).toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const QString home =
        QString::fromUtf8(TestEnvironment::ReadFile(QDir(folder).filePath(QStringLiteral("home.md"))));
    EXPECT_TRUE(home.contains(
        QStringLiteral("- [a b.md](recent://") + QString(recent).replace(u' ', QStringLiteral("%20")) +
        QStringLiteral(")<br /><sup>") + HomePage::EscapeInline(recent) + QStringLiteral("</sup>")))
        << home.toStdString();
}

TEST(CommandLineTest, ParseArgumentsSplitsAtSpacesOutsideQuotes) {
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("a \"b c\" d"),
         {QStringLiteral("a"), QStringLiteral("\"b c\""), QStringLiteral("d")}},
        {QStringLiteral("  one\ttwo   three "), {QStringLiteral("one\ttwo"), QStringLiteral("three")}},
        {QStringLiteral("\"C:\\\""), {QStringLiteral("\"C:\\\"")}},
        {QStringLiteral("x\"y z\""), {QStringLiteral("x"), QStringLiteral("\"y z\"")}},
        {QStringLiteral("\"open ended"), {QStringLiteral("open ended")}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(App::parseArguments(text), expected) << text.toStdString();
}

TEST(CommandLineTest, TheFirstArgumentNamesTheDocument) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("a b.md"));
    TestEnvironment::WriteFile(path, "x");
    const QString oldFolder = QDir::currentPath();
    QDir::setCurrent(root);

    auto pathOf = [](const QStringList& arguments) {
        const auto file = App::CommandLineDocument(arguments);
        return file ? file->NativePath() : QStringLiteral("<none>");
    };
    EXPECT_EQ(pathOf({}), QStringLiteral("<none>"));
    EXPECT_EQ(pathOf({path}), path);
    EXPECT_EQ(pathOf({QStringLiteral("a b.md")}), path);
    EXPECT_EQ(pathOf({QStringLiteral("\"") + path + QStringLiteral("\"")}), path);
    EXPECT_EQ(pathOf({QStringLiteral("a b.md"), QStringLiteral("other.md")}), path);
    EXPECT_EQ(pathOf({QStringLiteral("x")}), QStringLiteral("<none>"));
    EXPECT_EQ(pathOf({QStringLiteral("\"")}), QStringLiteral("<none>"));
    EXPECT_EQ(pathOf({QStringLiteral("/no/such/folder/a.md")}), QStringLiteral("<none>"));

    // Every argument names a path of its own, by the same rule, made absolute whether or not it
    // exists (the first instance tells what is missing); those naming none are passed over.
    const QString other = QDir(root).filePath(QStringLiteral("other.md"));
    EXPECT_EQ(App::CommandLinePaths({}), QStringList());
    EXPECT_EQ(App::CommandLinePaths({QStringLiteral("a b.md"), QStringLiteral("x"),
                                     QStringLiteral("\"") + other + u'"', QStringLiteral("/no/such/folder/a.md"),
                                     QStringLiteral("sub/../missing"), path}),
              QStringList({path, other, QStringLiteral("/no/such/folder/a.md"),
                           QDir(root).filePath(QStringLiteral("missing")), path}));
    QDir::setCurrent(oldFolder);
}

TEST(UpdateCheckTest, DueAfterEightWholeDaysOrWhenTheDateIsDamaged) {
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0, 0));
    auto at = [](const QDateTime& moment) { return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    const std::pair<QString, bool> cases[] = {
        {at(now.addDays(-7).addSecs(-23 * 3600)), false},
        {at(now.addDays(-8)), true},
        {at(now.addMonths(-1)), true},
        {at(now.addYears(-1)), true},
        {at(now.addSecs(-60)), false},
        {at(now.addDays(3)), false},
        {QStringLiteral("2026-03-01"), true},
        {QStringLiteral("2026-03-19"), false},
        {QStringLiteral("not a date"), true},
        {QString(), true},
    };
    for (const auto& [stored, due] : cases)
        EXPECT_EQ(App::UpdateCheckDue(stored, now), due) << stored.toStdString();
}

// The document named on the command line is shown, rendered, in the first window; a later start
// with another document hands it to that window, where it is rendered too.
TEST_F(SingleInstanceTest, CommandLineDocumentsOpenRenderedInTheFirstInstancesWindow) {
    const QString rendered = QStringLiteral("Document rendered: ");
    const QString first = document(QStringLiteral("docs/first.md"));
    const QString second = document(QStringLiteral("docs/second one.md"));
    Instance program(mRoot, {first});
    ASSERT_TRUE(program.waitForLog(rendered + first + u'\n', 1, 90000)) << program.log().toStdString();

    handOver({second});
    EXPECT_TRUE(program.waitForLog(rendered + second + u'\n', 1, 90000)) << program.log().toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

// The log says when the document shown is whole in its page, once: for a short document right
// after its render, for a long one (shown in two parts) after "Document rendered", which marks its
// first part.
TEST_F(SingleInstanceTest, TheLogSaysWhenTheWholeDocumentIsInItsPage) {
    const QString rendered = QStringLiteral("Document rendered: ");
    const QString complete = QStringLiteral("Document complete: ");
    const QString shortOne = document(QStringLiteral("docs/short.md"));
    const QString longOne = document(QStringLiteral("docs/long.md"));
    QByteArray text = "# Long\n\n";
    for (int i = 0; i < 3000; ++i)
        text += "Paragraph " + QByteArray::number(i) + " of a document long enough to come in two parts.\n\n";
    TestEnvironment::WriteFile(longOne, text);
    Instance program(mRoot, {shortOne});
    ASSERT_TRUE(program.waitForLog(complete + shortOne + u'\n', 1, 90000)) << program.log().toStdString();
    handOver({longOne});
    ASSERT_TRUE(program.waitForLog(complete + longOne + u'\n', 1, 90000)) << program.log().toStdString();
    const QString log = program.log();
    for (const QString& path : {shortOne, longOne}) {
        EXPECT_EQ(log.count(complete + path + u'\n'), 1) << log.toStdString();
        const qsizetype first = log.indexOf(rendered + path + u'\n');
        EXPECT_GE(first, 0) << log.toStdString();
        EXPECT_GT(log.indexOf(complete + path + u'\n'), first) << log.toStdString();
    }
}

// Several files named on a command line all open, in order: on the first start, and handed over by a
// later start, one "load=" message each.
TEST_F(SingleInstanceTest, EveryFileNamedOnTheCommandLineOpens) {
    const auto shown = [](const QString& path) {
        return QStringLiteral("User: shown: ") + QFileInfo(path).fileName() + u'\n';
    };
    // Each shown in the order named, after the one before it.
    const auto inOrder = [&](const QString& log, const QStringList& paths) {
        qsizetype at = 0;
        for (const QString& path : paths) {
            const qsizetype found = log.indexOf(shown(path), at);
            if (found < 0)
                return false;
            at = found + 1;
        }
        return true;
    };
    const QStringList firsts{document(QStringLiteral("docs/one.md")), document(QStringLiteral("docs/two.md")),
                             document(QStringLiteral("docs/three four.md"))};
    Instance program(mRoot, firsts, {}, {QStringLiteral("QUENDREL_PROBE_USER=views")});
    ASSERT_TRUE(program.waitForLog(shown(firsts.last()), 1, 120000)) << program.log().toStdString();
    EXPECT_TRUE(inOrder(program.log(), firsts)) << program.log().toStdString();

    QStringList later;
    for (int i = 1; i <= 5; ++i)
        later << document(QStringLiteral("later/l%1.md").arg(i));
    handOver(later);
    ASSERT_TRUE(program.waitForLog(shown(later.last()), 1, 120000)) << program.log().toStdString();
    const QString& log = program.log();
    EXPECT_TRUE(inOrder(log.mid(log.indexOf(QStringLiteral("Instance message received"))), later))
        << log.toStdString();
    for (const QString& path : later)
        EXPECT_EQ(log.count(QStringLiteral("Instance message received: load=") + path + u'\n'), 1)
            << path.toStdString() << log.toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

// A later start that names paths which do not exist hands them over all the same: the first
// instance tells the user, naming them, in one message for the start, and opens the missing
// Markdown file as a new document.
TEST_F(SingleInstanceTest, PathsALaterStartNamesThatDoNotExistAreToldByName) {
    Instance program(mRoot, {}, {}, {QStringLiteral("QUENDREL_PROBE_USER=views")});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Start-up done"))) << program.log().toStdString();
    const QString folder = QDir(mRoot).filePath(QStringLiteral("no such folder"));
    const QString markdown = QDir(mRoot).filePath(QStringLiteral("new notes.md"));
    handOver({folder, markdown});
    const QString told = QStringLiteral("User: asked: There is no file or folder \"%1\".\n\n\"%2\" does not exist yet. "
                                        "It opens as a new document, and your first save creates it.\n")
                             .arg(folder, markdown);
    EXPECT_TRUE(program.waitForLog(told, 1, 60000)) << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog(QStringLiteral("User: shown: new notes.md\n"), 1, 90000))
        << program.log().toStdString();
    EXPECT_EQ(program.log().count(QStringLiteral("User: asked: ")), 1) << program.log().toStdString();
    EXPECT_EQ(program.process().state(), QProcess::Running);
}
