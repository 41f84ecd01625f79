#include "KilledWrite.h"
#include "TestEnvironment.h"
#include "TinyDisk.h"

#include "platform/AtomicFile.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <gtest/gtest.h>

namespace {

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The temporaries of the writer's own in a folder.
QStringList temporaries(const QString& folder) {
    static const QRegularExpression own(QStringLiteral("^\\..+\\.quendrel-[0-9a-z]{13}\\.tmp$"));
    return entries(folder).filter(own);
}

// Names like the writer's own that are not: another program's, or a person's.
const QStringList NotOurs = {
    QStringLiteral(".doc.md.k3j5h2g9a0b1c.tmp"),          // the form of names of other writers
    QStringLiteral(".doc.md.quendrel-123.tmp"),           // too short a suffix
    QStringLiteral(".doc.md.quendrel-0123456789ABC.tmp"), // capitals
    QStringLiteral("doc.md.quendrel-0123456789abc.tmp"),  // not hidden
    QStringLiteral(".doc.md.quendrel-0123456789abc.tmp.bak"),
    QStringLiteral(".doc.md.quendrel-0123456789abc.copy.md"),
};

} // namespace

TEST(AtomicFileTest, ReplacesTheWholeFileOrReportsWhyNot) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
    TestEnvironment::WriteFile(path, "a much longer old text than the new one");
    ASSERT_TRUE(AtomicFile::Write(path, "new"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("new"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("doc.md")}) << "no temporary left";

    QString error;
    const QString missing = QDir(root).filePath(QStringLiteral("gone/doc.md"));
    EXPECT_FALSE(AtomicFile::Write(missing, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    try {
        AtomicFile::WriteOrThrow(missing, "x", QStringLiteral("the page file"));
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write the page file \"") + missing));
        EXPECT_EQ(e.ErrorNumber(), 5);
    }
}

// A writer killed in the middle of a large write leaves the old file or the new one, never a mix.
TEST(AtomicFileTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("large.md"));
    const QByteArray oldBytes(1 << 20, 'o');
    const QByteArray newBytes(256 << 20, 'n');
    for (int delayMs : {5, 40, 200}) {
        TestEnvironment::WriteFile(path, oldBytes);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::Write(path, newBytes);
            _exit(0);
        }
        usleep(delayMs * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = TestEnvironment::ReadFile(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "after " << delayMs << " ms: " << now.size() << " bytes";
    }
}

// Another name of the file (a hard link) sees the new text: the file is written in place, not
// replaced by a new one that only one of its names would reach.
TEST(AtomicFileTest, AHardLinkedFileKeepsAllItsNames) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
    const QString other = QDir(root).filePath(QStringLiteral("other name.md"));
    for (const QByteArray& text : {QByteArray("a longer text than the old one\n"), QByteArray("short\n")}) {
        TestEnvironment::WriteFile(path, "old text of medium length\n");
        QFile::remove(other);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const ino_t inode = statOf(path).st_ino;
        QString error;
        ASSERT_TRUE(AtomicFile::Write(path, text, &error)) << error.toStdString();
        EXPECT_EQ(TestEnvironment::ReadFile(path), text);
        EXPECT_EQ(TestEnvironment::ReadFile(other), text) << "the other name kept the old text";
        EXPECT_EQ(statOf(path).st_ino, inode);
        EXPECT_EQ(statOf(path).st_nlink, 2u);
        EXPECT_EQ(entries(root).size(), 2) << "no temporary copy left: " << entries(root).join(' ').toStdString();
    }
}

// A file of another owner, or of a team's group, keeps both; the mode stays as it was. A new file
// gets the usual mode of new files.
TEST(AtomicFileTest, KeepsOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another owner";
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("shared.md"));
    TestEnvironment::WriteFile(path, "old");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    ASSERT_TRUE(AtomicFile::Write(path, "new"));
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("new"));

    const mode_t old = ::umask(027);
    const QString fresh = QDir(root).filePath(QStringLiteral("fresh.md"));
    ASSERT_TRUE(AtomicFile::Write(fresh, "x"));
    ::umask(old);
    EXPECT_EQ(statOf(fresh).st_mode & 07777, 0640u);
}

// A full disk is named as the cause, and neither a replaced nor a hard-linked file loses its text.
TEST(AtomicFileTest, AFullDiskSaysSoAndKeepsTheOldText) {
    const QString root = TestEnvironment::Reset();
    const QString disk = QDir(root).filePath(QStringLiteral("disk"));
    TinyDisk tiny(disk);
    if (!tiny.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = QDir(disk).filePath(QStringLiteral("doc.md"));
    const QString other = QDir(disk).filePath(QStringLiteral("link.md"));
    const QByteArray old(8 * 1024, 'o');
    TestEnvironment::WriteFile(path, old);
    // With the link, 40 KB fit as the copy beside the file but not as well in the file itself.
    for (const auto& [linked, size] : {std::pair{false, 256}, std::pair{true, 256}, std::pair{true, 40}}) {
        if (linked && !QFile::exists(other)) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        }
        const QByteArray large(size * 1024, 'n');
        QString error;
        EXPECT_FALSE(AtomicFile::Write(path, large, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("no space left on the device"))) << error.toStdString();
        EXPECT_EQ(TestEnvironment::ReadFile(path), old);
        EXPECT_EQ(TestEnvironment::ReadFile(path).size(), old.size()) << size << " KB";
        EXPECT_EQ(entries(disk).size(), linked ? 2 : 1) << entries(disk).join(' ').toStdString();
    }
}

// A folder the user may not write is named in the error.
TEST(AtomicFileTest, PermissionDeniedNamesTheFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test takes another user's rights for a moment, which needs root";
    const QString root = TestEnvironment::Reset();
    const QString folder = QDir(root).filePath(QStringLiteral("locked folder"));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString path = QDir(folder).filePath(QStringLiteral("doc.md"));
    // The file-system rights of this thread become those of an ordinary user.
    ::setfsuid(65534);
    ::setfsgid(65534);
    QString error;
    const bool written = AtomicFile::Write(path, "x", &error);
    ::setfsuid(0);
    ::setfsgid(0);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("permission denied"))) << error.toStdString();
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// A path the system cannot take a file at is refused in words that say what stands in the way,
// and nothing is made there.
TEST(AtomicFileTest, APathThatTakesNoFileSaysWhatStandsInTheWay) {
    const QString root = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("targets"));
    QDir().mkpath(root);
    const QString plain = QDir(root).filePath(QStringLiteral("plain.txt"));
    TestEnvironment::WriteFile(plain, "kept");
    const QString folder = QDir(root).filePath(QStringLiteral("taken.pdf"));
    QDir().mkpath(folder);
    const struct {
        const char* name;
        QString path;
        QString reason;
    } cases[] = {
        {"a folder that does not exist", QDir(root).filePath(QStringLiteral("missing/out.pdf")),
         QStringLiteral("the folder \"%1\" does not exist").arg(QDir(root).filePath(QStringLiteral("missing")))},
        {"a file where a folder should be", QDir(plain).filePath(QStringLiteral("out.pdf")),
         QStringLiteral("\"%1\" is not a folder").arg(plain)},
        {"a path that is a folder", folder, QStringLiteral("\"%1\" is a folder").arg(folder)},
        {"a folder of the system's that takes no file", QStringLiteral("/proc/quendrel-out.pdf"),
         QStringLiteral("the folder \"/proc\" takes no new files")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(AtomicFile::Write(c.path, "x", &error));
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(TestEnvironment::ReadFile(plain), QByteArray("kept"));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("plain.txt"), QStringLiteral("taken.pdf")}));
}

// A throw-away file of the program's own (a page file): the parts one after another, for the user
// alone; never over a file that is there; a failed write says why and leaves nothing.
TEST(AtomicFileTest, ANewFileHoldsItsPartsOrIsNotThere) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("page.html"));
    const QByteArray large(5 * 1024 * 1024, 'x');
    AtomicFile::WriteNewOrThrow(path, {"<head>", large, QByteArrayView(), "</html>"}, QStringLiteral("the page"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), "<head>" + large + "</html>");
    EXPECT_EQ(statOf(path).st_mode & 0777, 0600u);

    try {
        AtomicFile::WriteNewOrThrow(path, {"other"}, QStringLiteral("the page"));
        ADD_FAILURE() << "a file that is there was written over";
    } catch (const IOException& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.Message().toStdString();
    }
    EXPECT_EQ(TestEnvironment::ReadFile(path).size(), large.size() + 13);

    const QString disk = QDir(root).filePath(QStringLiteral("disk"));
    TinyDisk tiny(disk);
    if (!tiny.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString full = QDir(disk).filePath(QStringLiteral("page.html"));
    try {
        AtomicFile::WriteNewOrThrow(full, {"<head>", large}, QStringLiteral("the page"));
        ADD_FAILURE() << "a full disk took the page";
    } catch (const IOException& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Cannot write the page")));
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no space left on the device")))
            << error.Message().toStdString();
    }
    EXPECT_TRUE(entries(disk).isEmpty()) << entries(disk).join(' ').toStdString();
}

// A writer stopped at each step of a replacing and of an in-place write (a hard-linked file): the
// file holds the old text or the new one, never one cut short or padded out, except while writing
// in place, where a complete copy of the new text is kept first. Then comes the next write of the
// file (after a longer text was cut short), which removes its unfinished temporaries, no one else's,
// and the kept copies it now holds newer text than; or the next start (after a shorter one), whose
// sweep removes the unfinished temporaries of any file in the folder and names the files with kept
// copies, which stay for the user's answer.
TEST(AtomicFileTest, AWriterStoppedAtAnyStepLeavesTheOldTextTheNewOneOrAKeptCopy) {
    using Step = AtomicFile::Step;
    const QByteArray oldText = QByteArray("old line of the document\n").repeated(12000);
    const QByteArray longer = QByteArray("new and longer line of the document\n").repeated(20000);
    const QByteArray shorter = QByteArray("new short line\n").repeated(3000);
    const QList<Step> replacing = {Step::TemporaryMade, Step::TemporaryHalfWritten, Step::TemporaryWritten,
                                   Step::Replaced};
    const QList<Step> inPlace = {Step::TemporaryMade, Step::TemporaryHalfWritten, Step::TemporaryWritten,
                                 Step::CopyKept,      Step::FileHalfWritten,      Step::FileWritten,
                                 Step::LengthSet};
    for (const bool linked : {false, true}) {
        for (const bool thenStart : {false, true}) {
            const QByteArray& newText = thenStart ? shorter : longer;
            for (const Step step : linked ? inPlace : replacing) {
                const QString where =
                    QStringLiteral("%1, %2 text, step %3")
                        .arg(linked ? "in place" : "replacing", thenStart ? "shorter" : "longer")
                        .arg(int(step));
                SCOPED_TRACE(where.toStdString());
                const QString root = TestEnvironment::Reset();
                const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
                const QString other = QDir(root).filePath(QStringLiteral("other name.md"));
                TestEnvironment::WriteFile(path, oldText);
                if (linked) {
                    ASSERT_EQ(
                        ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
                }
                ASSERT_TRUE(WriteKilledAt(path, newText, step));

                const QByteArray now = TestEnvironment::ReadFile(path);
                const QStringList copies = AtomicFile::KeptCopies(path);
                EXPECT_FALSE(now.contains('\0')) << "padded out";
                if (linked) {
                    EXPECT_EQ(TestEnvironment::ReadFile(other), now);
                }
                const bool copyKept = linked && step >= Step::CopyKept;
                if (!copyKept) {
                    EXPECT_TRUE(copies.isEmpty()) << copies.join(' ').toStdString();
                    EXPECT_EQ(now, step == Step::Replaced ? newText : oldText);
                } else {
                    ASSERT_EQ(copies.size(), 1);
                    EXPECT_EQ(TestEnvironment::ReadFile(copies.first()), newText);
                    EXPECT_EQ(statOf(copies.first()).st_mode & 0777, 0600u) << "a copy stays private";
                    if (step == Step::CopyKept) {
                        EXPECT_EQ(now, oldText) << "the file changed before its copy was whole";
                    }
                    if (step == Step::LengthSet) {
                        EXPECT_EQ(now, newText);
                    }
                }

                for (const QString& name : NotOurs)
                    TestEnvironment::WriteFile(QDir(root).filePath(name), "someone else's");
                // Another document's unfinished temporary in the same folder.
                const QString neighbour = QDir(root).filePath(QStringLiteral("neighbour.md"));
                TestEnvironment::WriteFile(neighbour, "neighbour");
                ASSERT_TRUE(WriteKilledAt(neighbour, "neighbour's new text", Step::TemporaryHalfWritten));
                ASSERT_EQ(temporaries(root).size(), step == Step::TemporaryMade ||
                                                            step == Step::TemporaryHalfWritten ||
                                                            step == Step::TemporaryWritten
                                                        ? 2
                                                        : 1)
                    << temporaries(root).join(' ').toStdString();

                if (!thenStart) {
                    // Its own temporaries go, the neighbour's stay; so does no kept copy.
                    QString error;
                    ASSERT_TRUE(AtomicFile::Write(path, "saved again\n", &error)) << error.toStdString();
                    EXPECT_EQ(TestEnvironment::ReadFile(path), QByteArray("saved again\n"));
                    EXPECT_EQ(temporaries(root).size(), 1) << temporaries(root).join(' ').toStdString();
                    EXPECT_TRUE(AtomicFile::KeptCopies(path).isEmpty());
                } else {
                    EXPECT_EQ(AtomicFile::SweepLeftovers({neighbour, path}),
                              copyKept ? QStringList{path} : QStringList());
                    EXPECT_TRUE(temporaries(root).isEmpty()) << temporaries(root).join(' ').toStdString();
                    EXPECT_EQ(AtomicFile::KeptCopies(path), copies)
                        << "a kept copy waits for the user's answer";
                }
                for (const QString& name : NotOurs)
                    EXPECT_TRUE(QFile::exists(QDir(root).filePath(name))) << name.toStdString();
                EXPECT_EQ(TestEnvironment::ReadFile(neighbour), QByteArray("neighbour"));
            }
        }
    }
}

// A temporary that a writer still holds is its, whatever its age: neither a write of the same file
// nor a sweep takes it. Nor is another user's.
TEST(AtomicFileTest, ATemporaryInUseOrOfAnotherUserIsLeftAlone) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
    TestEnvironment::WriteFile(path, "old");
    const QString held = QDir(root).filePath(QStringLiteral(".doc.md.quendrel-0123456789abc.tmp"));
    TestEnvironment::WriteFile(held, "being written");
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(AtomicFile::Write(path, "new"));
    AtomicFile::SweepLeftovers({path});
    EXPECT_TRUE(QFile::exists(held));
    ::close(fd);
    AtomicFile::SweepLeftovers({path});
    EXPECT_FALSE(QFile::exists(held)) << "left once its writer has let go";

    if (::geteuid() != 0)
        return;
    const QString foreign = QDir(root).filePath(QStringLiteral(".doc.md.quendrel-00000000000zz.tmp"));
    TestEnvironment::WriteFile(foreign, "another user's");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
    ASSERT_TRUE(AtomicFile::Write(path, "newer"));
    EXPECT_TRUE(QFile::exists(foreign));
}

namespace {

// The old and the new text of a hard-linked document whose save in place was cut short.
const QByteArray KeptOld = QByteArray("old line of the document\n").repeated(400);
const QByteArray KeptNew = QByteArray("new and longer line of the document\n").repeated(600);

// A hard-linked document in folder whose save of KeptNew (or newText) was stopped at step.
QString cutShort(const QString& folder, const QString& name, AtomicFile::Step step,
                 const QByteArray& newText = KeptNew) {
    const QString path = QDir(folder).filePath(name);
    TestEnvironment::WriteFile(path, KeptOld);
    const QString other = QDir(folder).filePath(QStringLiteral("another name of ") + name.right(100));
    EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    EXPECT_TRUE(WriteKilledAt(path, newText, step));
    return path;
}

// The kept copies and their records in a folder, whoever's.
QStringList keptFiles(const QString& folder) {
    static const QRegularExpression kept(QStringLiteral("^\\..+\\.quendrel-[0-9a-z]{13}\\.(copy|info)$"));
    return entries(folder).filter(kept);
}

QString recordOf(const QString& copy) {
    return copy.chopped(5) + QStringLiteral(".info");
}

void chownTo(const QString& path, uid_t user) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
}

} // namespace

// A copy is offered only when it is this user's, whole, and its record (this user's too) names the
// file; the others are left where they are, by the next write of the file and by the sweep, as are
// a copy and record another user could own: nothing of theirs is offered or removed. A record whose
// copy is gone (its writer stopped before the copy was kept) is removed.
TEST(AtomicFileTest, AKeptCopyIsOfferedOnlyWhenItsRecordIsThisUsersAndNamesTheFile) {
    struct Case {
        const char* what;
        std::function<void(const QString& copy, const QString& record)> alter;
        bool offered;
        QStringList leftAfterWrite; // "copy", "record"
        bool asRoot = false;
    };
    const QStringList both = {QStringLiteral("copy"), QStringLiteral("record")};
    const auto rewriteRecord = [](const QString& record, const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = TestEnvironment::ReadFile(record);
        ASSERT_TRUE(bytes.contains(from));
        TestEnvironment::WriteFile(record, bytes.replace(from, to));
    };
    const QList<Case> cases = {
        {"its own copy", [](const QString&, const QString&) {}, true, {}},
        {"another user's copy and record",
         [](const QString& copy, const QString& record) {
             chownTo(copy, 12345);
             chownTo(record, 12345);
         },
         false, both, true},
        {"a copy of this user's whose record is another user's",
         [](const QString&, const QString& record) { chownTo(record, 12345); }, false, both, true},
        {"a copy without its record", [](const QString&, const QString& record) { QFile::remove(record); },
         false, {QStringLiteral("copy")}},
        {"a record without its copy", [](const QString& copy, const QString&) { QFile::remove(copy); }, false,
         {}},
        {"a record that names another file",
         [&](const QString&, const QString& record) {
             rewriteRecord(record, "name " + QByteArray("doc.md").toHex(),
                           "name " + QByteArray("doc.md.bak").toHex());
         },
         false, both},
        {"a record cut short",
         [](const QString&, const QString& record) {
             QFile file(record);
             ASSERT_TRUE(file.resize(file.size() - 1));
         },
         false, both},
        {"a record whose copy is a symbolic link to it",
         [](const QString& copy, const QString&) {
             const QString moved = copy + QStringLiteral(".moved");
             ASSERT_TRUE(QFile::rename(copy, moved));
             ASSERT_TRUE(QFile::link(moved, copy));
         },
         false, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0)
            continue;
        const QString root = TestEnvironment::Reset();
        const QString path = cutShort(root, QStringLiteral("doc.md"), AtomicFile::Step::FileHalfWritten);
        const QStringList copies = AtomicFile::KeptCopies(path);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = copies.first();
        const QString record = recordOf(copy);
        ASSERT_TRUE(QFile::exists(record));
        c.alter(copy, record);
        // What stays of the copy and its record once the file is saved again (by name, as listed).
        QStringList stays;
        if (c.leftAfterWrite.contains(QStringLiteral("copy")))
            stays << QFileInfo(copy).fileName();
        if (c.leftAfterWrite.contains(QStringLiteral("record")))
            stays << QFileInfo(record).fileName();
        stays.sort();
        const QStringList before = keptFiles(root);

        EXPECT_EQ(AtomicFile::KeptCopies(path), c.offered ? QStringList{copy} : QStringList());
        EXPECT_EQ(AtomicFile::SweepLeftovers({path}), c.offered ? QStringList{path} : QStringList());
        EXPECT_EQ(keptFiles(root), c.offered ? before : stays) << "the sweep keeps a copy that is offered";
        // A save that succeeds drops the file's own copies, and only those.
        QString error;
        ASSERT_TRUE(AtomicFile::Write(path, "saved again\n", &error)) << error.toStdString();
        EXPECT_EQ(keptFiles(root), stays);
        if (c.leftAfterWrite.contains(QStringLiteral("copy"))) {
            EXPECT_EQ(TestEnvironment::ReadFile(copy), KeptNew);
        }
        EXPECT_TRUE(AtomicFile::KeptCopies(path).isEmpty());
    }
}

// A copy whose writer is still writing the file (another program's save under way) is not offered,
// nor taken for left behind; once the writer is gone, cut short, it is.
TEST(AtomicFileTest, ACopyIsNotOfferedWhileItsWriterIsStillWriting) {
    const QString root = TestEnvironment::Reset();
    const QString path = QDir(root).filePath(QStringLiteral("doc.md"));
    TestEnvironment::WriteFile(path, KeptOld);
    const QString other = QDir(root).filePath(QStringLiteral("other name.md"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    int reached[2];
    int hold[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reached[0]);
        ::close(hold[1]);
        AtomicFile::Write(path, KeptNew, nullptr, [&](AtomicFile::Step now) {
            if (now != AtomicFile::Step::FileHalfWritten)
                return;
            char byte = 'x';
            (void)::write(reached[1], &byte, 1);
            // Waits for the test to end it.
            (void)::read(hold[0], &byte, 1);
            _exit(0);
        });
        _exit(1);
    }
    ::close(reached[1]);
    ::close(hold[0]);
    char byte = 0;
    const bool atStep = ::read(reached[0], &byte, 1) == 1;
    if (atStep) {
        EXPECT_EQ(keptFiles(root).size(), 2) << keptFiles(root).join(' ').toStdString();
        EXPECT_TRUE(AtomicFile::KeptCopies(path).isEmpty());
        EXPECT_TRUE(AtomicFile::SweepLeftovers({path}).isEmpty());
        EXPECT_EQ(keptFiles(root).size(), 2) << "the sweep took what the writer holds";
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(reached[0]);
    ::close(hold[1]);
    ASSERT_TRUE(atStep) << "the writer did not get to the file";
    EXPECT_EQ(AtomicFile::KeptCopies(path).size(), 1);
    EXPECT_EQ(AtomicFile::SweepLeftovers({path}), QStringList{path});
}

// Two files whose names are too long to be written whole into their copies' names, and that start
// alike: each is offered only its own copy, and a save of one leaves the other's copy.
TEST(AtomicFileTest, TwoLongNamesThatStartAlikeKeepTheirCopiesApart) {
    const QString root = TestEnvironment::Reset();
    const QString start(226, QLatin1Char('a'));
    const QString first = cutShort(root, start + QStringLiteral("-first.md"), AtomicFile::Step::FileHalfWritten);
    const QString second = QDir(root).filePath(start + QStringLiteral("-other.md"));
    TestEnvironment::WriteFile(second, "the second document\n");
    ASSERT_EQ(QFileInfo(second).fileName().toUtf8().size(), 235);

    const QStringList firstCopies = AtomicFile::KeptCopies(first);
    ASSERT_EQ(firstCopies.size(), 1);
    EXPECT_TRUE(AtomicFile::KeptCopies(second).isEmpty()) << "the other file's copy is offered";
    EXPECT_EQ(AtomicFile::SweepLeftovers({first, second}), QStringList{first});
    ASSERT_TRUE(AtomicFile::Write(second, "the second document, saved\n"));
    EXPECT_EQ(AtomicFile::KeptCopies(first), firstCopies) << "a save of the other file dropped the copy";

    // Both cut short: each has its own.
    QFile::remove(second);
    const QString secondAgain =
        cutShort(root, start + QStringLiteral("-other.md"), AtomicFile::Step::FileHalfWritten,
                 QByteArray("the second document's new text\n").repeated(500));
    ASSERT_EQ(secondAgain, second);
    const QStringList secondCopies = AtomicFile::KeptCopies(second);
    ASSERT_EQ(secondCopies.size(), 1);
    EXPECT_NE(secondCopies, firstCopies);
    EXPECT_EQ(AtomicFile::KeptCopies(first), firstCopies);
    EXPECT_EQ(TestEnvironment::ReadFile(secondCopies.first()),
              QByteArray("the second document's new text\n").repeated(500));
    ASSERT_TRUE(AtomicFile::Write(first, "the first document, saved\n"));
    EXPECT_TRUE(AtomicFile::KeptCopies(first).isEmpty());
    EXPECT_EQ(AtomicFile::KeptCopies(second), secondCopies);
}

// Whether the file changed after a save was cut short: not while it holds only what that save left
// (bytes of its old text and of the saved one, at their places, in a length the write could leave),
// whatever step it stopped at and in whatever order the system kept its blocks; yes once another
// program wrote a byte of its own into it, changed its length, or replaced it; yes as well when the
// record that tells is gone.
TEST(AtomicFileTest, ChangedSinceKeptTellsAnotherProgramsWriteFromWhatTheCutShortSaveLeft) {
    using Step = AtomicFile::Step;
    const QByteArray shorter = QByteArray("short new line\n").repeated(300);
    const auto inPlace = [](const QString& path, qint64 at, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    struct Case {
        const char* what;
        Step step;
        QByteArray newText;
        std::function<void(const QString& path)> alter;
        bool changed;
    };
    const auto nothing = [](const QString&) {};
    const QList<Case> cases = {
        {"stopped before the file was written", Step::CopyKept, KeptNew, nothing, false},
        {"stopped halfway through a longer text", Step::FileHalfWritten, KeptNew, nothing, false},
        {"stopped halfway through a shorter text", Step::FileHalfWritten, shorter, nothing, false},
        {"stopped before a shorter text's length was set", Step::FileWritten, shorter, nothing, false},
        {"blocks of both texts, in any order",
         Step::CopyKept, KeptNew,
         [&](const QString& path) { inPlace(path, 4096, KeptNew.mid(4096, 4096)); }, false},
        {"the old text put back in place", Step::FileHalfWritten, shorter,
         [&](const QString& path) { inPlace(path, 0, KeptOld); }, false},
        {"a byte of another program's, written in place", Step::FileHalfWritten, KeptNew,
         [&](const QString& path) { inPlace(path, QFileInfo(path).size() - 2, "~"); }, true},
        {"another program's text of the same length, in place", Step::FileHalfWritten, shorter,
         [&](const QString& path) { inPlace(path, 0, QByteArray(QFileInfo(path).size(), 'x')); }, true},
        {"lengthened by another program", Step::FileHalfWritten, shorter,
         [&](const QString& path) { inPlace(path, QFileInfo(path).size(), "more\n"); }, true},
        {"shortened by another program", Step::FileHalfWritten, shorter,
         [](const QString& path) { ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() - 10)); }, true},
        {"replaced by another program with the same bytes", Step::FileHalfWritten, KeptNew,
         [](const QString& path) {
             const QString fresh = path + QStringLiteral(".new");
             TestEnvironment::WriteFile(fresh, TestEnvironment::ReadFile(path));
             ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
         },
         true},
        {"its record gone", Step::FileHalfWritten, KeptNew,
         [](const QString& path) {
             for (const QString& name : keptFiles(QFileInfo(path).path()))
                 if (name.endsWith(QStringLiteral(".info")))
                     QFile::remove(QDir(QFileInfo(path).path()).filePath(name));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = TestEnvironment::Reset();
        const QString path = cutShort(root, QStringLiteral("doc.md"), c.step, c.newText);
        const QStringList copies = AtomicFile::KeptCopies(path);
        ASSERT_EQ(copies.size(), 1);
        ASSERT_NE(TestEnvironment::ReadFile(path), c.newText);
        c.alter(path);
        EXPECT_EQ(AtomicFile::ChangedSinceKept(path, copies.first()), c.changed);
    }
}
