#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file through a temporary file that replaces it only once every byte is on disk,
// so a failure never leaves a truncated or half-written file behind.
class AtomicFile {
public:
    // True when the file now holds exactly bytes; otherwise false, with the reason in error.
    static bool Write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // As Write, but raises IOException (with errorNumber) naming what could not be written.
    static void WriteOrThrow(const QString& path, const QByteArray& bytes, const QString& what,
                             int errorNumber = 5);
};
