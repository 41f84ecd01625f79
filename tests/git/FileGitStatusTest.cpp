/*
 * Tests how FileGit reads and reports the state of a file, and how it behaves between requests.
 * Opening one with a file starts a chain of git steps by itself, from getBranch to getCommitDelta,
 * and Updated comes once at its end. Until then a further request throws and leaves the running
 * chain alone; afterwards the same runner takes the next one, with nothing left over from a
 * failure. Without a file no process is started and every request reports back directly.
 */
#include "GitRepository.h"
#include "TestEnvironment.h"

#include "git/FileGit.h"
#include "git/GitProcess.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using Statuses = FileGit::Statuses;

namespace {

class FileGitStatusTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::Reset(); }
};

} // namespace

// Each case puts a new repository into one state, then opens a runner and reads all it reports; no
// operation is called, so the values come from the opening chain alone.
TEST_F(FileGitStatusTest, OpeningReadsTheStatusOfEachKindOfFile) {
    struct Case {
        const char* name;
        std::function<QString(GitRepository&)> prepare; // gives the document's path
        Statuses status;
        const char* text;
        qint64 code;
        // How many commits that touch this file are ahead of the upstream, not how many the branch
        // has in all.
        qint64 delta;
        const char* branch;
    };
    // Gives the path of the file the constructor commits and pushes; as a preparation by itself it
    // leaves that file unmodified.
    const auto doc = [](GitRepository& repo) { return repo.Path(QStringLiteral("doc.md")); };
    const auto add = [](GitRepository& repo, const char* name) {
        repo.Git({QStringLiteral("add"), QStringLiteral("--"), QString::fromLatin1(name)});
    };
    // Git describes a file with two letters, the first for the index and the second for the
    // working tree. A change in either one alone reads as Modified, and changes in both have a
    // status of their own. A new file that is staged and then edited gives AM, which has no status
    // here, so its text quotes the letters.
    const Case cases[] = {
        {"unmodified", doc, Statuses::Unmodified, "Unmodified", 0, 0, "origin/main"},
        {"untracked",
         [](GitRepository& repo) {
             GitRepository::Write(repo.Path(QStringLiteral("new.md")), "new\n");
             return repo.Path(QStringLiteral("new.md"));
         },
         Statuses::Untracked, "Untracked", 0, 0, "origin/main"},
        {"modified in the working tree",
         [&](GitRepository& repo) {
             GitRepository::Write(doc(repo), "changed\n");
             return doc(repo);
         },
         Statuses::Modified, "Modified", 0, 0, "origin/main"},
        {"staged",
         [&](GitRepository& repo) {
             GitRepository::Write(doc(repo), "changed\n");
             add(repo, "doc.md");
             return doc(repo);
         },
         Statuses::Modified, "Modified", 0, 0, "origin/main"},
        {"staged and modified",
         [&](GitRepository& repo) {
             GitRepository::Write(doc(repo), "changed\n");
             add(repo, "doc.md");
             // The content must differ from what was just staged, or git would see no second
             // change and report the file as staged only.
             GitRepository::Write(doc(repo), "changed again\n");
             return doc(repo);
         },
         Statuses::StagedModified, "Staged with additional modifications", 0, 0, "origin/main"},
        {"newly staged",
         [&](GitRepository& repo) {
             GitRepository::Write(repo.Path(QStringLiteral("new.md")), "new\n");
             add(repo, "new.md");
             return repo.Path(QStringLiteral("new.md"));
         },
         Statuses::NewlyStaged, "Newly staged", 0, 0, "origin/main"},
        {"newly staged and modified",
         [&](GitRepository& repo) {
             GitRepository::Write(repo.Path(QStringLiteral("new.md")), "new\n");
             add(repo, "new.md");
             GitRepository::Write(repo.Path(QStringLiteral("new.md")), "newer\n");
             return repo.Path(QStringLiteral("new.md"));
         },
         Statuses::Undetermined, "Unknown status code: `AM`", 0, 0, "origin/main"},
        {"deleted",
         [&](GitRepository& repo) {
             // The path is still handed to the runner although the file is gone: a deleted file
             // must be openable to be reported as such.
             QFile::remove(doc(repo));
             return doc(repo);
         },
         Statuses::Deleted, "Deleted in working tree", 0, 0, "origin/main"},
        {"renamed",
         [](GitRepository& repo) {
             // git mv does not create the target folder, so it has to exist first.
             QDir().mkpath(repo.Path(QStringLiteral("notes")));
             repo.Git({QStringLiteral("mv"), QStringLiteral("doc.md"), QStringLiteral("notes/moved.md")});
             return repo.Path(QStringLiteral("notes/moved.md"));
         },
         Statuses::Renamed, "Renamed in index", 0, 0, "origin/main"},
        {"committed, not pushed",
         [&](GitRepository& repo) {
             repo.CommitFile(QStringLiteral("doc.md"), "second\n", QStringLiteral("Second"));
             // This commit touches another file and must not count: three commits are ahead of the
             // upstream, but the delta for doc.md is 2.
             repo.CommitFile(QStringLiteral("other.md"), "other\n", QStringLiteral("Other file"));
             repo.CommitFile(QStringLiteral("doc.md"), "third\n", QStringLiteral("Third"));
             return doc(repo);
         },
         Statuses::Unmodified, "Unmodified", 0, 2, "origin/main"},
        {"no upstream branch",
         [&](GitRepository& repo) {
             repo.Git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
                       QStringLiteral("local")});
             // This commit is on no remote, yet the delta stays 0 because there is no upstream to
             // count against. Reading such a file is no failure either: the code is 0, unlike that
             // of Fetch or Push on such a branch.
             repo.CommitFile(QStringLiteral("doc.md"), "local\n", QStringLiteral("Local"));
             GitRepository::Write(doc(repo), "local, edited\n");
             return doc(repo);
         },
         Statuses::Modified, "Modified", 0, 0, ""},
        {"not in a repository",
         [](GitRepository& repo) {
             // Git looks for a repository in the parent folders too, so the file lies beside the
             // work folder and not below it. The 128 is git's own fatal exit.
             const QString path = repo.Root + QStringLiteral("/loose/page.md");
             GitRepository::Write(path, "loose\n");
             return path;
         },
         Statuses::Undetermined, "Unknown / Not in a repository", 128, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The upstream has the same path in every case, so what the case before left must be
        // cleared first.
        TestEnvironment::Reset();
        GitRepository repo;
        const QString path = c.prepare(repo);
        auto git = OpenRunner(path);
        EXPECT_EQ(git->CurrentStatus(), c.status);
        EXPECT_EQ(git->StatusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(git->StatusCode(), c.code);
        EXPECT_EQ(git->CommitDelta(), c.delta);
        EXPECT_EQ(git->Branch(), QString::fromUtf8(c.branch));
        EXPECT_FALSE(git->IsRunning());
    }
}

TEST_F(FileGitStatusTest, WithoutAFileNothingRunsAndUpdatedComesAtOnce) {
    FileGit git(nullptr);
    EXPECT_EQ(git.CurrentStatus(), Statuses::Failed);
    EXPECT_EQ(git.StatusText(), QStringLiteral("No file specified"));
    EXPECT_EQ(git.StatusCode(), -1);
    EXPECT_TRUE(git.findChildren<GitProcess*>().isEmpty());

    // Made after the constructor, so the five signals counted below belong to the five requests.
    QSignalSpy updated(&git, &FileGit::Updated);
    git.Status();
    git.Add();
    git.Commit(QStringLiteral("Subject"), QString());
    git.Fetch();
    git.Push();
    // The event loop has not run since the requests, so the signals must have been sent inside the
    // calls themselves.
    EXPECT_EQ(updated.count(), 5);
    EXPECT_FALSE(git.IsRunning());
    EXPECT_TRUE(git.findChildren<GitProcess*>().isEmpty());
}

TEST_F(FileGitStatusTest, ARequestWhileAChainRunsIsRefusedAndChangesNothing) {
    GitRepository repo;
    // Built directly and not with OpenRunner, which would return only after the chain had ended.
    FileGit git(
        std::make_shared<FolderItem>(repo.Path(QStringLiteral("doc.md")), FolderItem::PathMode::Native));
    QSignalSpy updated(&git, &FileGit::Updated);
    ASSERT_TRUE(git.IsRunning());
    const std::function<void()> requests[] = {
        [&] { git.Status(); },
        [&] { git.Add(); },
        [&] { git.Commit(QStringLiteral("x"), QStringLiteral("y")); },
        [&] { git.Fetch(); },
        [&] { git.Push(); },
    };
    for (const auto& request : requests) {
        try {
            request();
            // Reached only when the request returns normally, that is, when it was not refused.
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeException& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Git operation already in progress."));
            EXPECT_EQ(error.ErrorNumber(), 0);
        }
        // These are the values from before the first step has answered. The event loop does not
        // run inside the loop, so a difference could come only from the refused request itself.
        EXPECT_EQ(git.LastOperation(), FileGit::Operations::getBranch);
        EXPECT_EQ(git.CurrentStatus(), Statuses::Failed);
        EXPECT_TRUE(git.StatusText().isEmpty());
    }
    // The chain that was running goes on and ends once.
    ASSERT_TRUE(WaitForUpdated(updated, git));
    EXPECT_EQ(git.CurrentStatus(), Statuses::Unmodified);
    // The last step is the one that counts commits, which shows that the refused requests did not
    // cut the chain short.
    EXPECT_EQ(git.LastOperation(), FileGit::Operations::getCommitDelta);

    // Later operations reuse the one process runner.
    git.Status();
    ASSERT_TRUE(WaitForUpdated(updated, git, 2));
    git.Add();
    ASSERT_TRUE(WaitForUpdated(updated, git, 3));
    // Three chains have run by now, and a runner made anew for each would leave more than one
    // child.
    EXPECT_EQ(git.findChildren<GitProcess*>().size(), 1);
}

TEST_F(FileGitStatusTest, AFailedChainIsFollowedByACleanOne) {
    GitRepository repo;
    auto git = OpenRunner(repo.Path(QStringLiteral("doc.md")));
    QSignalSpy updated(git.get(), &FileGit::Updated);
    // Nothing to commit: git says so and exits with 1.
    git->Commit(QStringLiteral("Nothing changed"), QString());
    ASSERT_TRUE(WaitForUpdated(updated, *git));
    EXPECT_EQ(git->StatusCode(), 1);
    EXPECT_EQ(git->CurrentStatus(), Statuses::Failed);
    // The text FileGit gives for an exit code of 1; what git itself said is kept in ErrorOutput.
    EXPECT_EQ(git->StatusText(), QStringLiteral("False evaluation"));
    EXPECT_EQ(git->LastOperation(), FileGit::Operations::Commit);
    EXPECT_FALSE(git->ErrorOutput().isEmpty());

    git->Status();
    ASSERT_TRUE(WaitForUpdated(updated, *git, 2));
    // Code, status and error output must all come from the new chain, with nothing kept from the
    // failed commit.
    EXPECT_EQ(git->StatusCode(), 0);
    EXPECT_EQ(git->CurrentStatus(), Statuses::Unmodified);
    EXPECT_TRUE(git->ErrorOutput().isEmpty());
}
