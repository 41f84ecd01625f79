/*
 * Keeps undelivered reports as files named by event id. Save, SetAside and Scan first call Folder,
 * which creates the folders if needed and answers an empty string on failure, so they then do
 * nothing. Save, Remove and SetAside check the id with IsReportName before they touch a file.
 * Reports move one way: Save writes them, Scan reads them back, and Remove or SetAside takes them
 * out of the folder.
 */
#include "crashreport/SentryOfflineStore.h"

#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

SentryOfflineStore::SentryOfflineStore(QString folder) : mFolder(std::move(folder)) {}

QString SentryOfflineStore::DefaultFolder() {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QDir(KnownFolders::Caches()).filePath(program + QStringLiteral("/sentry"));
}

bool SentryOfflineStore::IsReportName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z-]+$"));
    // A passing name holds no slash or dot, so Path cannot lead out of the folder. The lengths fit
    // a UUID without and with its hyphens; "rejected", with 8 characters, never counts as a
    // report.
    return (name.size() == 32 || name.size() == 36) && pattern.match(name).hasMatch();
}

QString SentryOfflineStore::Folder() const {
    try {
        // Reports hold what the user typed and where the program was: only the user may read them.
        const QString program = QFileInfo(mFolder).absolutePath();
        // For <caches>/app/sentry this makes <caches> with ordinary permissions; only app and then
        // sentry, parent before child, go through EnsurePrivateFolder.
        if (!QDir().mkpath(QFileInfo(program).absolutePath()))
            throw IOException(QStringLiteral("Cannot create the caches folder"), 5);
        KnownFolders::EnsurePrivateFolder(program);
        KnownFolders::EnsurePrivateFolder(mFolder);
        return mFolder;
    } catch (const IOException& error) {
        qDebug().noquote() << "❌ Corvel_Sentry.SentryController.GetSentryFolder" << error.Message();
        return {};
    }
}

QString SentryOfflineStore::Path(const QString& eventID) const {
    return QDir(mFolder).filePath(eventID);
}

bool SentryOfflineStore::Exists(const QString& eventID) const {
    return IsReportName(eventID) && QFileInfo::exists(Path(eventID));
}

bool SentryOfflineStore::Save(const QString& eventID, const QByteArray& json) const {
    // The name is tested first, so a bad id does not even create the folder.
    if (!IsReportName(eventID) || Folder().isEmpty() || QFileInfo::exists(Path(eventID)))
        return false;
    return AtomicFile::Write(Path(eventID), json);
}

void SentryOfflineStore::Remove(const QString& eventID) const {
    if (IsReportName(eventID))
        QFile::remove(Path(eventID));
}

void SentryOfflineStore::SetAside(const QString& eventID, const QByteArray& json) const {
    if (!IsReportName(eventID) || Folder().isEmpty())
        return;
    const QString rejected = QDir(mFolder).filePath(QStringLiteral("rejected"));
    try {
        KnownFolders::EnsurePrivateFolder(rejected);
    } catch (const IOException&) {
        return;
    }
    const QString target = QDir(rejected).filePath(eventID);
    if (QFileInfo::exists(Path(eventID))) {
        // QFile::rename refuses to replace an existing file, so an earlier rejected copy has to go
        // first.
        QFile::remove(target);
        if (!QFile::rename(Path(eventID), target))
            qDebug().noquote() << "❌ Corvel_Sentry.SentryController could not set aside" << eventID;
    } else if (!json.isEmpty() && !QFileInfo::exists(target)) {
        // Reached when the report was never stored; an existing rejected copy is kept, and empty
        // json writes nothing.
        AtomicFile::Write(target, json);
    }
}

QMap<QString, QByteArray> SentryOfflineStore::Scan() const {
    QMap<QString, QByteArray> reports;
    if (Folder().isEmpty())
        return reports;
    const QFileInfoList items =
        QDir(mFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& item : items) {
        const QString name = item.fileName();
        // The Files filter also lists links that point to files, so links are dropped here before
        // their target is read as a report.
        if (!IsReportName(name) || item.isSymLink())
            continue;
        QFile file(item.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        const auto parsed = Json::Parse(content);
        // Parsing is only a test: the map receives the bytes as read. Being a QMap, it orders the
        // reports by event id, not by age.
        if (!parsed || !parsed->is_object()) {
            qDebug().noquote()
                << "❌ Corvel_Sentry.SentryController.SendOfflineExceptions skipped a damaged report" << name;
            continue;
        }
        reports.insert(name, content);
    }
    return reports;
}
