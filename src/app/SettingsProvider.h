#pragma once

#include "platform/Json.h"
#include "platform/SettingsLookup.h"

#include <QString>

// The per-user settings file "settings.json": one JSON object of text values. The file is the
// only authority: every lookup re-reads it and every assignment rewrites it whole, so changes by
// other writers are seen and members this program does not know survive.
class SettingsProvider : public SettingsLookup {
public:
    // Makes the program's folder in the application-data folder when missing (errors pass to the
    // caller) and reads the file once.
    explicit SettingsProvider(const QString& identifier);
    ~SettingsProvider() override = default;

    // The value of key as text, or defaultValue when the file has no such member.
    QString Lookup(const QString& key, const QString& defaultValue) override;
    // The value of key as last read, without reading the file; raises KeyNotFoundException.
    virtual QString Value(const QString& key) const;
    // Sets key to value (a JSON string) and rewrites the file.
    void setValue(const QString& key, const QString& value) override;

    QString Path() const { return mPath; }

private:
    void read();
    void write();

    QString mPath;
    Json::Value mContent = Json::Value::object();
    // True when the last read found a file it could not read or parse. Such a file is never
    // overwritten: it may hold the user's recents, pins and secrets.
    bool mUnreadable = false;
};
