/*
 * Passes requests to reveal an item to FileManager, and works out from a list's measures whether
 * its rows overflow it.
 */
#include "services/Extensions.h"

#include "platform/FileManager.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QStringList Extensions::ShowOnDiskCommand(const QString& path) {
    return FileManager::ShowOnDiskCommand(path);
}

void Extensions::ShowOnDisk(const FolderItem* item) {
    if (!item)
        throw NilObjectException(QStringLiteral("ShowOnDisk of Nil"), 0);
    FileManager::ShowOnDisk(item->NativePath());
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
    // An exact fit needs no bar. With Height 200, HeaderHeight 24 and a border, 174 remain and 8
    // rows of 20 (160) fit; scrolled sideways, only 158 remain and they do not.
    return available < rowHeight * list.RowCount;
}
