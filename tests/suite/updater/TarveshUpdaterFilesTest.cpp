/*
 * Follows a download from its address to a checked file: choosing a file name, creating the file
 * under a name not yet taken, and digesting it in chunks with progress. The tests that write files
 * work in a folder handed out by TestEnvironment::Reset, and expected digests come from Qt's own
 * hash of the same bytes. The last two tests cover the worker thread, whose updates cross to the
 * UI thread and therefore arrive only while the event loop runs.
 */
#include "TestEnvironment.h"
#include "platform/RuntimeException.h"
#include "suite/updater/TarveshUpdaterDigest.h"
#include "suite/updater/TarveshUpdaterDownloadTarget.h"
#include "suite/updater/TarveshUpdaterThread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The last segment is taken before percent-decoding, and separators that decoding brings out
// become underscores: "..%2F..%2F.bashrc" ends as ".._.._.bashrc", a single name. Names that
// decode to dots alone, or to nothing, would denote a folder and are replaced by "update".
TEST(TarveshUpdaterDownloadTarget, FileNameIsAPlainNameFromTheLastSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.invalid/builds/setup.exe", "setup.exe"},
        {"https://example.invalid/builds/setup.exe?token=1#part", "setup.exe"},
        {"https://example.invalid/builds/my%20setup.exe", "my setup.exe"},
        {"https://example.invalid/builds/..%2F..%2F.bashrc", ".._.._.bashrc"},
        {"https://example.invalid/builds/a%5Cb.exe", "a_b.exe"},
        {"https://example.invalid/builds/%0Aevil", "_evil"},
        {"https://example.invalid/builds/%2e%2e", "update"},
        {"https://example.invalid/builds/.", "update"},
        {"https://example.invalid/", "update"},
        {"https://example.invalid", "update"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(TarveshUpdaterDownloadTarget::FileNameFor(QString::fromLatin1(url)),
                  QString::fromUtf8(name))
            << url;
    // 304 characters go in. The limit is checked in UTF-8 bytes, since many file systems limit a
    // name's bytes and not its characters, and the extension has to survive the cut.
    const QString longName = QString(300, u'a') + QStringLiteral(".exe");
    const QString reduced =
        TarveshUpdaterDownloadTarget::FileNameFor(QStringLiteral("https://h/") + longName);
    EXPECT_LE(reduced.toUtf8().size(), 200);
    EXPECT_TRUE(reduced.endsWith(QStringLiteral(".exe")));
}

TEST(TarveshUpdaterDownloadTarget, NeverReusesAnExistingName) {
    const QString folder = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("Downloads"));
    QDir().mkpath(folder);
    TestEnvironment::WriteFile(QDir(folder).filePath(QStringLiteral("setup.exe")), "old installer");
    // A dangling link must not be followed into a file elsewhere either.
    const QString elsewhere = QDir(TestEnvironment::Root()).filePath(QStringLiteral("elsewhere.exe"));
    // The link's target does not exist, so a check that follows links would report this name as
    // free, and writing to it would create the file elsewhere.
    QFile::link(elsewhere, QDir(folder).filePath(QStringLiteral("setup (1).exe")));

    // "setup.exe" and "setup (1).exe" are taken, so this call gets number 2. It creates the file
    // at once, which is why the next call moves on to 3.
    const QString first = TarveshUpdaterDownloadTarget::CreateUniqueFile(folder, QStringLiteral("setup.exe"));
    const QString second =
        TarveshUpdaterDownloadTarget::CreateUniqueFile(folder, QStringLiteral("setup.exe"));
    // A name without an extension takes the number at its end.
    const QString plain = TarveshUpdaterDownloadTarget::CreateUniqueFile(folder, QStringLiteral("update"));
    const QString plainAgain =
        TarveshUpdaterDownloadTarget::CreateUniqueFile(folder, QStringLiteral("update"));

    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("setup (2).exe"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("setup (3).exe"));
    EXPECT_EQ(QFileInfo(plain).fileName(), QStringLiteral("update"));
    EXPECT_EQ(QFileInfo(plainAgain).fileName(), QStringLiteral("update (1)"));
    EXPECT_EQ(TestEnvironment::ReadFile(QDir(folder).filePath(QStringLiteral("setup.exe"))), "old installer");
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    // The new file is empty; it only holds the name until the content is written.
    EXPECT_EQ(QFileInfo(first).size(), 0);
    // A missing folder is an error and is not created on the way.
    EXPECT_THROW(TarveshUpdaterDownloadTarget::CreateUniqueFile(
                     QDir(folder).filePath(QStringLiteral("missing")), QStringLiteral("setup.exe")),
                 IOException);
}

// QStandardPaths only names the folder, so its existence afterwards shows that the call creates
// it.
TEST(TarveshUpdaterDownloadTarget, DownloadsFolderIsTheUsersAndIsCreated) {
    TestEnvironment::Reset();
    const QString folder = TarveshUpdaterDownloadTarget::getUserDownloadsFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

struct DigestCase {
    const char* name;
    qsizetype size;
    QList<double> progress;
};

// The expected steps fix the chunk size: 40, 80 and 100 percent of 2500000 bytes are 1000000,
// 2000000 and the rest. An empty file reports no progress at all, so no percentage of zero bytes
// is ever needed.
TEST(TarveshUpdaterDigest, DigestsInChunksWithProgress) {
    const DigestCase cases[] = {
        {"empty file", 0, {}},
        {"one short chunk", 10, {100.0}},
        {"two and a half chunks", 2500000, {40.0, 80.0, 100.0}},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes(c.size, '\0');
        // The pattern repeats every 251 bytes, which does not divide 1000000, so the chunks differ
        // and one that is skipped, repeated or swapped changes the digest.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        const QString path = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("file.bin"));
        TestEnvironment::WriteFile(path, bytes);
        QList<double> progress;
        const QString digest = TarveshUpdaterDigest::digestFile(
            path, [&progress](double percentage) { progress << percentage; });
        EXPECT_EQ(digest,
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        EXPECT_EQ(progress, c.progress);
    }
    // An empty path and a missing file both give an empty string and no exception, so callers have
    // to test for emptiness.
    EXPECT_EQ(TarveshUpdaterDigest::digestFile(QString()), QString());
    EXPECT_EQ(
        TarveshUpdaterDigest::digestFile(QDir(TestEnvironment::Root()).filePath(QStringLiteral("none"))),
        QString());
}

// The third argument is asked whether to stop. It says yes once one chunk is counted, so the
// second is never reported, and the result is empty, not the digest of a part.
TEST(TarveshUpdaterDigest, InterruptedDigestGivesNothing) {
    const QString path = QDir(TestEnvironment::Reset()).filePath(QStringLiteral("file.bin"));
    TestEnvironment::WriteFile(path, QByteArray(2500000, 'x'));
    int chunks = 0;
    const QString digest = TarveshUpdaterDigest::digestFile(
        path, [&chunks](double) { ++chunks; }, [&chunks] { return chunks == 1; });
    EXPECT_EQ(digest, QString());
    EXPECT_EQ(chunks, 1);
}

// The direct connection makes the body run on the worker that emits Run. The thread object itself
// belongs to the UI thread, so an automatic connection would queue the body there instead.
TEST(TarveshUpdaterThread, DeliversUpdatesInOrderOnTheUIThread) {
    TarveshUpdaterThread thread;
    QObject::connect(
        &thread, &TarveshUpdaterThread::Run, &thread,
        [](TarveshUpdaterThread* worker) {
            for (int i = 1; i <= 3; ++i)
                worker->AddUserInterfaceUpdate({{QStringLiteral("%"), i * 10.0}});
            worker->AddUserInterfaceUpdate({{QStringLiteral("complete"), true}});
        },
        Qt::DirectConnection);
    QStringList seen;
    QObject::connect(&thread, &TarveshUpdaterThread::UserInterfaceUpdate, &thread,
                     [&seen](TarveshUpdaterThread*, const QList<QVariantMap>& updates) {
                         // Updates arrive as lists and several may come in one call, so the test
                         // collects entries and does not count calls.
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         for (const QVariantMap& update : updates)
                             seen << (update.contains(QStringLiteral("%"))
                                          ? update.value(QStringLiteral("%")).toString()
                                          : QStringLiteral("complete"));
                     });
    thread.Start();
    // Keeps the event loop running while it waits; a blocking wait would hold up the very updates
    // it waits for. Three percentages and the final entry make 4.
    QTRY_COMPARE(seen.size(), 4);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                 QStringLiteral("complete")}));
}

// The semaphore makes sure that one update is already posted when Stop is called, and the body
// posts another after it is interrupted. Neither may reach the UI thread.
TEST(TarveshUpdaterThread, StopEndsTheBodyAndDropsItsUpdates) {
    TarveshUpdaterThread thread;
    QSemaphore posted;
    QObject::connect(
        &thread, &TarveshUpdaterThread::Run, &thread,
        [&posted](TarveshUpdaterThread* worker) {
            worker->AddUserInterfaceUpdate({{QStringLiteral("%"), 1.0}});
            posted.release();
            // Ends only on an interruption request, so the test also shows that Stop makes one.
            while (!worker->isInterruptionRequested())
                QThread::msleep(1);
            worker->AddUserInterfaceUpdate({{QStringLiteral("%"), 2.0}});
        },
        Qt::DirectConnection);
    int delivered = 0;
    QObject::connect(&thread, &TarveshUpdaterThread::UserInterfaceUpdate, &thread,
                     [&delivered](TarveshUpdaterThread*, const QList<QVariantMap>&) { ++delivered; });
    thread.Start();
    ASSERT_TRUE(posted.tryAcquire(1, 5000));
    thread.Stop();
    // Checked straight after Stop, which therefore has to wait for the body to end.
    EXPECT_TRUE(thread.isFinished());
    // Runs the event loop once more, so that an update still queued would be delivered and
    // counted. Without this wait the count would be 0 in any case.
    QTest::qWait(50);
    EXPECT_EQ(delivered, 0);
}
} // namespace
