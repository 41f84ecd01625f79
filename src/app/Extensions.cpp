/*
 * Shows an item in the desktop's file manager, and works out whether a list box needs its vertical
 * scroll bar. Showing runs dbus-send and waits for its answer, with opening the parent folder as
 * the fallback. The scroll bar answer comes only from the metrics passed in, so no state is kept
 * between calls.
 */
#include "app/Extensions.h"

#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QStringList Extensions::ShowOnDiskCommand(const QString& path) {
    // dbus-send splits array elements at commas, so a comma in the URI is percent-encoded.
    QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    uri.replace(u',', QStringLiteral("%2C"));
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

void Extensions::ShowOnDisk(const FolderItem* item) {
    if (!item)
        throw NilObjectException(QStringLiteral("ShowOnDisk of Nil"), 0);
    QStringList command = ShowOnDiskCommand(item->NativePath());
    QProcess process;
    // start takes the list by reference, so it sees only what takeFirst has left: the arguments
    // without the program name.
    process.start(command.takeFirst(), command);
    // Blocks the caller for up to five seconds. A dbus-send that cannot start counts as not shown
    // too.
    const bool shown = process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
                       process.exitCode() == 0;
    if (!shown) {
        process.kill();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(item->NativePath()).absolutePath()));
    }
}

bool Extensions::IsVerticalScrollBarVisible(const ListBoxMetrics& list) {
    if (!list.HasVerticalScrollbar)
        return false;
    if (!list.AllowAutoHideScrollbars)
        return true;
    int header = 0;
    if (list.HasHeader)
        header = list.HeaderHeight > 0 ? list.HeaderHeight : list.DefaultRowHeight + 4;
    int available = list.Height - header;
    if (list.HasBorder)
        available -= 2;
    if (list.HasHorizontalScrollbar && list.ScrollPositionX >= 1)
        available -= 16;
    const int rowHeight = list.DefaultRowHeight == -1 ? 20 : list.DefaultRowHeight;
    // With Height 200, a border, and a header and rows using DefaultRowHeight 20, 200 - 24 - 2
    // leaves 174: 8 rows (160) fit, 9 (180) do not.
    return available < rowHeight * list.RowCount;
}
