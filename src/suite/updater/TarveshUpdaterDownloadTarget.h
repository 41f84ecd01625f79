#pragma once

#include <QString>

// Where an update download is saved: a new file in the user's Downloads folder (the program's
// private temporary folder when the system names none), named after the download address.
class TarveshUpdaterDownloadTarget {
public:
    // The user's Downloads folder, else the program's temporary folder; created when missing.
    // Raises IOException when it cannot be made.
    static QString getUserDownloadsFolder();

    // The last segment of the address's path, reduced to a plain file name: percent-decoding
    // applied, "/", "\" and control characters replaced by "_", at most 200 bytes; "update" when
    // nothing usable remains ("", ".", "..").
    static QString FileNameFor(const QString& downloadUrl);

    // Creates a new empty file named fileName in folder and gives its path. An existing file is
    // never reused: "setup.exe" becomes "setup (1).exe", "setup (2).exe" and so on. Raises
    // IOException when no file can be created.
    static QString CreateUniqueFile(const QString& folder, const QString& fileName);
};
