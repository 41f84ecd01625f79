#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

class QProcess;

// Runs one git command at a time: the git program with an argument list in a given working folder,
// never through a shell, so paths, branch names and messages reach git as data. git runs without
// a terminal, pager, editor or password prompt, in a process group of its own: a command that
// outlives its time-out is ended together with the hooks and helpers it started, and reported.
// Destroying the object ends a running command; its completion is then reported to nobody.
class GitProcess : public QObject {
    Q_OBJECT

public:
    // Exit codes of commands that did not run to their own end.
    static constexpr int NotStarted = -2;
    static constexpr int TimedOut = -3;
    // Milliseconds a command that was asked to end has before it is killed.
    static constexpr int KillGrace = 2000;

    explicit GitProcess(QObject* parent = nullptr);
    ~GitProcess() override;

    // Starts git with arguments in folder; returns at once. Completed follows, also when git could
    // not be started (NotStarted) or ran past timeOut milliseconds (TimedOut). One command at a
    // time: calling it while a command runs raises a RuntimeException.
    void Execute(const QString& folder, const QStringList& arguments, int timeOut);
    bool IsRunning() const { return mRunning; }
    // Ends a running command with everything it started; nothing is reported for it.
    void Stop();

    // The environment git runs in: the program's own, without variables that would point git at
    // another repository, and with every interactive prompt switched off.
    static QProcessEnvironment Environment();

signals:
    // The command has ended with exitCode; output and errors are its two streams, whole.
    void Completed(int exitCode, const QByteArray& output, const QByteArray& errors);

private:
    void process_Finished(int exitCode, int exitStatus);
    void process_ErrorOccurred(int error);
    void timer_Action();
    // Ends the running git and everything in its process group.
    void killGroup();
    void report(int exitCode, const QByteArray& output, const QByteArray& errors);

    QProcess* mProcess = nullptr;
    QTimer mTimer;
    bool mRunning = false;
    // Counts the runs, so that a late completion of a stopped run is told apart.
    quint64 mRun = 0;
    bool mTimedOut = false;
    int mTimeOut = 0;
};
