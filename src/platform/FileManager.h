#pragma once

#include <QString>
#include <QStringList>

// The desktop's file manager.
class FileManager {
public:
    // Opens the file manager on the file's folder with the file selected (over D-Bus), else the
    // folder with the default handler. The file manager's result is not read.
    static void ShowOnDisk(const QString& path);
    // The program and arguments that reveal path: the path travels as one argument, never
    // through a shell.
    static QStringList ShowOnDiskCommand(const QString& path);
};
