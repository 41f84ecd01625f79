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
    // The user's runtime folder (XDG_RUNTIME_DIR) when it is set and safe: an absolute path to a
    // folder of the user's own that nobody else can enter. Empty otherwise.
    static QString Runtime();
    // The program's private temporary folder (mode 0700, owned by the user, never a symbolic
    // link), created on first use: the program's folder in Runtime() when there is one, else
    // "<temp>/<identifier>-<uid>". When another user holds that name first, a fresh folder made
    // with mkdtemp takes its place for the rest of the process, so nobody can keep the program
    // from starting. Raises IOException only when no private folder can be made at all.
    static QString ProgramTemporary();
    // The same folder for a later start: Runtime()'s or the fixed temporary one, never a fresh
    // one; empty when neither is the user's own. Created when missing.
    static QString SharedPrivate();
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
