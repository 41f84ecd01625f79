/*
 * A menu action that carries its file and hands it to the opener when triggered.
 */
#include "menus/OpenRecentMenuItem.h"

#include "platform/PlainText.h"

OpenRecentMenuItem::OpenRecentMenuItem(const BookmarkedFolderItemPtr& file, Opener open, QObject* parent)
    : QAction(file->NativePath(), parent), mTag(file), mOpen(std::move(open)) {
    setText(PlainText::MenuCaption(file->NativePath()));
    setObjectName(QStringLiteral("OpenRecentMenuItem"));
    connect(this, &QAction::triggered, this, &OpenRecentMenuItem::MenuItemSelected);
}

bool OpenRecentMenuItem::MenuItemSelected() {
    // An empty opener is allowed: choosing the entry then does nothing.
    if (mOpen)
        mOpen(mTag);
    return true;
}
