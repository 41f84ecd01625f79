#include "menus/OpenRecentMenuItem.h"

OpenRecentMenuItem::OpenRecentMenuItem(const BookmarkedFolderItemPtr& file, Opener open, QObject* parent)
    : QAction(file->NativePath(), parent), mTag(file), mOpen(std::move(open)) {
    // A path's "&" is text, not an access key.
    QString caption = file->NativePath();
    setText(caption.replace(QStringLiteral("&"), QStringLiteral("&&")));
    setObjectName(QStringLiteral("OpenRecentMenuItem"));
    connect(this, &QAction::triggered, this, &OpenRecentMenuItem::MenuItemSelected);
}

bool OpenRecentMenuItem::MenuItemSelected() {
    if (mOpen)
        mOpen(mTag);
    return true;
}
