#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class GitProcess;

// The git operations of one document's file: status, add, commit, fetch (which also puts the
// upstream branch's version of the file on disk) and push. Every operation is a chain of git
// steps run one after another in the file's folder; the chain stops at the first step that fails
// and always ends with exactly one Updated, after which the properties describe the result.
// Constructing a runner reads the upstream branch, the file's status and its unpushed commits.
//
// A request made while a chain runs raises "Git operation already in progress.". A runner that
// is destroyed ends its running step and reports nothing more.
class FileGit : public QObject {
    Q_OBJECT

public:
    enum class Statuses : qint64 {
        Failed = 0,
        Undetermined = 1,
        Untracked = 2,
        Unmodified = 3,
        Modified = 4,
        Staged = 5, // for callers' tests only; never set here
        StagedModified = 6,
        NewlyStaged = 7,
        Deleted = 8,
        Renamed = 9,
    };
    enum class Operations : qint64 {
        Add = 0,
        Commit = 1,
        Fetch = 2,
        Push = 3,
        Status = 4,
        getBranch = 5,
        getCommitDelta = 6,
    };

    // StatusCode when there is no file.
    static constexpr qint64 NoFileCode = -1;
    // StatusCode of a step that git could not run, or that ran past its time-out.
    static constexpr qint64 NotStartedCode = -2;
    static constexpr qint64 TimedOutCode = -3;
    // StatusCode of a fetch or push in a repository whose branch has no upstream.
    static constexpr qint64 NoUpstreamCode = -4;
    // Milliseconds a step may run: local steps, and the fetch and push that talk to a remote.
    static constexpr int TimeOut = 10000;
    static constexpr int RemoteTimeOut = 60000;

    // Starts reading the upstream branch, status and commit count of file. Without a file, Updated
    // is raised before the constructor returns (and so reaches no listener).
    explicit FileGit(FolderItemPtr file, QObject* parent = nullptr);
    ~FileGit() override;

    // The upstream branch as git names it ("origin/main"), read when the runner was made.
    QString Branch() const { return mBranch; }
    // Commits of HEAD beyond the upstream branch that touch the file; 0 without an upstream.
    qint64 CommitDelta() const { return mCommitDelta; }
    bool IsRunning() const { return mIsRunning; }
    // The operation whose step ran last.
    Operations LastOperation() const { return mLastOperation; }
    FolderItemPtr path() const { return mPath; }
    Statuses CurrentStatus() const { return mCurrentStatus; }
    // 0 after a chain that succeeded, else the exit code of the step that failed (or a code above).
    qint64 StatusCode() const { return mStatusCode; }
    QString StatusText() const { return mStatusText; }
    // What git printed for the last step that failed (both streams, trimmed); empty after a success.
    QString ErrorOutput() const { return mErrorOutput; }

    // Stages the file and reads its status.
    virtual void Add();
    // Commits the file alone with the subject and description as the message's paragraphs; empty
    // ones are left out.
    virtual void Commit(const QString& subject, const QString& description);
    // Fetches, then replaces the file with its version in the upstream branch, asking first when
    // the file has uncommitted changes (nothing is replaced on "No").
    virtual void Fetch();
    // Pushes the current branch to its upstream branch on the upstream's remote.
    virtual void Push();
    // Reads the file's status again.
    virtual void Status();

    // Replaces the two time-outs (tests).
    void setTimeOuts(int local, int remote);

signals:
    void Updated();

private:
    // One git command of a chain; done sees its standard output when it succeeds and may queue
    // further steps.
    struct Step {
        QStringList arguments;
        int timeOut;
        std::function<void(const QByteArray& output)> done;
    };

    void getBranch();
    // The status step that chains start; Status is this for callers.
    void readFileStatus();
    void getCommitDelta();
    bool validateOperation();
    void startOperation(Operations operation, QList<Step> steps);
    void runNextStep();
    void sh_Completed(int exitCode, const QByteArray& output, const QByteArray& errors);
    // The operation's steps all succeeded: start the next operation of the chain or end it.
    void onCompleted();
    // A step failed: record it and end the chain.
    void onFailed(qint64 exitCode, const QString& output);
    void finish(qint64 statusCode, Statuses status, const QString& text);
    void handleResultStatus(const QString& output);

    // The file's status line of `git status --porcelain -z`: its code, then its path from the top
    // of the repository; a file that is newly staged is checked for being the new name of a rename.
    void readStatus(const QByteArray& output);
    void readRename(const QByteArray& output);
    // Asks before a fetch overwrites uncommitted changes; false drops the restore.
    void confirmRestore(const QByteArray& statusOutput);
    void readPushTarget(const QByteArray& output);

    QString folder() const;
    QString file() const;

    QString mBranch;
    qint64 mCommitDelta = 0;
    bool mIsRunning = false;
    Operations mLastOperation = Operations::Add;
    FolderItemPtr mPath;
    GitProcess* sh = nullptr;
    Statuses mCurrentStatus = Statuses::Failed;
    qint64 mStatusCode = 0;
    QString mStatusText;
    QString mErrorOutput;

    QList<Step> mSteps;
    // The path of the file from the top of its repository, as the last status step printed it.
    QByteArray mRepositoryPath;
    int mTimeOut = TimeOut;
    int mRemoteTimeOut = RemoteTimeOut;
};
