#pragma once

#include <QLocale>
#include <QString>

// The person or account on whose behalf the program runs, as the crash-report client reports it.
// A plain record: whoever holds it writes its fields.
struct SentryUser {
    QString email;
    // "{{auto}}" asks the service to use the sender's address.
    QString ip = QStringLiteral("{{auto}}");
    QString language;
    QLocale locale = QLocale::system();
    QString subscription;
    QString user_id;
};
