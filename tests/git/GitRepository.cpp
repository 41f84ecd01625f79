/*
 * Builds the repositories the tests work on and runs git for them directly, so that results can be
 * checked apart from the code under test. A GitRepository has a bare upstream and a work folder
 * side by side under the test root, with a first commit on main already pushed and tracked; a
 * clone lets a test push changes from elsewhere. The two free functions handle the FileGit side,
 * where an operation ends with a signal and has to be waited for in the event loop.
 */
#include "GitRepository.h"

#include "EventWait.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The order matters: the upstream must exist before the push, and main has no commit to push until
// CommitFile has run. The -u makes origin/main the upstream, from which commits are counted.
GitRepository::GitRepository(const QString& folderName) {
    Root = TestEnvironment::Root();
    Upstream = Root + QStringLiteral("/upstream.git");
    Work = Root + QLatin1Char('/') + folderName;
    QDir().mkpath(Upstream);
    Git(Upstream, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"),
                   QStringLiteral("-b"), QStringLiteral("main")});
    Init(Work);
    CommitFile(QStringLiteral("doc.md"), "# Title\n\nFirst text.\n", QStringLiteral("First"));
    Git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), Upstream});
    Git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
         QStringLiteral("main")});
}

// Returns standard output only. Without exitCode a non-zero exit fails the test; with it the code
// goes to the caller, who expects that git may refuse.
QString GitRepository::Git(const QString& folder, const QStringList& arguments, int* exitCode) {
    QProcess git;
    git.setWorkingDirectory(folder);
    // An empty input keeps a git that reads from it from waiting for someone to type.
    git.setStandardInputFile(QProcess::nullDevice());
    git.start(QStringLiteral("git"), arguments);
    const bool finished = git.waitForFinished(30000);
    EXPECT_TRUE(finished) << "git " << arguments.join(QLatin1Char(' ')).toStdString();
    const QString output = QString::fromUtf8(git.readAllStandardOutput());
    if (exitCode)
        *exitCode = git.exitCode();
    else
        EXPECT_EQ(git.exitCode(), 0) << "git " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                                     << git.readAllStandardError().toStdString();
    return output;
}

void GitRepository::Init(const QString& folder) {
    QDir().mkpath(folder);
    Git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    // Set in the repository itself, so that commits need no identity from the machine's settings
    // and no signing key is asked for.
    Git(folder, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Test Writer")});
    Git(folder,
        {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("writer@example.invalid")});
    Git(folder, {QStringLiteral("config"), QStringLiteral("commit.gpgsign"), QStringLiteral("false")});
}

void GitRepository::Write(const QString& path, const QByteArray& content) {
    TestEnvironment::WriteFile(path, content);
}

QByteArray GitRepository::Read(const QString& path) {
    return TestEnvironment::ReadFile(path);
}

QString GitRepository::Path(const QString& name) const {
    return Work + QLatin1Char('/') + name;
}

void GitRepository::CommitFile(const QString& name, const QByteArray& content, const QString& message) {
    Write(Path(name), content);
    Git({QStringLiteral("add"), QStringLiteral("--"), name});
    // No path is given, so whatever else is staged goes into the commit along with this file.
    Git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
}

// Clones the upstream as it stands now, so later pushes are not in it. The clone tracks origin, so
// a plain git push works from there.
QString GitRepository::CloneElsewhere(const QString& folderName) const {
    const QString folder = Root + QLatin1Char('/') + folderName;
    Git(Root, {QStringLiteral("clone"), QStringLiteral("-q"), Upstream, folder});
    Git(folder, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Someone Else")});
    Git(folder,
        {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("else@example.invalid")});
    return folder;
}

bool WaitForUpdated(QSignalSpy& updated, const FileGit& git, int count, int timeOut) {
    if (!EventWait::Until([&] { return updated.count() >= count; }, timeOut))
        return false;
    // The event loop runs a little longer so that a surplus signal can still arrive. The count
    // must then match exactly: waiting for 2 fails if a third comes.
    QTest::qWait(50);
    return updated.count() == count && !git.IsRunning();
}

std::unique_ptr<FileGit> OpenRunner(const QString& file) {
    auto git = std::make_unique<FileGit>(std::make_shared<FolderItem>(file, FolderItem::PathMode::Native));
    // The chain reports through the event loop, which has not run since the constructor, so this
    // spy is in time. It ends with the function, and a spy the caller makes starts from zero.
    QSignalSpy updated(git.get(), &FileGit::Updated);
    EXPECT_TRUE(WaitForUpdated(updated, *git));
    return git;
}
