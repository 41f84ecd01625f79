/*
 * Gives the test process its own home, configuration, cache, temporary and runtime folders under
 * one fresh root, and points the environment variables at them. Prepare and Reset both make such a
 * root and export it to this process, while ForChild lays out the same folders for another process
 * and leaves this one's variables alone. The roots made here pile up in a shared list until
 * Cleanup deletes them.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace {
QString gRoot;
// Holds earlier roots too, since Reset leaves their folders on disk.
QStringList gAllRoots;

// Each variable and its folder under a root.
const std::pair<const char*, const char*> Folders[] = {{"HOME", "home"},
                                                       {"XDG_CONFIG_HOME", "config"},
                                                       {"XDG_CACHE_HOME", "cache"},
                                                       {"TMPDIR", "tmp"},
                                                       {"XDG_RUNTIME_DIR", "runtime"}};

// Makes the folders under root and calls set with each variable and its folder.
template <typename Set> void makeFolders(const QString& root, Set set) {
    for (const auto& [variable, folder] : Folders) {
        QDir(root).mkpath(QString::fromLatin1(folder));
        set(variable, root + QLatin1Char('/') + QString::fromLatin1(folder));
    }
    // The runtime folder must be private, or the program will not use it.
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString makeRoot() {
    QByteArray base = qgetenv("QUENDREL_TEST_TMP");
    if (base.isEmpty())
        base = "/tmp";
    // mkdtemp overwrites the six X's in place, so this must be a writable buffer; with no base
    // set, root becomes "/tmp/quendrel-test-" plus six characters.
    QByteArray pattern = base + "/quendrel-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    const QString root = QString::fromLocal8Bit(pattern);
    makeFolders(root, [](const char* variable, const QString& folder) {
        ::setenv(variable, QFile::encodeName(folder).constData(), 1);
    });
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

QProcessEnvironment TestEnvironment::ForChild(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Changes only the copy. A root from elsewhere is not added to gAllRoots, so Cleanup does not
    // look for it.
    makeFolders(root, [&environment](const char* variable, const QString& folder) {
        environment.insert(QString::fromLatin1(variable), folder);
    });
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// gRoot and the variables still name a deleted folder afterwards.
void TestEnvironment::Cleanup() {
    for (const QString& root : std::as_const(gAllRoots))
        QDir(root).removeRecursively();
    gAllRoots.clear();
}

// An unreadable file and an empty one both give an empty result.
QByteArray TestEnvironment::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failed ASSERT leaves only this function; the caller runs on.
void TestEnvironment::WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}
