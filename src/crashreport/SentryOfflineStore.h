#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The folder of reports that were not delivered: one file per report, named by its event id,
// holding the compact JSON event. The folder is private to the user (0700, never a symbolic
// link); files are written whole through a temporary file and never overwritten. Reports the
// service refused for good are moved into the subfolder "rejected", where no scan finds them.
class SentryOfflineStore {
public:
    // folder: the "sentry" folder itself.
    explicit SentryOfflineStore(QString folder);

    // <caches>/<executable file name>/sentry
    static QString DefaultFolder();
    // Whether a text may name a stored report: 32 or 36 letters, digits or "-".
    static bool IsReportName(const QString& name);

    // The folder, created when missing; empty when it cannot be made or made private.
    QString Folder() const;
    QString Path(const QString& eventID) const;
    bool Exists(const QString& eventID) const;
    // Writes a new report file; false (and nothing written) when one exists, the name is no
    // report name, or the folder or file cannot be written.
    bool Save(const QString& eventID, const QByteArray& json) const;
    // Deletes a stored report; errors are ignored.
    void Remove(const QString& eventID) const;
    // Moves a stored report into "rejected"; when there is no stored file, json is written there.
    void SetAside(const QString& eventID, const QByteArray& json) const;
    // The stored reports: names that are report names and contents that are a JSON object. Other
    // files (damaged, unreadable, foreign) are passed over and left where they are.
    QMap<QString, QByteArray> Scan() const;

private:
    QString mFolder;
};
