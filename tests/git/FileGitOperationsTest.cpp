/*
 * Tests add, commit, push and fetch on real git repositories, along with the ways they end early:
 * no upstream, a hook that refuses, a step past its time limit, a runner destroyed while it works,
 * and a remote that wants a password or stays silent. A test builds a GitRepository, opens a
 * FileGit with OpenRunner, which waits for the opening chain, and then starts operations and waits
 * for their Updated signals. Results are checked twice, in what FileGit reports and in what git
 * says about the work folder and the upstream. The scripted dialog service records any question
 * asked on the way.
 */
#include "EventWait.h"
#include "GitRepository.h"
#include "TestEnvironment.h"

#include "git/FileGit.h"
#include "platform/ScriptedDialogService.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using Statuses = FileGit::Statuses;

namespace {

// Gives each test a fresh environment and its own scripted dialogs, and clears the dialog instance
// afterwards so that the script does not reach into later tests.
class FileGitOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::Reset();
        dialogs = ScriptedDialogService::Install();
    }
    void TearDown() override { DialogService::SetInstance(nullptr); }

    // Installs a pre-commit hook that writes its process id beside the mark, sleeps, then leaves a
    // mark that it ran to its end.
    static QString InstallSlowHook(const GitRepository& repo, int seconds) {
        // Git runs pre-commit before it creates the commit, so while the hook sleeps the step is
        // under way and no new commit exists yet.
        const QString hook = repo.Path(QStringLiteral(".git/hooks/pre-commit"));
        // The mark lies in Root, beside the work folder, so it never shows up as an untracked file
        // of the repository.
        const QString mark = repo.Root + QStringLiteral("/hook-finished");
        // Each arg() fills the lowest-numbered marker left, in all its places: the seconds go to
        // %1, then the path to both uses of %2. With 300 seconds the script reads "sleep 300". $$
        // is the id of the shell that runs the hook, the one process that could still write the
        // mark.
        GitRepository::Write(hook, QStringLiteral("#!/bin/sh\necho $$ > '%2.pid'\nsleep %1\ntouch '%2'\n")
                                       .arg(seconds)
                                       .arg(mark)
                                       .toUtf8());
        // Git skips a hook that is not executable, and the commit would then simply succeed.
        QFile::setPermissions(hook, QFile::permissions(hook) | QFile::ExeOwner);
        return mark;
    }

    // Whether the process runs (an ended one left unreaped by its new parent does not).
    static bool Running(const QByteArray& pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        // Linux keeps this file only while the process has an entry, so a failed open means it is
        // gone.
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The line reads like "1234 (pre-commit) S 1 ...". The name in brackets may itself hold a
        // bracket, so the last one is looked for; the state letter is two places after it, and Z
        // marks an ended process that nobody has reaped. A line without a bracket counts as not
        // running.
        const qsizetype end = line.lastIndexOf(')');
        return end >= 0 && line.mid(end + 2, 1) != "Z";
    }

    ScriptedDialogService* dialogs = nullptr;
};

} // namespace

// One runner and one spy carry the whole sequence, so the awaited count runs from 1 to 5; a step
// added in between shifts all the later numbers.
TEST_F(FileGitOperationsTest, AddCommitPushAndFetchEndToEnd) {
    GitRepository repo;
    const QString path = repo.Path(QStringLiteral("page.md"));
    GitRepository::Write(path, "# Page\n");
    auto git = OpenRunner(path);
    QSignalSpy updated(git.get(), &FileGit::Updated);
    ASSERT_EQ(git->CurrentStatus(), Statuses::Untracked);

    git->Add();
    ASSERT_TRUE(WaitForUpdated(updated, *git, 1));
    EXPECT_EQ(git->CurrentStatus(), Statuses::NewlyStaged);
    // Staging makes no commit, so there is still nothing ahead of the upstream.
    EXPECT_EQ(git->CommitDelta(), 0);

    git->Commit(QStringLiteral("Add the page"), QStringLiteral("With a heading."));
    ASSERT_TRUE(WaitForUpdated(updated, *git, 2));
    EXPECT_EQ(git->StatusCode(), 0);
    EXPECT_EQ(git->CurrentStatus(), Statuses::Unmodified);
    EXPECT_EQ(git->CommitDelta(), 1);
    // The stored message ends with one line end and git log adds another, hence the two at the
    // end.
    EXPECT_EQ(repo.Git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
              QStringLiteral("Add the page\n\nWith a heading.\n\n"));

    // Only the document is committed, not everything staged.
    GitRepository::Write(repo.Path(QStringLiteral("staged.md")), "staged\n");
    // Staged directly through git, behind the runner's back, so the index holds a second file when
    // Commit is called.
    repo.Git({QStringLiteral("add"), QStringLiteral("staged.md")});
    GitRepository::Write(path, "# Page\n\nMore.\n");
    // No Add comes before this: Commit must take the new text of a tracked file from the working
    // tree. The empty description must leave a message of the subject alone, without a blank
    // paragraph.
    git->Commit(QStringLiteral("More"), QString());
    ASSERT_TRUE(WaitForUpdated(updated, *git, 3));
    // Both local commits touch page.md and neither is pushed yet, so the count is 2; the push
    // below brings it back to 0.
    EXPECT_EQ(git->CommitDelta(), 2);
    EXPECT_EQ(repo.Git({QStringLiteral("show"), QStringLiteral("--name-only"), QStringLiteral("--format="),
                        QStringLiteral("HEAD")}),
              QStringLiteral("page.md\n"));
    EXPECT_EQ(repo.Git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
              QStringLiteral("More\n\n"));

    git->Push();
    ASSERT_TRUE(WaitForUpdated(updated, *git, 4));
    EXPECT_EQ(git->StatusCode(), 0) << git->StatusText().toStdString();
    EXPECT_EQ(git->CommitDelta(), 0);
    EXPECT_EQ(GitRepository::Git(repo.Upstream, {QStringLiteral("rev-parse"), QStringLiteral("main")}),
              repo.Git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));

    // A change made elsewhere arrives with Fetch; the unchanged file is replaced without a question.
    const QString elsewhere = repo.CloneElsewhere();
    GitRepository::Write(elsewhere + QStringLiteral("/page.md"), "# Page\n\nFrom elsewhere.\n");
    // The -a flag stages only files git already tracks, which works here because page.md came with
    // the clone after the push above.
    GitRepository::Git(elsewhere, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"),
                                   QStringLiteral("Elsewhere")});
    GitRepository::Git(elsewhere, {QStringLiteral("push"), QStringLiteral("-q")});
    git->Fetch();
    ASSERT_TRUE(WaitForUpdated(updated, *git, 5));
    EXPECT_EQ(git->StatusCode(), 0) << git->StatusText().toStdString();
    EXPECT_EQ(GitRepository::Read(path), QByteArray("# Page\n\nFrom elsewhere.\n"));
    // Fetch replaces the file's content but does not move the local branch, so the text that
    // arrived counts as a change against HEAD.
    EXPECT_EQ(git->CurrentStatus(), Statuses::Modified);
    EXPECT_TRUE(dialogs->History().isEmpty());
}

TEST_F(FileGitOperationsTest, FetchAsksBeforeReplacingLocalChanges) {
    struct Case {
        const char* answer;
        QByteArray expected;
    };
    // Both answers start from the same conflict: the upstream holds "from elsewhere" and the
    // working tree "local edit", while the local commit still has the first text.
    const Case cases[] = {
        {"No", "local edit\n"},
        {"Yes", "from elsewhere\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestEnvironment::Reset();
        // One dialog service serves both cases; without this the second would find two questions
        // where it expects one.
        dialogs->ClearHistory();
        GitRepository repo;
        const QString elsewhere = repo.CloneElsewhere();
        GitRepository::Write(elsewhere + QStringLiteral("/doc.md"), "from elsewhere\n");
        GitRepository::Git(elsewhere, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"),
                                       QStringLiteral("Elsewhere")});
        GitRepository::Git(elsewhere, {QStringLiteral("push"), QStringLiteral("-q")});

        const QString path = repo.Path(QStringLiteral("doc.md"));
        GitRepository::Write(path, "local edit\n");
        auto git = OpenRunner(path);
        QSignalSpy updated(git.get(), &FileGit::Updated);
        // The answer must be in place before Fetch starts, since the question comes up while the
        // operation runs.
        dialogs->AnswerMessage(QString::fromLatin1(c.answer));
        git->Fetch();
        ASSERT_TRUE(WaitForUpdated(updated, *git));
        ASSERT_EQ(dialogs->History().size(), 1);
        const auto& question = dialogs->History().first().Content;
        EXPECT_EQ(question.Buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        EXPECT_TRUE(question.Text.contains(QStringLiteral("doc.md")));
        EXPECT_TRUE(question.Explanation.contains(QStringLiteral("origin/main")));
        EXPECT_EQ(GitRepository::Read(path), c.expected);
        // Declining is a normal end, not a failure: the code is 0 for No as well as for Yes.
        EXPECT_EQ(git->StatusCode(), 0);
        // Either way the file differs from the local commit, once by the kept edit and once by the
        // fetched text.
        EXPECT_EQ(git->CurrentStatus(), Statuses::Modified);
    }
}

TEST_F(FileGitOperationsTest, PushGoesToTheUpstreamBranchAsTheRepositoryNamesIt) {
    struct Case {
        const char* local;
        const char* upstream;
    };
    // The first row has a branch name with slashes of its own, so the remote's name ends at the
    // first slash only. The second has a local name unlike the upstream's, so a push by the local
    // name would go to the wrong place.
    const Case cases[] = {
        {"feature/notes/draft", "feature/notes/draft"},
        {"draft", "topic/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        TestEnvironment::Reset();
        GitRepository repo;
        const QString local = QString::fromLatin1(c.local);
        const QString upstream = QString::fromLatin1(c.upstream);
        repo.Git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), local});
        // Creates the upstream branch under its own name and, with it, the origin/ ref that
        // --set-upstream-to needs to find.
        repo.Git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
                  QStringLiteral("HEAD:refs/heads/") + upstream});
        repo.Git({QStringLiteral("branch"), QStringLiteral("-q"),
                  QStringLiteral("--set-upstream-to=origin/") + upstream});
        // Committed after the branch was pushed, so exactly this commit is ahead and the delta is
        // 1.
        repo.CommitFile(QStringLiteral("doc.md"), "on the branch\n", QStringLiteral("On the branch"));

        auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
        EXPECT_EQ(git->Branch(), QStringLiteral("origin/") + upstream);
        EXPECT_EQ(git->CommitDelta(), 1);
        QSignalSpy updated(git.get(), &FileGit::Updated);
        git->Push();
        ASSERT_TRUE(WaitForUpdated(updated, *git));
        EXPECT_EQ(git->StatusCode(), 0) << git->StatusText().toStdString();
        EXPECT_EQ(git->CommitDelta(), 0);
        EXPECT_EQ(GitRepository::Git(repo.Upstream,
                                     {QStringLiteral("rev-parse"), QStringLiteral("refs/heads/") + upstream}),
                  repo.Git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
        // Nothing went to a branch named after a piece of the name.
        int exitCode = 0;
        // The second piece of the name is "notes" for feature/notes/draft and "x" for topic/x;
        // neither may exist as a branch. Passing exitCode keeps the helper from failing the test
        // when git, as expected, does not find the ref.
        GitRepository::Git(repo.Upstream,
                           {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                            QStringLiteral("refs/heads/") + upstream.section(QLatin1Char('/'), 1, 1)},
                           &exitCode);
        EXPECT_NE(exitCode, 0);
    }
}

TEST_F(FileGitOperationsTest, FetchAndPushWithoutAnUpstreamSayWhy) {
    GitRepository repo;
    // A branch made this way has no upstream, and nothing is pushed to give it one.
    repo.Git(
        {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("alone")});
    auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
    ASSERT_EQ(git->CurrentStatus(), Statuses::Unmodified);
    // Both operations use the same runner, so this also shows that the failed Fetch leaves it
    // ready for the Push. Each gets a new spy and starts counting from zero.
    for (auto operation : {&FileGit::Fetch, &FileGit::Push}) {
        QSignalSpy updated(git.get(), &FileGit::Updated);
        (git.get()->*operation)();
        ASSERT_TRUE(WaitForUpdated(updated, *git));
        EXPECT_EQ(git->StatusCode(), FileGit::NoUpstreamCode);
        EXPECT_EQ(git->CurrentStatus(), Statuses::Failed);
        EXPECT_EQ(git->StatusText(), QStringLiteral("No upstream branch"));
    }
    // Push must not help itself by creating a branch of the same name on the remote.
    int exitCode = 0;
    GitRepository::Git(repo.Upstream,
                       {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                        QStringLiteral("refs/heads/alone")},
                       &exitCode);
    EXPECT_NE(exitCode, 0);
}

TEST_F(FileGitOperationsTest, ARefusedCommitKeepsGitsReason) {
    GitRepository repo;
    const QString hook = repo.Path(QStringLiteral(".git/hooks/pre-commit"));
    // The reason goes to the error stream and the hook's exit of 1 makes git commit give up with 1
    // too.
    GitRepository::Write(hook, "#!/bin/sh\necho 'the hook says no' >&2\nexit 1\n");
    QFile::setPermissions(hook, QFile::permissions(hook) | QFile::ExeOwner);
    GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "edited\n");
    auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
    QSignalSpy updated(git.get(), &FileGit::Updated);
    git->Commit(QStringLiteral("Subject"), QString());
    ASSERT_TRUE(WaitForUpdated(updated, *git));
    EXPECT_EQ(git->StatusCode(), 1);
    // The chain stops at the step that failed. Had it gone on to read the status, the later steps
    // would have replaced the operation, the code and the hook's words.
    EXPECT_EQ(git->LastOperation(), FileGit::Operations::Commit);
    EXPECT_TRUE(git->ErrorOutput().contains(QStringLiteral("the hook says no")));
}

TEST_F(FileGitOperationsTest, AStepPastItsTimeOutIsEndedWithItsHooks) {
    GitRepository repo;
    GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "edited\n");
    // The hook would sleep far past the step's half-second limit and past the waits below: the
    // step ends only when the limit ends it, and the hook's end shows it was ended with git.
    const QString mark = InstallSlowHook(repo, 300);
    auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
    // The first limit is for local steps, the second for remote ones, both in milliseconds. They
    // are set after opening so that the opening chain does not run under the short limit.
    git->setTimeOuts(500, 500);
    QSignalSpy updated(git.get(), &FileGit::Updated);
    git->Commit(QStringLiteral("Slow"), QString());
    // Two minutes leave room for a slow machine yet stay well below the hook's 300 seconds, so a
    // commit that merely waits for its hook fails here.
    ASSERT_TRUE(WaitForUpdated(updated, *git, 1, 120000));
    EXPECT_EQ(git->StatusCode(), FileGit::TimedOutCode);
    EXPECT_EQ(git->CurrentStatus(), Statuses::Failed);
    EXPECT_TRUE(git->StatusText().contains(QStringLiteral("did not finish")));
    const QByteArray pid = GitRepository::Read(mark + QStringLiteral(".pid")).trimmed();
    // With an empty id Running would return false, and the next check would pass without having
    // looked at the hook.
    ASSERT_FALSE(pid.isEmpty());
    // The hook is a process of its own and may end a little after the step is reported, so its end
    // is waited for.
    EXPECT_TRUE(EventWait::Until([&] { return !Running(pid); }, 60000)) << "the hook still runs";
    EXPECT_FALSE(QFileInfo::exists(mark));
    // Asked to end, git took its lock away with it: the repository stays usable.
    EXPECT_FALSE(QFileInfo::exists(repo.Path(QStringLiteral(".git/index.lock"))));
    // The one commit is the one the GitRepository constructor makes; the step that was ended added
    // none.
    EXPECT_EQ(repo.Git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("1\n"));
}

TEST_F(FileGitOperationsTest, ARunnerClosedWhileAStepRunsEndsItAndReportsNothing) {
    GitRepository repo;
    GitRepository::Write(repo.Path(QStringLiteral("doc.md")), "edited\n");
    // Short on purpose, unlike the 300 seconds above: the wait after the runner is gone must
    // outlast the hook, so that a surviving one would have time to leave its mark.
    const QString mark = InstallSlowHook(repo, 2);
    auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
    int reports = 0;
    QObject listener;
    QObject::connect(git.get(), &FileGit::Updated, &listener, [&] { ++reports; });
    git->Commit(QStringLiteral("Never made"), QString());
    QTest::qWait(300);
    // Unless the commit is still under way at this point, destroying the runner would prove
    // nothing.
    ASSERT_TRUE(git->IsRunning());
    git.reset();
    // With the 300 ms before it this makes 3.3 seconds, longer than the hook's 2, and the event
    // loop runs throughout so that a late signal would be counted.
    QTest::qWait(3000);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(repo.Git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
              QStringLiteral("1\n"));
}

TEST_F(FileGitOperationsTest, ARemoteThatWantsAPasswordOrNeverAnswersEndsTheStepQuickly) {
    struct Case {
        const char* name;
        bool answers; // with a request for a password; otherwise the server stays silent
        qint64 code;
    };
    // 128 is the code git itself exits with on a fatal error; a silent server gives no such end,
    // so there the runner's own limit has to act.
    const Case cases[] = {
        {"password wanted", true, 128},
        {"silent server", false, FileGit::TimedOutCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::Reset();
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> connections;
        // The server lives in the test's own thread and answers only while the event loop runs,
        // which the wait for Updated takes care of. One signal may stand for several connections,
        // hence the inner loop.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connections << socket;
                // The connection stays open without a word, so git waits for an answer that does
                // not come.
                if (!c.answers)
                    continue;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The zero length tells the client that the answer is complete, so git learns
                    // at once that it needs credentials instead of waiting for a body.
                    socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                                  "Content-Length: 0\r\n\r\n");
                });
            }
        });
        GitRepository repo;
        // Changed only now, because the constructor has to push to the real upstream first. The
        // origin/main ref from that push stays, so the branch and the commit count can still be
        // read locally.
        repo.Git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                  QStringLiteral("http://127.0.0.1:%1/repo.git").arg(server.serverPort())});
        repo.CommitFile(QStringLiteral("doc.md"), "local\n", QStringLiteral("Local"));
        auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
        // The remote limit is small and the local one far longer than the wait: a step that only
        // the local limit ends fails the wait.
        git->setTimeOuts(300000, 1500);
        for (auto operation : {&FileGit::Fetch, &FileGit::Push}) {
            QSignalSpy updated(git.get(), &FileGit::Updated);
            (git.get()->*operation)();
            ASSERT_TRUE(WaitForUpdated(updated, *git, 1, 120000));
            EXPECT_EQ(git->StatusCode(), c.code) << git->ErrorOutput().toStdString();
            // The file is committed and unchanged, so a status read after an overlooked failure
            // would say Unmodified.
            EXPECT_NE(git->CurrentStatus(), Statuses::Unmodified);
        }
        EXPECT_EQ(GitRepository::Read(repo.Path(QStringLiteral("doc.md"))), QByteArray("local\n"));
        // The failed push must not count as done: the local commit is still ahead.
        EXPECT_EQ(git->CommitDelta(), 1);
    }
}
