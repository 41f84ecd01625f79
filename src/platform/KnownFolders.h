#pragma once

#include <QString>

// The folders the program keeps its files in.
class KnownFolders {
public:
    static constexpr const char* ApplicationIdentifier = "com.tarveshdarevirazuruza.quendrel";

    // The user's application-data folder (settings and the instance channel live in a child of it).
    static QString ApplicationData();
    // The program's own folder inside ApplicationData(), named by the application identifier.
    static QString ProgramData();
    // The system's temporary folder.
    static QString Temporary();
    // The program's folder inside the temporary folder: private to the user (mode 0700, owned by
    // the user, never a symbolic link). Created on first use; raises IOException when it cannot be
    // made safe.
    static QString ProgramTemporary();
    static QString UserHome();
    // The user's cache folder.
    static QString Caches();
    // The user's Downloads folder, or empty when the system names none.
    static QString Downloads();
    // The "resources" folder beside the executable.
    static QString Resources();

    // Makes path a folder that only the user can reach: created with mode 0700 when missing, and
    // refused (IOException) when it is a symbolic link, is not a folder, or belongs to someone else.
    static void EnsurePrivateFolder(const QString& path);
};
