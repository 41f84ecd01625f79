/*
 * Runs git on one file as a queue of steps and turns the answers into a status, a commit count and
 * error texts. An operation passes validateOperation and hands its steps to startOperation;
 * GitProcess reports each one to sh_Completed, which runs the step's callback and then starts the
 * next. Callbacks may add or drop steps in mSteps while the chain runs. A finished operation leads
 * on to the next in onCompleted, down to the commit count, while a failure ends the chain in
 * finish, except that of getBranch.
 */
#include "git/FileGit.h"

#include "git/GitProcess.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"

#include <QPointer>

namespace {

QString text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

// The records of `git status --porcelain -z`; a rename or copy is followed by its old path.
QList<QByteArray> records(const QByteArray& output) {
    QList<QByteArray> list = output.split('\0');
    // With -z each record ends in a NUL, so the split leaves an empty piece after the last one: "M
    // a" and its NUL give "M  a" and "". Empty output ends up as an empty list.
    while (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

} // namespace

FileGit::FileGit(FolderItemPtr file, QObject* parent) : QObject(parent), mPath(std::move(file)) {
    getBranch();
}

FileGit::~FileGit() {
    // Ends a running step now, so nothing it reports can arrive. The process object goes later:
    // this runner may be closing from inside its completion (a question asked during a fetch).
    if (sh) {
        sh->disconnect(this);
        sh->Stop();
        // Without this, the QObject destructor would delete the process at once, as a child of
        // this runner.
        sh->setParent(nullptr);
        sh->deleteLater();
    }
}

// A step keeps the time-out it was built with, so steps already queued are not changed; those that
// callbacks add later take the new values. GitProcess sets no timer for a value of 0 or less.
void FileGit::setTimeOuts(int local, int remote) {
    mTimeOut = local;
    mRemoteTimeOut = remote;
}

QString FileGit::folder() const {
    const auto parent = mPath->Parent();
    return parent ? parent->NativePath() : QString();
}

QString FileGit::file() const {
    return mPath->NativePath();
}

// ---- Operations ------------------------------------------------------------------------------

void FileGit::Add() {
    if (!validateOperation())
        return;
    // The chain reads the status itself, so onCompleted goes from Add straight to the commit
    // count.
    startOperation(Operations::Add, {{{QStringLiteral("add"), QStringLiteral("--"), file()}, mTimeOut, {}},
                                     {{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                       QStringLiteral("-z"), QStringLiteral("--"), file()},
                                      mTimeOut,
                                      [this](const QByteArray& output) { readStatus(output); }}});
}

// With both texts empty no -m is passed; git then finds an empty message, as its editor is set to
// "true" in GitProcess::Environment, and refuses the commit.
void FileGit::Commit(const QString& subject, const QString& description) {
    if (!validateOperation())
        return;
    QStringList arguments{QStringLiteral("commit")};
    // Each message is one argument of its own: quotes, "$(...)" and line ends in it are text.
    for (const QString& message : {subject, description})
        if (!message.isEmpty())
            arguments << QStringLiteral("-m") << message;
    // Naming the path makes git commit the file's content on disk alone; other staged files stay
    // staged.
    arguments << QStringLiteral("--") << file();
    startOperation(Operations::Commit, {{arguments, mTimeOut, {}}});
}

void FileGit::Fetch() {
    if (!validateOperation())
        return;
    // Ends before startOperation: Updated is raised before the call returns, and LastOperation
    // keeps its earlier value.
    if (mBranch.isEmpty()) {
        finish(NoUpstreamCode, Statuses::Failed, QStringLiteral("No upstream branch"));
        return;
    }
    // The restore is queued from the start and confirmRestore takes it out again if the user
    // declines. It writes the file on disk only, not the index, so a version that differs from
    // HEAD then shows as modified.
    startOperation(Operations::Fetch, {{{QStringLiteral("fetch")}, mRemoteTimeOut, {}},
                                       {{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                         QStringLiteral("-z"), QStringLiteral("--"), file()},
                                        mTimeOut,
                                        [this](const QByteArray& output) { confirmRestore(output); }},
                                       {{QStringLiteral("restore"), QStringLiteral("--source=") + mBranch,
                                         QStringLiteral("--"), file()},
                                        mTimeOut,
                                        {}}});
}

// Only the lookup is queued here; readPushTarget appends the push itself once the remote and
// branch are known.
void FileGit::Push() {
    if (!validateOperation())
        return;
    if (mBranch.isEmpty()) {
        finish(NoUpstreamCode, Statuses::Failed, QStringLiteral("No upstream branch"));
        return;
    }
    // The remote and the branch are read from the repository, not split out of "origin/main":
    // either name may hold "/".
    startOperation(
        Operations::Push,
        {{{QStringLiteral("for-each-ref"),
           QStringLiteral("--format=%(HEAD)%00%(refname)%00%(upstream:remotename)%00%(upstream:remoteref)"),
           QStringLiteral("refs/heads")},
          mTimeOut,
          [this](const QByteArray& output) { readPushTarget(output); }}});
}

void FileGit::Status() {
    readFileStatus();
}

// Not virtual, unlike Status: the chains call this one, so an override of Status does not change
// how they go on.
void FileGit::readFileStatus() {
    if (!validateOperation())
        return;
    startOperation(Operations::Status, {{{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                          QStringLiteral("-z"), QStringLiteral("--"), file()},
                                         mTimeOut,
                                         [this](const QByteArray& output) { readStatus(output); }}});
}

void FileGit::getBranch() {
    if (!validateOperation())
        return;
    // git fails this step when the branch has no upstream; onFailed then leaves mBranch empty,
    // which Fetch, Push and getCommitDelta test.
    startOperation(Operations::getBranch,
                   {{{QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("@{u}")},
                     mTimeOut,
                     [this](const QByteArray& output) { mBranch = text(output).trimmed(); }}});
}

void FileGit::getCommitDelta() {
    if (!validateOperation())
        return;
    if (mBranch.isEmpty()) {
        // Nothing to count against: every commit is local, and none is waiting for a push.
        mCommitDelta = 0;
        // With no steps, startOperation completes at once, and onCompleted raises the closing
        // Updated.
        startOperation(Operations::getCommitDelta, {});
        return;
    }
    startOperation(Operations::getCommitDelta, {{{QStringLiteral("rev-list"), QStringLiteral("--count"),
                                                  QStringLiteral("@{u}..HEAD"), QStringLiteral("--"), file()},
                                                 mTimeOut,
                                                 [this](const QByteArray& output) {
                                                     bool ok = false;
                                                     // The output is one number and a line end, such as
                                                     // "3\n"; anything that does not parse counts as 0.
                                                     const qint64 count =
                                                         text(output).trimmed().toLongLong(&ok);
                                                     mCommitDelta = ok ? count : 0;
                                                 }}});
}

// Without a file this reports the failure and returns false; during a running chain it throws
// instead. Chained operations pass through here too, so mIsRunning has to be false before the next
// one is started.
bool FileGit::validateOperation() {
    if (!mPath) {
        mCurrentStatus = Statuses::Failed;
        mStatusText = QStringLiteral("No file specified");
        mStatusCode = NoFileCode;
        emit Updated();
        return false;
    }
    if (mIsRunning)
        throw RuntimeException(QStringLiteral("Git operation already in progress."), 0);
    return true;
}

// ---- Running the steps -----------------------------------------------------------------------

void FileGit::startOperation(Operations operation, QList<Step> steps) {
    mIsRunning = true;
    mLastOperation = operation;
    mSteps = std::move(steps);
    if (!sh) {
        sh = new GitProcess(this);
        connect(sh, &GitProcess::Completed, this, &FileGit::sh_Completed);
    }
    if (mSteps.isEmpty())
        onCompleted();
    else
        runNextStep();
}

void FileGit::runNextStep() {
    // The step stays at the head of the list while it runs; sh_Completed takes it off, so a
    // callback sees only the steps still to come.
    const Step& step = mSteps.first();
    try {
        sh->Execute(folder(), step.arguments, step.timeOut);
    } catch (const RuntimeException& error) {
        onFailed(NotStartedCode, error.Message());
    }
}

void FileGit::sh_Completed(int exitCode, const QByteArray& output, const QByteArray& errors) {
    if (mSteps.isEmpty())
        return;
    // Taken out as a copy, because the callback may change or clear mSteps while it runs.
    const Step step = mSteps.takeFirst();
    if (exitCode != 0) {
        // What git said on both streams: a refused commit prints its reason on either.
        QStringList parts;
        for (const QByteArray& stream : {output, errors})
            if (const QString part = text(stream).trimmed(); !part.isEmpty())
                parts << part;
        onFailed(exitCode, parts.join(QLatin1Char('\n')));
        return;
    }
    QPointer<FileGit> alive(this);
    if (step.done)
        step.done(output);
    // A question asked on the way runs the event loop, in which the runner may have been closed.
    if (!alive || !mIsRunning)
        return;
    // Looked at only after the callback, which may have added a step (readStatus, readPushTarget)
    // or dropped the rest (confirmRestore).
    if (!mSteps.isEmpty())
        runNextStep();
    else
        onCompleted();
}

void FileGit::onCompleted() {
    mStatusCode = 0;
    mErrorOutput.clear();
    // Cleared before the switch, or validateOperation would throw on the next operation of the
    // chain.
    mIsRunning = false;
    // A commit, for example, goes on to Status, then getCommitDelta, then Updated. Each start
    // overwrites mLastOperation, so after a full chain LastOperation gives getCommitDelta and not
    // Commit.
    switch (mLastOperation) {
    case Operations::getBranch:
    case Operations::Commit:
    case Operations::Fetch:
    case Operations::Push:
        readFileStatus();
        break;
    case Operations::Status:
    case Operations::Add:
        getCommitDelta();
        break;
    case Operations::getCommitDelta:
        emit Updated();
        break;
    }
}

void FileGit::onFailed(qint64 exitCode, const QString& output) {
    mSteps.clear();
    // The one failure that does not end the chain, whatever its exit code.
    if (mLastOperation == Operations::getBranch) {
        // No upstream (or no repository, which the status step tells apart): the file still has
        // a status to show, with no commits counted against an upstream.
        mBranch.clear();
        mIsRunning = false;
        readFileStatus();
        return;
    }
    // Kept apart from the status text, since the cases below replace git's words with a fixed
    // phrase. Only other codes show the output itself.
    mErrorOutput = output;
    switch (exitCode) {
    case 1:
        finish(exitCode, Statuses::Failed, QStringLiteral("False evaluation"));
        break;
    case 128:
        finish(exitCode, Statuses::Undetermined, QStringLiteral("Unknown / Not in a repository"));
        break;
    case 129:
        finish(exitCode, Statuses::Failed, QStringLiteral("Invalid command or argument"));
        break;
    default:
        finish(exitCode, Statuses::Failed, output);
        break;
    }
}

void FileGit::finish(qint64 statusCode, Statuses status, const QString& statusText) {
    mStatusCode = statusCode;
    mCurrentStatus = status;
    mStatusText = statusText;
    // This case has no git output to show, so its text serves as the error output; for a failed
    // step, onFailed has already stored it.
    if (statusCode == NoUpstreamCode)
        mErrorOutput = statusText;
    // Cleared before the signal, so that a listener may start another operation from Updated.
    mIsRunning = false;
    emit Updated();
}

// ---- Reading git's answers -------------------------------------------------------------------

void FileGit::handleResultStatus(const QString& output) {
    if (output.isEmpty()) {
        mCurrentStatus = Statuses::Unmodified;
        mStatusText = QStringLiteral("Unmodified");
        return;
    }
    // The caller trimmed the two-column code, so " M notes.md" (changed on disk) and "M  notes.md"
    // (staged) both give "M" and read as modified. "MM" keeps both letters.
    const QString field = output.section(QLatin1Char(' '), 0, 0).toUpper();
    struct Row {
        const char* code;
        Statuses status;
        const char* text;
    };
    static const Row rows[] = {
        {"M", Statuses::Modified, "Modified"},
        {"MM", Statuses::StagedModified, "Staged with additional modifications"},
        {"A", Statuses::NewlyStaged, "Newly staged"},
        {"??", Statuses::Untracked, "Untracked"},
        {"D", Statuses::Deleted, "Deleted in working tree"},
        {"R", Statuses::Renamed, "Renamed in index"},
    };
    for (const Row& row : rows) {
        if (field == QLatin1String(row.code)) {
            mCurrentStatus = row.status;
            mStatusText = QString::fromLatin1(row.text);
            return;
        }
    }
    // Pairs outside the table, such as "AM", end here, with the code quoted in the text.
    mCurrentStatus = Statuses::Undetermined;
    mStatusText = QStringLiteral("Unknown status code: `") + field + QStringLiteral("`");
}

void FileGit::readStatus(const QByteArray& output) {
    const QList<QByteArray> entries = records(output);
    const QByteArray entry = entries.isEmpty() ? QByteArray() : entries.first();
    // Two code letters and a space come before the path: " M docs/a.md" gives "docs/a.md". It is
    // cut from the untrimmed entry, as a lost leading space would shift it by one.
    mRepositoryPath = entry.mid(3);
    handleResultStatus(text(entry).trimmed());
    // Limited to the one file, git cannot see where a renamed file came from and calls it new: a
    // look at the whole index (no untracked files, so it stays quick) finds the rename.
    if (mCurrentStatus == Statuses::NewlyStaged)
        mSteps.prepend({{QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
                         QStringLiteral("--untracked-files=no")},
                        mTimeOut,
                        [this](const QByteArray& all) { readRename(all); }});
}

// Looks for the file as the new name of a rename; if there is none, the status stays newly staged.
// Paths are compared as bytes, so the match does not depend on decoding them.
void FileGit::readRename(const QByteArray& output) {
    const QList<QByteArray> entries = records(output);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        const bool hasOldPath =
            entry.size() > 1 && (entry[0] == 'R' || entry[0] == 'C' || entry[1] == 'R' || entry[1] == 'C');
        if (entry[0] == 'R' && entry.mid(3) == mRepositoryPath) {
            handleResultStatus(text(entry.left(2)).trimmed());
            return;
        }
        // The next record is the old path and has no code. For "R  b.md" followed by "a.md", the
        // step over "a.md" keeps it from being read as a status entry.
        if (hasOldPath)
            ++i;
    }
}

void FileGit::confirmRestore(const QByteArray& statusOutput) {
    const QList<QByteArray> entries = records(statusOutput);
    const QString field =
        entries.isEmpty() ? QString() : text(entries.first()).trimmed().section(QLatin1Char(' '), 0, 0);
    // Nothing to lose: the file matches its last commit, or is gone from the disk.
    if (field.isEmpty() || field.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return;
    DialogService::Message question;
    question.Title = QStringLiteral("Fetch");
    question.Text = QStringLiteral("\"%1\" has changes that are not committed.").arg(mPath->Name());
    question.Explanation =
        QStringLiteral("Replace them with the version from %1? The changes will be lost.").arg(mBranch);
    question.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // "No" is button 1, for Enter as for Escape; below, only answer 0, "Yes", lets the restore
    // run.
    question.DefaultButton = 1;
    question.CancelButton = 1;
    question.Kind = DialogService::Icon::Caution;
    QPointer<FileGit> alive(this);
    const int answer = DialogService::Instance().ShowMessage(nullptr, question);
    if (alive && answer != 0)
        mSteps.clear(); // keep the file; the chain goes on to read its status
}

void FileGit::readPushTarget(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n')) {
        // A current branch gives "*", "refs/heads/main", "origin", "refs/heads/main". Other
        // branches lack the "*", and the empty piece after the last line end has too few fields.
        const QList<QByteArray> fields = line.split('\0');
        if (fields.size() != 4 || fields[0] != "*")
            continue;
        if (fields[2].isEmpty() || fields[3].isEmpty())
            break;
        // Full ref names on both sides, as in "refs/heads/main:refs/heads/dev", state the target
        // outright, so a local branch may differ in name from its upstream.
        mSteps.append({{QStringLiteral("push"), QStringLiteral("--"), text(fields[2]),
                        text(fields[1]) + QLatin1Char(':') + text(fields[3])},
                       mRemoteTimeOut,
                       {}});
        return;
    }
    mSteps.clear();
    finish(NoUpstreamCode, Statuses::Failed, QStringLiteral("No upstream branch"));
}
