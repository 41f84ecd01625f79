/*
 * Checks where the program puts its temporary folder and that only the user can enter it. Each
 * test starts from a reset environment, then arranges the runtime variable and whatever already
 * sits at the fixed name before it first asks for the folder. The answer is compared with the
 * runtime path or the fixed name, and the folder on disk is then examined for kind, owner and
 * mode.
 */
#include "TestEnvironment.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built from the identifier and the real user id, so for user 1000 the name ends in "-1000" and
// two users don't meet at one path.
QString fixedName() {
    return QDir(KnownFolders::Temporary())
        .filePath(QStringLiteral("%1-%2")
                      .arg(QString::fromLatin1(KnownFolders::ApplicationIdentifier))
                      .arg(::getuid()));
}

// A folder only the user can reach, and not a symbolic link.
void expectPrivate(const QString& path) {
    // lstat looks at the link itself, so a link to a private folder still fails the folder check
    // below.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << path.toStdString();
    EXPECT_EQ(st.st_uid, ::getuid());
    // The mask drops the file type bits: 040700 & 0777 is 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class KnownFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { mRoot = TestEnvironment::Reset(); }
    QString mRoot;
};

} // namespace

TEST_F(KnownFoldersTest, TheTemporaryFolderLivesInTheRuntimeFolderWhenThereIsOne) {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    ASSERT_EQ(KnownFolders::Runtime(), runtime);
    const QString folder = KnownFolders::ProgramTemporary();
    EXPECT_EQ(folder, QDir(runtime).filePath(QString::fromLatin1(KnownFolders::ApplicationIdentifier)));
    expectPrivate(folder);
    EXPECT_EQ(KnownFolders::SharedPrivate(), folder);
}

TEST_F(KnownFoldersTest, ARuntimeFolderOthersCanEnterIsNotUsed) {
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // Qt keeps one hex digit each for owner, user, group and other, so 0x7777 corresponds to mode
    // 0777.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7777)));
    EXPECT_EQ(KnownFolders::Runtime(), QString());
    EXPECT_EQ(KnownFolders::ProgramTemporary(), fixedName());
    ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    EXPECT_EQ(KnownFolders::Runtime(), QString());
}

// Another local user who creates the fixed name first (or puts a link or a file there) used to
// keep the program from starting; the program now makes a fresh private folder instead.
TEST_F(KnownFoldersTest, AFixedNameHeldBySomeoneElseGivesAFreshPrivateFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const struct {
        const char* what;
        std::function<void(const QString&)> occupy;
        bool needsRoot;
    } cases[] = {
        {"a symbolic link to a folder",
         [this](const QString& name) {
             QDir(mRoot).mkpath(QStringLiteral("elsewhere"));
             ASSERT_TRUE(QFile::link(mRoot + QStringLiteral("/elsewhere"), name));
         },
         false},
        {"a plain file", [](const QString& name) { TestEnvironment::WriteFile(name, "x"); }, false},
        {"another user's open folder",
         [](const QString& name) {
             ASSERT_TRUE(QDir().mkpath(name));
             // Giving a folder away needs root, hence the flag on this case. The mode is set
             // explicitly because mkpath's result depends on the umask.
             ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // Clears what the previous case left at the fixed name; the runtime variable has to be
        // unset after this, not before.
        TestEnvironment::Reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        c.occupy(fixedName());
        QString folder;
        ASSERT_NO_THROW(folder = KnownFolders::ProgramTemporary());
        EXPECT_NE(folder, fixedName());
        // The trailing slash keeps a sibling such as "/tmp2/x" from passing as inside "/tmp".
        EXPECT_TRUE(folder.startsWith(KnownFolders::Temporary() + QLatin1Char('/')));
        expectPrivate(folder);
        // The same folder for the rest of the process.
        EXPECT_EQ(KnownFolders::ProgramTemporary(), folder);
        // Nobody else's folder is taken over, and a later start is told there is no shared one.
        EXPECT_EQ(KnownFolders::SharedPrivate(), QString());
    }
}

TEST_F(KnownFoldersTest, TheUsersOwnFixedFolderIsUsedAndMadePrivate) {
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkpath(fixedName()));
    // Starts readable by others, so the 0700 expected below shows that the call tightened the
    // mode.
    ASSERT_EQ(::chmod(QFile::encodeName(fixedName()).constData(), 0755), 0);
    EXPECT_EQ(KnownFolders::ProgramTemporary(), fixedName());
    expectPrivate(fixedName());
}
