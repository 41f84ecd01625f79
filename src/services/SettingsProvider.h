#pragma once

#include "platform/Json.h"
#include "platform/SettingsLookup.h"

#include <QString>
#include <optional>

// The per-user settings file "settings.json": one JSON object of text values. The file is the
// only authority: a lookup reads it again whenever it changed on disk (its inode, size, or time of
// modification or change), and every assignment rewrites it whole, so changes by other writers are
// seen and members this program does not know survive. An unchanged file is not read again, so
// lookups cost no parse however often they come.
//
// Only a regular file of at most MaxBytes is read. Anything else (a named pipe, a link to a device,
// a huge file) counts as unreadable, as a damaged file does: lookups give their defaults and the
// file is never overwritten. Nothing here can block or read without end.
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
    // How many times the file's bytes were read from disk since construction.
    qint64 FileReads() const { return mFileReads; }

    static constexpr qint64 MaxBytes = 16LL * 1024 * 1024;

private:
    // What tells one state of the file on disk from another.
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const QString& path);

    void read();
    // The file's bytes, or nothing when it is no regular file, too large or cannot be read.
    std::optional<QByteArray> readBytes();
    void write();

    QString mPath;
    Json::Value mContent = Json::Value::object();
    // True when the last read found a file it could not read or parse. Such a file is never
    // overwritten: it may hold the user's recents, pins and secrets.
    bool mUnreadable = false;
    // The state of the file mContent was read from (or last written as); nothing forces a read.
    std::optional<Stamp> mStamp;
    qint64 mFileReads = 0;
};
