/*
 * Asks the desktop over D-Bus to show a file, by running dbus-send, and opens the containing
 * folder when that fails.
 */
#include "platform/FileManager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QStringList FileManager::ShowOnDiskCommand(const QString& path) {
    // dbus-send splits array elements at commas, so a comma in the URI is percent-encoded.
    QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    uri.replace(u',', QStringLiteral("%2C"));
    // With --print-reply dbus-send waits for the answer, so its exit code can tell a failed call.
    return {QStringLiteral("dbus-send"),
            QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("--type=method_call"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + uri,
            QStringLiteral("string:")};
}

void FileManager::ShowOnDisk(const QString& path) {
    QStringList command = ShowOnDiskCommand(path);
    QProcess process;
    // The list is passed by reference, so start sees it after takeFirst has removed the program's
    // name.
    process.start(command.takeFirst(), command);
    // Blocks the caller for up to five seconds; a program that cannot start also counts as not
    // shown.
    const bool shown = process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
                       process.exitCode() == 0;
    if (!shown) {
        process.kill();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
}
