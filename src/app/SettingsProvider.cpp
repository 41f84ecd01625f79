/*
 * Keeps settings in a JSON file that is read again before each lookup or assignment. read() fills
 * mContent and sets mUnreadable, which write() obeys: an assignment reads, changes one member and
 * writes the whole object back. After a failed read, lookups give their defaults and nothing is
 * saved.
 */
#include "app/SettingsProvider.h"
#include "platform/AtomicFile.h"

#include "platform/KnownFolders.h"
#include "platform/RuntimeException.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

SettingsProvider::SettingsProvider(const QString& identifier) {
    const QString folder = QDir(KnownFolders::ApplicationData()).filePath(identifier);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Cannot create the settings folder \"%1\"").arg(folder), 2);
    mPath = QDir(folder).filePath(QStringLiteral("settings.json"));
    read();
}

void SettingsProvider::read() {
    if (mPath.isEmpty())
        throw RuntimeException(QStringLiteral("Settings file inaccessible"), 0);

    mUnreadable = false;
    // A missing file keeps this text, so it counts as readable and the first assignment can create
    // it.
    QByteArray text = "{}";
    QFile file(mPath);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            text = file.readAll();
            if (file.error() != QFileDevice::NoError)
                mUnreadable = true;
            file.close();
        } else {
            mUnreadable = true;
        }
    }
    // A blank file is no valid JSON; taken as an empty object, it stays writable.
    if (text.trimmed().isEmpty())
        text = "{}";

    auto parsed = mUnreadable ? std::nullopt : Json::Parse(text);
    if (parsed && parsed->is_object()) {
        mContent = std::move(*parsed);
    } else {
        // Valid JSON that is not an object, such as [1], also ends here.
        mUnreadable = true;
        mContent = Json::Value::object();
        qWarning().noquote() << "Settings file cannot be read; using defaults and leaving it unchanged:"
                             << mPath;
    }
}

QString SettingsProvider::Lookup(const QString& key, const QString& defaultValue) {
    read();
    auto it = mContent.find(Json::Std(key));
    if (it == mContent.end())
        return defaultValue;
    return Json::ToText(*it);
}

QString SettingsProvider::Value(const QString& key) const {
    auto it = mContent.find(Json::Std(key));
    if (it == mContent.end())
        throw KeyNotFoundException(QStringLiteral("Key not found: %1").arg(key), 0);
    return Json::ToText(*it);
}

void SettingsProvider::setValue(const QString& key, const QString& value) {
    // Without this read, write() would put back old values over what other writers changed since
    // the last one.
    read();
    mContent[Json::Std(key)] = Json::Std(value);
    write();
}

void SettingsProvider::write() {
    if (mUnreadable) {
        qWarning().noquote() << "Settings not saved: the existing file cannot be read and is kept as it is:"
                             << mPath;
        return;
    }
    QString error;
    // A failed write is only logged: Value() gives the new value until the next read() replaces
    // mContent with what the file holds.
    if (!AtomicFile::Write(mPath, Json::DumpUtf8(mContent, 2), &error))
        qWarning().noquote() << "Settings not saved:" << error;
}
