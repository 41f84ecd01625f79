#pragma once

#include <QProcessEnvironment>
#include <QString>

// Each test executable runs with HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, TMPDIR and XDG_RUNTIME_DIR
// (mode 0700) in a fresh
// folder of its own, so no test sees the user's files or another test's.
class TestEnvironment {
public:
    // Points the environment at a new empty root; called once by the test main.
    static void Prepare();
    // The current root.
    static QString Root();
    // Gives a fresh, empty root for the test that calls it (the old one is left for cleanup).
    static QString Reset();
    // The environment for a program a test starts: this process's, with HOME, XDG_CONFIG_HOME,
    // XDG_CACHE_HOME, TMPDIR and XDG_RUNTIME_DIR (mode 0700) in folders of root, made here, and the
    // offscreen platform.
    static QProcessEnvironment ForChild(const QString& root);
    // Removes every root made by this process.
    static void Cleanup();
    // Reads a whole file as bytes, or an empty array.
    static QByteArray ReadFile(const QString& path);
    // Writes a whole file, creating its folder; fails the test when it cannot.
    static void WriteFile(const QString& path, const QByteArray& content);
};
