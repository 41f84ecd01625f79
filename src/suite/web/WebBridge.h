#pragma once

#include <QObject>
#include <QString>

// The object a page's asynchronous bridge calls through the web channel. It belongs to one
// WebPageHost and is registered on that page's channel only, so no other page can reach it. The
// shim script of WebPageHost hands every call over as one JSON array text: [method, parameters...].
class WebBridge : public QObject {
    Q_OBJECT

public:
    explicit WebBridge(QObject* parent = nullptr) : QObject(parent) {}

    // Invoked by the page; passes the packet on as PacketReceived.
    Q_INVOKABLE void call(const QString& packet) { emit PacketReceived(packet); }

signals:
    void PacketReceived(const QString& packet);
};
