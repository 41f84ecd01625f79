#pragma once

#include "platform/Json.h"

#include <QByteArray>

// The service's envelope: a header line of compact JSON, then items, each an item-header line
// and a payload, parts separated by single line feeds.
class SentryEnvelope {
public:
    explicit SentryEnvelope(const Json::Value& header);

    // An item whose payload is followed by a line feed (transactions, attachments, feedback).
    void AddItem(const Json::Value& itemHeader, const QByteArray& payload);
    // An item whose payload ends the body (sessions).
    void AddLastItem(const Json::Value& itemHeader, const QByteArray& payload);
    // Appends an item made elsewhere, as it is.
    void AddRaw(const QByteArray& item);

    const QByteArray& Body() const { return mBody; }

private:
    QByteArray mBody;
};
