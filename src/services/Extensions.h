#pragma once

#include <QString>
#include <QStringList>

class FolderItem;

// What IsVerticalScrollBarVisible reads of a list, in the list's own units.
struct ListBoxMetrics {
    bool HasVerticalScrollbar = true;
    bool AllowAutoHideScrollbars = true;
    bool HasHeader = false;
    int HeaderHeight = 0;
    int DefaultRowHeight = -1;
    int Height = 0;
    bool HasBorder = false;
    bool HasHorizontalScrollbar = false;
    int ScrollPositionX = 0;
    int RowCount = 0;
};

class Extensions {
public:
    // Opens the file manager on the item's folder with the item selected. Raises
    // NilObjectException for Nil; the file manager's result is not read.
    static void ShowOnDisk(const FolderItem* item);
    // The program and arguments that reveal path: the path travels as one argument, never
    // through a shell.
    static QStringList ShowOnDiskCommand(const QString& path);

    // Whether a list shows, or would show, its vertical scroll bar.
    static bool IsVerticalScrollBarVisible(const ListBoxMetrics& list);
};
