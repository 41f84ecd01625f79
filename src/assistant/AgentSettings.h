#pragma once

#include <QString>

class DocumentAgent;
class SettingsProvider;

// The assistant's connection settings as the settings window stores them: the key and the
// endpoint encrypted ("AgentKey", "AgentEndpoint"), the model and the time-out in plain text.
// A key or endpoint that cannot be decoded or decrypted reads as empty: nothing is sent with a
// damaged value, and no other endpoint is put in its place.
class AgentSettings {
public:
    static AgentSettings Read(SettingsProvider& settings);

    // Key, endpoint, model and time-out into the client; an empty key or endpoint leaves the
    // client's own value.
    void ApplyTo(DocumentAgent& agent) const;

    QString APIKey;
    QString EndpointURL;
    // True when an endpoint is stored but could not be read; the client then reports that no
    // endpoint is set.
    bool EndpointUnreadable = false;
    QString ModelName;
    qint64 Timeout = 60;
};
