#include "git/GitProcess.h"

#include "platform/RuntimeException.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <signal.h>
#include <unistd.h>

GitProcess::GitProcess(QObject* parent) : QObject(parent) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &GitProcess::timer_Action);
}

GitProcess::~GitProcess() {
    mTimer.stop();
    if (mProcess) {
        // Whatever the command would still report goes nowhere: its owner is gone.
        mProcess->disconnect(this);
        if (mProcess->state() != QProcess::NotRunning) {
            killGroup();
            if (!mProcess->waitForFinished(KillGrace))
                ::kill(-pid_t(mProcess->processId()), SIGKILL);
        }
    }
}

QProcessEnvironment GitProcess::Environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The repository is the one holding the working folder, whatever the program was started from.
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE", "GIT_PREFIX",
                             "GIT_COMMON_DIR", "GIT_CONFIG_PARAMETERS"})
        environment.remove(QString::fromLatin1(name));
    // Nobody is at a terminal to answer: a prompt fails at once instead of waiting.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // Set and empty: git asks no helper program either (an unset one falls back to SSH_ASKPASS).
    environment.insert(QStringLiteral("GIT_ASKPASS"), QString());
    environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("never"));
    environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("true"));
    environment.insert(QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("true"));
    environment.insert(QStringLiteral("GIT_MERGE_AUTOEDIT"), QStringLiteral("no"));
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    // A file name is a name: "*" or ":(glob)" in it never widens what a command touches.
    environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    return environment;
}

void GitProcess::Execute(const QString& folder, const QStringList& arguments, int timeOut) {
    if (mRunning)
        throw RuntimeException(QStringLiteral("Git operation already in progress."));
    if (!mProcess) {
        mProcess = new QProcess(this);
        mProcess->setProgram(QStringLiteral("git"));
        mProcess->setProcessEnvironment(Environment());
        mProcess->setStandardInputFile(QProcess::nullDevice());
        // A session of its own: no controlling terminal for ssh to prompt on, and one process
        // group holding git and its hooks and helpers, ended together.
        mProcess->setChildProcessModifier([] { ::setsid(); });
        // Handled from the event loop, not inside the process's own signal: the completion can ask
        // a question, during which the document (and this process) may be closed.
        // A run stopped and followed by another before this call comes is not reported for it.
        connect(mProcess, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            QTimer::singleShot(0, this, [this, run = mRun, exitCode, status] {
                if (run == mRun)
                    process_Finished(exitCode, int(status));
            });
        });
        connect(mProcess, &QProcess::errorOccurred, this,
                [this](QProcess::ProcessError error) { process_ErrorOccurred(int(error)); });
    }
    mRunning = true;
    ++mRun;
    mTimedOut = false;
    mTimeOut = timeOut;
    mProcess->setWorkingDirectory(folder);
    mProcess->setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("core.pager=cat")} + arguments);
    if (!QDir(folder).exists()) {
        // QProcess would report this as a failed start with a vaguer text.
        const QByteArray message = QStringLiteral("The folder %1 does not exist.").arg(folder).toUtf8();
        QTimer::singleShot(0, this, [this, message] { report(NotStarted, {}, message); });
        return;
    }
    mProcess->start(QIODevice::ReadOnly);
    if (timeOut > 0)
        mTimer.start(timeOut);
}

void GitProcess::Stop() {
    mTimer.stop();
    if (mRunning && mProcess && mProcess->state() != QProcess::NotRunning)
        killGroup();
    mRunning = false;
}

void GitProcess::process_Finished(int exitCode, int exitStatus) {
    if (!mRunning)
        return;
    mTimer.stop();
    const QByteArray output = mProcess->readAllStandardOutput();
    const QByteArray errors = mProcess->readAllStandardError();
    if (mTimedOut) {
        const QString seconds = QString::number(mTimeOut / 1000.0);
        report(TimedOut, output,
               errors + QStringLiteral("git did not finish within %1 seconds and was stopped.")
                            .arg(seconds)
                            .toUtf8());
    } else if (exitStatus == QProcess::CrashExit) {
        report(NotStarted, output, errors + QByteArrayLiteral("git ended abnormally."));
    } else {
        report(exitCode, output, errors);
    }
}

void GitProcess::process_ErrorOccurred(int error) {
    // Only a failed start comes without a finished signal; the other errors are followed by one.
    if (error != QProcess::FailedToStart || !mRunning)
        return;
    mTimer.stop();
    const QByteArray message =
        QStringLiteral("git could not be started: %1").arg(mProcess->errorString()).toUtf8();
    // Reported from the event loop, as every other completion is, never from inside Execute.
    QTimer::singleShot(0, this, [this, message] { report(NotStarted, {}, message); });
}

void GitProcess::timer_Action() {
    if (!mRunning || !mProcess || mProcess->state() == QProcess::NotRunning)
        return;
    mTimedOut = true;
    killGroup();
}

void GitProcess::killGroup() {
    const qint64 pid = mProcess ? mProcess->processId() : 0;
    if (pid <= 0)
        return;
    // Asked first: git removes its lock files on the way out, so the repository stays usable. What
    // does not end within the grace period is ended without asking.
    ::kill(-pid_t(pid), SIGTERM);
    QPointer<QProcess> process(mProcess);
    QTimer::singleShot(KillGrace, mProcess, [process, pid] {
        if (process && process->state() != QProcess::NotRunning && process->processId() == pid)
            ::kill(-pid_t(pid), SIGKILL);
    });
}

void GitProcess::report(int exitCode, const QByteArray& output, const QByteArray& errors) {
    if (!mRunning)
        return;
    mRunning = false;
    emit Completed(exitCode, output, errors);
}
