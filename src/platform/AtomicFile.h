#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

// Writes a whole file so that a failure never leaves a truncated or half-written file behind, and
// the file keeps what it was: its owner and group (where the system allows), its mode, and its
// other names.
//
// A file with one name is replaced: the bytes go to a temporary file in the same folder, which
// takes the old file's owner, group and mode and is then renamed over it. A file with more than one
// name (a hard link) cannot be replaced without splitting its names, so it is written in place:
// the new bytes go first to a temporary copy beside it (which proves the room and keeps the text
// safe), then into the file itself, which is synced. Should that fail half-way, the error says so
// and names the copy, which is then kept.
//
// Errors are told in words that name the cause: "no space left on the device", or the folder that
// cannot be written.
class AtomicFile {
public:
    // True when the file now holds exactly bytes; otherwise false, with the reason in error.
    static bool Write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // As Write, but raises IOException (with errorNumber) naming what could not be written.
    static void WriteOrThrow(const QString& path, const QByteArray& bytes, const QString& what,
                             int errorNumber = 5);
    // A new file of the program's own that is thrown away when done with (a page file in a private
    // folder): made only if path does not exist yet, readable by the user alone, holding the parts
    // one after another, not synced: nothing is lost should the system stop before the disk has it.
    // A failed write removes the file and raises IOException as WriteOrThrow does.
    static void WriteNewOrThrow(const QString& path, std::initializer_list<QByteArrayView> parts,
                                const QString& what, int errorNumber = 5);
};
