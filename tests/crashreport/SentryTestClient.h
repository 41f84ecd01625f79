#pragma once

#include "crashreport/SentryController.h"

#include <QDir>
#include <QQueue>

// A crash-report client of its own for each test (the program's one instance stays untouched),
// with its protected state opened up and the random draws scripted.
class SentryTestClient : public SentryController {
public:
    explicit SentryTestClient(const QString& dsn) : SentryController(dsn) {
        setOptions(SentryOptions());
        setSecretSource([] { return QStringList(); });
    }

    using SentryController::breadcrumbs;
    using SentryController::CleanupBreadcrumbs;
    using SentryController::errorCount;
    using SentryController::GenerateJSON;
    using SentryController::GenerateTags;
    using SentryController::GenerateUUID;
    using SentryController::getAppVersion;
    using SentryController::GetEnvelopeHeader;
    using SentryController::GetSentryFolder;
    using SentryController::globalTags;
    using SentryController::lastRequest;
    using SentryController::now;
    using SentryController::ProcessQueue;
    using SentryController::queue;
    using SentryController::SaveOfflineException;
    using SentryController::sessionID;
    using SentryController::sessionStartTime;
    using SentryController::tempExtra;
    using SentryController::tempTags;
    using SentryController::URI;

    // Draws given here are used first; then the real generator.
    QList<int> draws;

protected:
    int DrawPercent() override {
        return draws.isEmpty() ? SentryController::DrawPercent() : draws.takeFirst();
    }
};

// The offline folder of the test environment.
inline QDir offlineFolder(SentryController& client) {
    (void)client;
    return QDir(SentryOfflineStore(SentryOfflineStore::DefaultFolder()).Folder());
}
