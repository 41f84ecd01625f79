#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// One start of the real program (the probe) in a test's own home, config and temporary folders,
// with its log collected.
class ProgramInstance {
public:
    // The crash-report DSN the program is started with: a collector nobody listens on.
    static QString DSN();
    // What the first instance logs once it listens for later starts.
    static QString Listening();

    ProgramInstance(const QString& root, const QStringList& arguments, const QString& workingFolder = {},
                    const QStringList& environment = {});
    ~ProgramInstance();

    // Waits until the log holds text count times; false after timeoutMs or when the process ended.
    bool waitForLog(const QString& text, qsizetype count = 1, int timeoutMs = 60000);
    // True once the process has ended, also when it already had; false after timeoutMs.
    bool waitForExit(int timeoutMs = 60000);

    QProcess& process() { return mProcess; }
    const QString& log() const { return mLog; }
    qint64 elapsed() const { return mElapsed; }

private:
    QProcess mProcess;
    QString mLog;
    QElapsedTimer mTimer;
    qint64 mElapsed = 0;
};
