#include "crashreport/SentryController.h"

#include <QCoreApplication>

SentryController::SentryController(QString dsn)
    : QObject(QCoreApplication::instance()), mDSN(std::move(dsn)) {}

SentryController* SentryController::GetInstance(const QString& dsn) {
    static SentryController* instance = nullptr;
    if (!instance)
        instance = new SentryController(dsn);
    return instance;
}

void SentryController::SendOfflineExceptions() {}
