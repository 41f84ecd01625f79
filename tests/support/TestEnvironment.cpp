#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {
QString gRoot;
QStringList gAllRoots;

QString makeRoot() {
    QByteArray base = qgetenv("QUENDREL_TEST_TMP");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/quendrel-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    const QString root = QString::fromLocal8Bit(pattern);
    for (const char* sub : {"home", "config", "cache", "tmp", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The runtime folder must be private, or the program will not use it.
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::setenv("HOME", QFile::encodeName(root + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config").constData(), 1);
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache").constData(), 1);
    ::setenv("TMPDIR", QFile::encodeName(root + "/tmp").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime").constData(), 1);
    gAllRoots << root;
    return root;
}
} // namespace

void TestEnvironment::Prepare() {
    gRoot = makeRoot();
}

QString TestEnvironment::Root() {
    return gRoot;
}

QString TestEnvironment::Reset() {
    gRoot = makeRoot();
    return gRoot;
}

void TestEnvironment::Cleanup() {
    for (const QString& root : std::as_const(gAllRoots))
        QDir(root).removeRecursively();
    gAllRoots.clear();
}

QByteArray TestEnvironment::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestEnvironment::WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}
