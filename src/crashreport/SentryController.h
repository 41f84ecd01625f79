#pragma once

#include "crashreport/SentryOptions.h"

#include <QObject>
#include <QString>

// The crash-report client: one per process.
class SentryController : public QObject {
    Q_OBJECT

public:
    // The single client; the first call creates it from dsn, later calls ignore their dsn.
    static SentryController* GetInstance(const QString& dsn);

    // Sends the reports that earlier runs stored on disk, one at a time.
    void SendOfflineExceptions();

    SentryOptions& Options() { return mOptions; }
    QString DSN() const { return mDSN; }

private:
    explicit SentryController(QString dsn);

    QString mDSN;
    SentryOptions mOptions;
};
