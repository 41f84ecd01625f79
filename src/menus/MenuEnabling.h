#pragma once

#include "menus/OpenRecentMenuItem.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class FileGit;
class MarkdownFile;
class RecentFiles;
class SharedMenuBar;

// Sets the File items' enabled states for the frontmost main window's current document and its
// Git status, and lists the recent documents under File > Recent.
//
// It runs before every menu opens, and again whenever what it depends on changes (the current
// document, its unsaved edits, its Git state, the recent files, the active window), so that the
// shortcut of an item disabled at the last opening works as soon as the item applies.
class MenuEnabling : public QObject {
    Q_OBJECT

public:
    struct Sources {
        // The current document of the frontmost main window, or nullptr. With true the window is
        // found, or made and shown when there is none; with false no window is made.
        std::function<MarkdownFile*(bool mayMakeWindow)> CurrentDocument;
        // The recent-document list, or nullptr before it exists.
        std::function<RecentFiles*()> Recents;
        // Opens a chosen File > Recent entry.
        OpenRecentMenuItem::Opener OpenRecent;
    };

    MenuEnabling(SharedMenuBar& menus, Sources sources, QObject* parent = nullptr);

    // Before a menu opens (the automatic enabling has run): the states and the Recent entries.
    void MenuBarSelected();
    // Sets the states again once control is back in the event loop, without making a window;
    // several requests make one pass.
    void Refresh();
    // The states for document (nullptr: none) and the Recent entries from recents (nullptr: the
    // list does not exist yet).
    void Apply(MarkdownFile* document, RecentFiles* recents);
    // Only the Recent entries.
    void RebuildRecent(RecentFiles* recents);

private:
    void setStates(MarkdownFile* document);
    void enable(const char* name, bool enabled);
    void watch(MarkdownFile* document, RecentFiles* recents);
    void refresh_Action();

    SharedMenuBar& mMenus;
    Sources mSources;
    QTimer mRefresh;
    bool mRecentsChanged = false;
    QPointer<MarkdownFile> mWatched;
    QPointer<FileGit> mWatchedGit;
    QPointer<RecentFiles> mWatchedRecents;
    QList<QMetaObject::Connection> mDocumentConnections;
};
