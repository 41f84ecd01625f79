#pragma once

#include "git/FileGit.h"

#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <memory>

// A working repository with a bare upstream, made in the test's own temporary folder: branch main
// tracks origin/main, and "doc.md" holds one commit that is pushed. Identity is set in each
// repository's own configuration, never globally.
class GitRepository {
public:
    // Makes "<root>/upstream.git" and the working repository "<root>/<folderName>".
    explicit GitRepository(const QString& folderName = QStringLiteral("work"));

    // Runs git with arguments in folder, without a shell; returns its standard output. A non-zero
    // exit code fails the test unless exitCode is given to receive it.
    static QString Git(const QString& folder, const QStringList& arguments, int* exitCode = nullptr);
    // Makes a plain repository in folder with an identity of its own.
    static void Init(const QString& folder);
    static void Write(const QString& path, const QByteArray& content);
    static QByteArray Read(const QString& path);

    QString Git(const QStringList& arguments, int* exitCode = nullptr) const {
        return Git(Work, arguments, exitCode);
    }
    // The path of a file in the working repository.
    QString Path(const QString& name) const;
    // Stages and commits name with its content.
    void CommitFile(const QString& name, const QByteArray& content, const QString& message);
    // A second clone of the upstream, for changes that arrive from elsewhere.
    QString CloneElsewhere(const QString& folderName = QStringLiteral("elsewhere")) const;

    QString Root;
    QString Upstream;
    QString Work;
};

// Waits until updated (a spy on git's Updated) holds count signals; true when it does, git is idle
// and no further Updated came in a short grace period after.
bool WaitForUpdated(QSignalSpy& updated, const FileGit& git, int count = 1, int timeOut = 30000);

// A runner for a file and the end of its first chain.
std::unique_ptr<FileGit> OpenRunner(const QString& file);
