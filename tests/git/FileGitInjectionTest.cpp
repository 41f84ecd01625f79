/*
 * Takes files through add, commit, push and fetch whose folder, branch, file name or message is
 * full of shell syntax, quotes or option-like text, and checks that git gets it literally. Every
 * case builds its own repository and bare upstream, drives one FileGit through the four
 * operations, and reads the outcome back with git itself. One spy counts Updated through the whole
 * case, so the expected count climbs from 1 to 4 and the steps depend on their order. A file or
 * folder named PWNED would show that a shell had run part of the text.
 */
#include "GitRepository.h"
#include "TestEnvironment.h"

#include "git/FileGit.h"
#include "platform/ScriptedDialogService.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using Statuses = FileGit::Statuses;

namespace {

// Every file or folder below root (and in the working folder of the test) whose name holds PWNED.
QStringList Pwned(const QString& root) {
    QStringList found;
    // The working folder of the test is searched too, since a relative touch lands wherever the
    // process that runs it was started.
    for (const QString& folder : {root, QDir::currentPath()}) {
        // Hidden entries are included so that the inside of .git is searched as well.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The name must equal PWNED exactly: the case folder q$(touch PWNED) holds the word
            // legitimately and must not count.
            if (it.fileName() == QLatin1String("PWNED"))
                found << path;
        }
    }
    return found;
}

} // namespace

TEST(FileGitInjectionTest, NamesAndMessagesReachGitAsData) {
    struct Case {
        const char* folder;
        const char* branch;
        const char* file;
        const char* subject;
        const char* description;
    };
    // Each row aims at another way to be misread: $(...) and backquotes by a shell, --help.md and
    // "-m --amend" as options, a leading # as a comment line in the message, and *.md as a
    // pattern. The branch has touch-PWNED with a hyphen because git allows no space in a branch
    // name.
    const Case cases[] = {
        {"q$(touch PWNED)", "main", "a;b.md", "Fix `date` \"x\" $HOME",
         "First line; $(touch PWNED)\n\n  'single' \"double\" `touch PWNED`\nlast line | touch PWNED &"},
        {"work", "q$(touch-PWNED)", "it's \"quoted\" $(touch PWNED).md", "-m --amend", ""},
        {"x\" ; touch PWNED ; \"", "main", "--help.md", "#not a comment", "Tab\there, and $HOME"},
        {"star", "main", "*.md", "Only the star", "Not the other files"},
    };
    // Fetch asks nothing of an unchanged file; a question would be recorded, never shown.
    const ScriptedDialogService* dialogs = ScriptedDialogService::Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString root = TestEnvironment::Reset();
        GitRepository repo(QString::fromUtf8(c.folder));
        const QString branch = QString::fromUtf8(c.branch);
        if (branch != QLatin1String("main")) {
            repo.Git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), branch});
            // The push with -u gives the new branch an upstream; without one Branch() could not
            // read origin/ plus the name, and Push would have no target.
            repo.Git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                      QStringLiteral("origin"), branch});
        }
        // A neighbour that a pattern would also match.
        GitRepository::Write(repo.Path(QStringLiteral("neighbour.md")), "neighbour\n");
        const QString name = QString::fromUtf8(c.file);
        const QString path = repo.Path(name);
        GitRepository::Write(path, "content\n");

        auto git = OpenRunner(path);
        ASSERT_EQ(git->CurrentStatus(), Statuses::Untracked) << git->StatusText().toStdString();
        EXPECT_EQ(git->Branch(), QStringLiteral("origin/") + branch);
        // Made after OpenRunner has waited for the opening chain, so Add accounts for the first
        // signal counted here.
        QSignalSpy updated(git.get(), &FileGit::Updated);
        git->Add();
        ASSERT_TRUE(WaitForUpdated(updated, *git, 1));
        EXPECT_EQ(git->CurrentStatus(), Statuses::NewlyStaged) << git->StatusText().toStdString();

        const QString subject = QString::fromUtf8(c.subject);
        const QString description = QString::fromUtf8(c.description);
        git->Commit(subject, description);
        ASSERT_TRUE(WaitForUpdated(updated, *git, 2));
        ASSERT_EQ(git->StatusCode(), 0) << git->ErrorOutput().toStdString();
        EXPECT_EQ(git->CurrentStatus(), Statuses::Unmodified);
        EXPECT_EQ(git->CommitDelta(), 1);
        // The message stands as typed (git's own clean-up only ends it with a line end).
        const QString expected =
            description.isEmpty() ? subject : subject + QStringLiteral("\n\n") + description;
        EXPECT_EQ(
            repo.Git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).trimmed(),
            expected.trimmed());
        // The one file, and nothing else, is in the commit.
        EXPECT_EQ(repo.Git({QStringLiteral("-c"), QStringLiteral("core.quotepath=false"),
                            QStringLiteral("show"), QStringLiteral("-z"), QStringLiteral("--name-only"),
                            QStringLiteral("--format="), QStringLiteral("HEAD")}),
                  name + QLatin1Char('\0'));

        git->Push();
        ASSERT_TRUE(WaitForUpdated(updated, *git, 3));
        EXPECT_EQ(git->StatusCode(), 0) << git->ErrorOutput().toStdString();
        EXPECT_EQ(git->CommitDelta(), 0);
        // Reading the branch by its full ref in the bare repository proves that the push arrived
        // under the unchanged name.
        EXPECT_EQ(GitRepository::Git(repo.Upstream,
                                     {QStringLiteral("log"), QStringLiteral("-1"),
                                      QStringLiteral("--format=%B"), QStringLiteral("refs/heads/") + branch})
                      .trimmed(),
                  expected.trimmed());

        git->Fetch();
        ASSERT_TRUE(WaitForUpdated(updated, *git, 4));
        EXPECT_EQ(git->StatusCode(), 0) << git->ErrorOutput().toStdString();
        EXPECT_EQ(GitRepository::Read(path), QByteArray("content\n"));

        EXPECT_EQ(Pwned(root), QStringList());
    }
    EXPECT_TRUE(dialogs->History().isEmpty());
    DialogService::SetInstance(nullptr);
}
