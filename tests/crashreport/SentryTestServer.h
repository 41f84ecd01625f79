#pragma once

#include "LocalHttpServer.h"

// The crash-report collector for the tests: the shared local server, answering 200 with
// {"id":""} unless a reply is queued, and a DSN that points at it.
class SentryTestServer : public LocalHttpServer {
public:
    static constexpr const char* Key = "0123456789abcdef0123456789abcdef";

    explicit SentryTestServer(QObject* parent = nullptr) : LocalHttpServer(parent) {
        setDefaultReply(Reply::Json("{\"id\":\"\"}"));
    }

    // A DSN for a collector at port with a fixed key and project 42.
    static QString DSN(quint16 port) {
        return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(Key)).arg(port);
    }
    // The DSN for this server.
    QString DSN() const { return DSN(Port()); }
};
