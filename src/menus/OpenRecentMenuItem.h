#pragma once

#include "services/BookmarkedFolderItem.h"

#include <QAction>
#include <functional>

// An entry of File > Recent: captioned with its document's full path, it opens that document
// when chosen.
class OpenRecentMenuItem : public QAction {
    Q_OBJECT

public:
    using Opener = std::function<void(const BookmarkedFolderItemPtr&)>;

    OpenRecentMenuItem(const BookmarkedFolderItemPtr& file, Opener open, QObject* parent = nullptr);

    BookmarkedFolderItemPtr Tag() const { return mTag; }

    // Opens Tag in the frontmost main window; always handled.
    bool MenuItemSelected();

private:
    BookmarkedFolderItemPtr mTag;
    Opener mOpen;
};
