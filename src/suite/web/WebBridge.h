#pragma once

#include <QJsonValue>
#include <QObject>

// The object a page's asynchronous bridge calls through the web channel. It belongs to one
// WebPageHost and is registered on that page's channel only, so no other page can reach it. The
// shim script of WebPageHost hands every call over as its method name and its parameters (an
// array), as the values the channel has already read: nothing is written as JSON text in the page
// or read again here. The values are passed on untyped; the host checks their kinds.
class WebBridge : public QObject {
    Q_OBJECT

public:
    explicit WebBridge(QObject* parent = nullptr) : QObject(parent) {}

    // Invoked by the page; passes the call on as CallReceived.
    Q_INVOKABLE void post(const QJsonValue& method, const QJsonValue& parameters) {
        emit CallReceived(method, parameters);
    }

signals:
    void CallReceived(const QJsonValue& method, const QJsonValue& parameters);
};
